"""Users posting notes through nginx's https on kept-alive connections, each note with a title
of its own, until the stop file appears (or the time runs out). Each request's title and
status go to the output file, "error" when the connection failed without an answer. The file
"started" beside the stop file appears once the first answer came, so that what the caller
does next happens under load however slowly this client starts.

  cluster_load.py PORT CAFILE SESSION-ID USERS STOP-FILE OUTPUT
"""
import http.client
import os
import ssl
import sys
import threading
import time
import urllib.parse

# A bound for a run whose caller never says stop.
DEADLINE_SECONDS = 400


def main(port, cafile, sid, users, stop, output):
    context = ssl.create_default_context(cafile=cafile)
    # The certificate names the site; the client reaches nginx at 127.0.0.1.
    context.check_hostname = False
    started = os.path.join(os.path.dirname(stop), "started")
    lines, lock, deadline = [], threading.Lock(), time.time() + DEADLINE_SECONDS

    def user(number):
        connection, count = None, 0
        while not os.path.exists(stop) and time.time() < deadline:
            count += 1
            title = "load-%d-%d" % (number, count)
            try:
                connection = connection or http.client.HTTPSConnection("127.0.0.1", int(port), timeout=30,
                                                                       context=context)
                body = urllib.parse.urlencode({"add": "1", "title": title})
                connection.request("POST", "/add.vyh", body, {
                    "Cookie": "__sid__=" + sid, "Content-Type": "application/x-www-form-urlencoded"})
                response = connection.getresponse()
                response.read()
                status = str(response.status)
                if response.getheader("Connection", "").lower() == "close":
                    connection.close()
                    connection = None
            except (OSError, http.client.HTTPException):
                status = "error"
                if connection:
                    connection.close()
                connection = None
            with lock:
                lines.append("%s %s" % (title, status))
                if len(lines) == 1:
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
