"""Users posting notes through nginx's https over HTTP/2, as browsers do, each note with a
title of its own, until the stop file appears (or the time runs out). Each user is a run of
curl processes, each sending a batch of posts one after another on one kept-alive connection
(a connection that fails is opened again for the next post). Each request's title, status and
HTTP version go to the output file, "error 0" when the connection failed without an answer;
each answer's body goes to a file named by its title in the folder BODIES.
The file "started" beside the stop file appears once the first answers came, so that what the
caller does next happens under load however slowly this client starts.

  cluster_load.py BASE-URL CAFILE SESSION-ID USERS STOP-FILE OUTPUT BODIES
"""
import os
import subprocess
import sys
import threading
import time
import urllib.parse

# A bound for a run whose caller never says stop.
DEADLINE_SECONDS = 400
# Posts a user sends before it looks for the stop file again.
BATCH = 10


def curl_config(base, cafile, sid, titles, bodies):
    """A curl configuration of one post per title; every option is given again after "next",
    which clears them."""
    address = urllib.parse.urlsplit(base)
    transfers = []
    for title in titles:
        transfers.append("\n".join([
            'url = "%s/add.vyh"' % base,
            # The certificate names the site; curl reaches nginx at 127.0.0.1.
            'resolve = "%s:%d:127.0.0.1"' % (address.hostname, address.port),
            'cacert = "%s"' % cafile,
            "http2",
            'header = "Cookie: __sid__=%s"' % sid,
            'data = "%s"' % urllib.parse.urlencode({"add": "1", "title": title}),
            'output = "%s"' % os.path.join(bodies, title),
            'write-out = "%{http_code} %{http_version}\\n"',
            "max-time = 30",
            "silent",
        ]))
    return "\nnext\n".join(transfers) + "\n"


def main(base, cafile, sid, users, stop, output, bodies):
    started = os.path.join(os.path.dirname(stop), "started")
    lines, lock, deadline = [], threading.Lock(), time.time() + DEADLINE_SECONDS

    def user(number):
        count = 0
        while not os.path.exists(stop) and time.time() < deadline:
            titles = ["load-%d-%d" % (number, count + i + 1) for i in range(BATCH)]
            count += BATCH
            try:
                answers = subprocess.run(["curl", "--config", "-"], input=curl_config(base, cafile, sid, titles, bodies),
                                         capture_output=True, text=True, timeout=BATCH * 30 + 30).stdout.split("\n")
            except subprocess.TimeoutExpired:
                answers = []
            with lock:
                for i, title in enumerate(titles):
                    answer = answers[i].split() if i < len(answers) else []
                    status, version = (answer[0], answer[1]) if len(answer) == 2 else ("000", "0")
                    lines.append("%s %s %s" % (title, "error" if status == "000" else status, version))
                if len(lines) == len(titles):
                    open(started, "w").close()

    threads = [threading.Thread(target=user, args=(n,)) for n in range(int(users))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    with open(output, "w") as out:
        out.write("".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main(*sys.argv[1:])
