#!/usr/bin/env python3
"""Resident memory of vyas under memory attacks, one fresh server per attack, on loopback:
  readers   N clients (receive buffer 4 KiB) pipeline requests for a page printing 1 MiB
            and never read; a static GET on a fresh connection is timed meanwhile
  bodies    24 clients send 15 MiB bodies until the server stops reading them
  pages     each page of bench/memory/ (a shape of data grown until the page memory bound
            stops it) alone on a fresh server; then --parallel copies of each at once
  edges     each page of bench/memory_edges/ (memory at the edges of a run: "delete" methods
            run after the page stopped, one native call making 1 GiB, the session, the
            output, error texts that quote a value, redirect, cookies) alone on a fresh server:
            session_emptied brings a session of 3/8 of the bound, output writes the bound less
            16 MiB and must come out whole, new_posted_name is posted a name of 1/16 of the
            bound, new_built_name builds one of 1/4, redirect and cookies use texts of 1/8
  compile   a page of --lines lines of "x = x + 1;" on a fresh server: the peak of its first
            request (compiled) and the size it keeps while cached, per MB of source; then the
            same page deployed as its compiled page alone, on another fresh server
  sessions  one session value grown 4 MiB a request, each request reading back what the one
            before stored, until a request fails: the largest session kept, and the answer
            of the first change that was not
Each prints the resident size before, at its peak and after the clients left (the lowest
within 60 s, and the seconds it took to get within 1 MiB of that); pages print each page's
peak above the size before it, read from the kernel's high-water mark, and its answer.
  scripts/bench-memory.py [--bin build/bin] [--clients 100] [--requests 1000]
                          [--pagetimeout 30] [--pagememory 256] [--parallel 0]
                          [--only readers|bodies|pages|edges|compile|sessions] [--pages NAME,...]
                          [--shapes FOLDER] [--edges FOLDER] [--lines 2000000]"""
import argparse, os, shutil, socket, subprocess, sys, tempfile, threading, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_client import free_port, get_whole  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--bin", default="build/bin")
parser.add_argument("--clients", type=int, default=100)
parser.add_argument("--requests", type=int, default=1000)
parser.add_argument("--pagetimeout", type=int, default=30)
parser.add_argument("--pagememory", type=int, default=256)
parser.add_argument("--parallel", type=int, default=0)
parser.add_argument("--only")
parser.add_argument("--pages", help="names of bench/memory/ pages, without .vyh (default all)")
parser.add_argument("--shapes", help="another folder of pages in place of bench/memory/",
                    default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench", "memory"))
parser.add_argument("--edges", help="another folder of pages in place of bench/memory_edges/",
                    default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench", "memory_edges"))
parser.add_argument("--lines", type=int, default=2000000)
args = parser.parse_args()

SHAPES = args.shapes
EDGES = args.edges
SESSION_ID = "0F0E0D0C-0B0A-0908-0706-050403020100"

MIB = 1 << 20


def make_root(work, port):
    site = os.path.join(work, "site")
    os.makedirs(site)
    kib = "x" * 1023 + "\n"
    pages = {
        "big.vyh": '@{ var k = "%s"; var i; for (i = 0; i < 1024; i++) echo(k); end }' % kib.replace("\n", ""),
        "upload.vyh": '@{ echo("ok"); }',
    }
    for name, text in pages.items():
        with open(os.path.join(site, name), "w") as f:
            f.write(text)
    for folder in (SHAPES, EDGES):
        for name in os.listdir(folder):
            if name.endswith(".vyh"):
                shutil.copy(os.path.join(folder, name), os.path.join(site, name))
    with open(os.path.join(site, "grow.vyh"), "w") as f:
        f.write('@{ var p = "0123456789abcdef"; while (string.Length(p) < 4194304) p = p + p; end\n'
                'if (session.ID == "") session.Create(); end\n'
                'var was = session["v"]; echo(string.Length(was)); echo(" "); session["v"] = was + p;\n'
                'echo(session.ID); }')
    with open(os.path.join(site, "a.txt"), "w") as f:
        f.write("static")
    with open(os.path.join(work, "mime_types.txt"), "w") as f:
        f.write("txt\ttext/plain\n")
    with open(os.path.join(work, "VYAS.cfg"), "w") as f:
        f.write("config {\n server { port:%d enablelog:0 pagetimeout:%d pagememory:%d }\n"
                " vd { path:%s files { 1:txt 2:vyh } }\n}\n" % (port, args.pagetimeout, args.pagememory, site))


class Server:
    def __init__(self):
        self.work = tempfile.mkdtemp()
        self.port = free_port()
        make_root(self.work, self.port)
        self.proc = subprocess.Popen([os.path.join(args.bin, "vyas"), self.work],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            try:
                get(self.port, "/a.txt")
                break
            except OSError:
                time.sleep(0.1)
        self.peak = 0
        self.sampling = True
        self.sampler = threading.Thread(target=self.sample, daemon=True)
        self.sampler.start()

    def rss(self, field="VmRSS"):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) * 1024

    def peak_since_reset(self):
        return self.rss("VmHWM")

    def reset_peak(self):
        with open(f"/proc/{self.proc.pid}/clear_refs", "w") as f:
            f.write("5")

    def sample(self):
        while self.sampling:
            self.peak = max(self.peak, self.rss())
            time.sleep(0.05)

    def after(self):
        """The sizes from the moment the clients left: the lowest within 60 s, the seconds until
        the size was within 1 MiB of it, and the size at 0.5, 1, 2 and 5 s."""
        began, sizes = time.monotonic(), []
        while time.monotonic() - began < 60:
            sizes.append((time.monotonic() - began, self.rss()))
            # Back at the start's level, or steady for 10 s: nothing more is coming back.
            if sizes[-1][0] > 5 and len(sizes) > 20 and sizes[-1][1] == sizes[-21][1]:
                break
            time.sleep(0.1 if sizes[-1][0] < 5 else 0.5)
        low = min(size for _, size in sizes)
        marks = {mark: next((size for at, size in sizes if at >= mark), sizes[-1][1]) for mark in (0.5, 1, 2, 5)}
        return low, next(at for at, size in sizes if size <= low + MIB), marks

    def stop(self):
        self.sampling = False
        self.proc.terminate()
        self.proc.wait()
        shutil.rmtree(self.work, ignore_errors=True)


def get(port, path, timeout=10):
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(f"GET {path} HTTP/1.1\r\nHost: t\r\n\r\n".encode())
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
        return data


def report(name, server, start, extra=""):
    peak = server.peak
    low, back, marks = server.after()
    series = ", ".join(f"{size / MIB:.0f} MiB at {mark} s" for mark, size in marks.items())
    print(f"{name}: start {start / MIB:.0f} MiB, peak {peak / MIB:.0f} MiB (+{(peak - start) / MIB:.0f}), "
          f"after {low / MIB:.0f} MiB within {back:.1f} s ({series})" + extra, flush=True)


def readers():
    server = Server()
    try:
        get(server.port, "/big.vyh")
        start = server.rss()
        socks = []
        request = b"GET /big.vyh HTTP/1.1\r\nHost: t\r\n\r\n"
        for _ in range(args.clients):
            s = socket.socket()
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            s.connect(("127.0.0.1", server.port))
            s.setblocking(False)
            try:
                s.send(request * args.requests)
            except BlockingIOError:
                pass
            socks.append(s)
        # Until the size settles.
        last, same = 0, 0
        while same < 10:
            time.sleep(0.5)
            now = server.rss()
            same = same + 1 if abs(now - last) < MIB else 0
            last = now
        began = time.monotonic()
        answer = get(server.port, "/a.txt")
        static_ms = (time.monotonic() - began) * 1000
        for s in socks:
            s.close()
        report(f"readers ({args.clients} x {args.requests})", server, start,
               f"; static GET meanwhile {answer.split(b' ')[1].decode() if answer else 'none'} in {static_ms:.0f} ms")
    finally:
        server.stop()


def bodies():
    server = Server()
    try:
        start = server.rss()
        announced = 15 * MIB
        socks, sent = [], []
        for _ in range(24):
            s = socket.create_connection(("127.0.0.1", server.port))
            s.sendall(f"POST /upload.vyh HTTP/1.1\r\nHost: t\r\nContent-Length: {announced}\r\n\r\n".encode())
            s.setblocking(False)
            socks.append(s)
            sent.append(0)
        chunk = b"b" * (256 * 1024)
        idle_since = time.monotonic()
        while time.monotonic() - idle_since < 3:
            moved = False
            for i, s in enumerate(socks):
                if sent[i] >= announced - 1:
                    continue
                try:
                    n = s.send(chunk[: announced - 1 - sent[i]])
                    sent[i] += n
                    moved = moved or n > 0
                except BlockingIOError:
                    pass
            if moved:
                idle_since = time.monotonic()
            else:
                time.sleep(0.05)
        for s in socks:
            s.close()
        report("bodies (24 x 15 MiB)", server, start, f"; {sum(sent) / MIB:.0f} MiB sent")
    finally:
        server.stop()


def answer_of(answer):
    if b"out of memory" in answer:
        return "out of memory"
    if b"time limit" in answer:
        return "time limit"
    return answer[:60].decode(errors="replace").split("\n")[0]


def measure(server, path, timeout, cookie=None, form=None):
    """One request for a page on a server that has served nothing else: its resident size at
    the start, the peak above it, the answer (None when none came), the seconds it took, and
    whether the next request was served."""
    start = server.rss()
    server.reset_peak()
    began = time.monotonic()
    try:
        answer = get_whole(server.port, path, timeout, cookie, form)
    except OSError:
        answer = None
    took = time.monotonic() - began
    peak = server.peak_since_reset()
    served = b"static" in get_whole(server.port, "/a.txt", 10)
    return start, peak - start, answer, took, served


def pages():
    names = args.pages.split(",") if args.pages else sorted(n[:-4] for n in os.listdir(SHAPES) if n.endswith(".vyh"))
    for name in names:
        server = Server()
        try:
            get(server.port, "/a.txt")
            start, grown, answer, took, served = measure(server, f"/{name}.vyh", args.pagetimeout + 30)
            print(f"page {name}: start {start / MIB:.0f} MiB, peak +{grown / MIB:.0f} MiB, "
                  f"{answer_of(answer or b'---no answer')} in {took:.1f} s, "
                  f"next request {'served' if served else 'NOT served'}", flush=True)
        finally:
            server.stop()
    for name in names if args.parallel > 0 else []:
        server = Server()
        try:
            get(server.port, "/a.txt")
            start = server.rss()
            server.reset_peak()
            answers = [None] * args.parallel

            def fetch(i):
                answers[i] = get_whole(server.port, f"/{name}.vyh", args.pagetimeout * args.parallel + 30)

            threads = [threading.Thread(target=fetch, args=(i,)) for i in range(args.parallel)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            peak = server.peak_since_reset()
            bound = args.parallel * (args.pagememory + 64)
            ended = sum(1 for a in answers if a and b"out of memory" in a)
            print(f"pages {args.parallel} x {name}: start {start / MIB:.0f} MiB, peak +{(peak - start) / MIB:.0f} MiB "
                  f"(within {args.parallel} x (bound + 64) = {bound} MiB: {'yes' if peak - start <= bound * MIB else 'NO'}), "
                  f"{ended} out of memory", flush=True)
        finally:
            server.stop()


def session_text(mib):
    value = "v" * 1023
    return "session\n{\n" + "".join(f"key{i}:{value}\n" for i in range(mib * 1024)) + "}\n"


def edges():
    names = args.pages.split(",") if args.pages else sorted(n[:-4] for n in os.listdir(EDGES) if n.endswith(".vyh"))
    for name in names:
        server = Server()
        try:
            get(server.port, "/a.txt")
            path, cookie, whole, form = f"/{name}.vyh", None, None, None
            if name == "session_emptied":
                mib = args.pagememory * 3 // 8
                with open(os.path.join(server.work, "session", SESSION_ID), "w") as f:
                    f.write(session_text(mib))
                cookie = SESSION_ID
                name += f" (a session of {mib} MiB)"
            if name == "output":
                mib = args.pagememory - 16
                path += f"?mib={mib}"
                whole = 3 + mib * MIB + 1  # the mark, the text and the page's last line end
            if name == "new_posted_name":
                # The body's 16 MiB at most, "kind=" within it.
                mib = min(16, max(1, args.pagememory // 16))
                form = b"kind=" + b'"' * (mib * MIB - 5)
                name += f" (a name of {mib} MiB posted)"
            for shape, part in (("new_built_name", 4), ("redirect", 8), ("cookies", 8)):
                if name == shape:
                    mib = max(1, args.pagememory // part)
                    path += f"?mib={mib}"
                    name += f" ({mib} MiB)"
            # One native call is not stopped by the time limit: it ends when it returns.
            start, grown, answer, took, served = measure(server, path, args.pagetimeout + 600, cookie, form)
            head, _, body = (answer or b"\r\n\r\n---no answer").partition(b"\r\n\r\n")
            said = answer_of(body[3:])
            if whole is not None and len(body) == whole:
                said = f"whole ({len(body) / MIB:.0f} MiB)"
            print(f"edge {name}: start {start / MIB:.0f} MiB, peak +{grown / MIB:.0f} MiB, "
                  f"{said} in {took:.1f} s ({len(head) + 4 + len(body):,} bytes), "
                  f"next request {'served' if served else 'NOT served'}", flush=True)
        finally:
            server.stop()


def compile_page():
    """A page far larger than any written by hand: what compiling it takes, and what its module
    keeps while cached."""
    server = Server()
    try:
        page = os.path.join(server.work, "site", "large.vyh")
        with open(page, "w") as f:
            f.write("@{\nvar x = 0;\n" + "x = x + 1;\n" * args.lines + "echo(x);\n}\n")
        source = os.path.getsize(page) / 1e6
        get(server.port, "/a.txt")
        start, grown, answer, took, served = measure(server, "/large.vyh", args.pagetimeout + 600)
        time.sleep(3)  # the heap is trimmed once no connection is left
        kept = server.rss() - start
        began = time.monotonic()
        again = get_whole(server.port, "/large.vyh", args.pagetimeout + 60)
        cached_took = time.monotonic() - began
        compiled = os.path.getsize(page[:-3] + "vyhc") / 1e6 if os.path.exists(page[:-3] + "vyhc") else 0
        said = answer_of((answer or b"\r\n\r\n---no answer").partition(b"\r\n\r\n")[2][3:])
        said_again = answer_of(again.partition(b"\r\n\r\n")[2][3:])
        print(f"compile {args.lines:,} lines ({source:.1f} MB, compiled file {compiled:.1f} MB): start {start / MIB:.0f} MiB, "
              f"first request peak +{grown / MIB:.0f} MiB ({grown / MIB / source:.0f} MiB per MB), {said} in {took:.1f} s; "
              f"kept while cached +{kept / MIB:.0f} MiB ({kept / MIB / source:.0f} MiB per MB); "
              f"cached request in {cached_took:.2f} s, {said_again}, "
              f"next request {'served' if served else 'NOT served'}", flush=True)
        if compiled:
            load_compiled(page[:-3] + "vyhc", source)
    finally:
        server.stop()


def load_compiled(compiled_page, source):
    """The same page deployed as its compiled page alone, on a fresh server: loaded, not compiled."""
    server = Server()
    try:
        shutil.copy(compiled_page, os.path.join(server.work, "site", "large.vyhc"))
        start, grown, answer, took, served = measure(server, "/large.vyh", args.pagetimeout + 600)
        time.sleep(3)
        kept = server.rss() - start
        said = answer_of((answer or b"\r\n\r\n---no answer").partition(b"\r\n\r\n")[2][3:])
        print(f"compiled page alone: first request peak +{grown / MIB:.0f} MiB ({grown / MIB / source:.0f} MiB per MB "
              f"of source), {said} in {took:.1f} s; kept while cached +{kept / MIB:.0f} MiB, "
              f"next request {'served' if served else 'NOT served'}", flush=True)
    finally:
        server.stop()


def sessions():
    """grow.vyh echoes the length of the value it found, then stores it 4 MiB longer."""
    server = Server()
    try:
        get(server.port, "/a.txt")
        sid, kept, began = None, 0, time.monotonic()
        while True:
            answer = get_whole(server.port, "/grow.vyh", args.pagetimeout + 60, sid)
            head, _, body = answer.partition(b"\r\n\r\n")
            status = head.split(b"\r\n")[0].decode(errors="replace")
            found, _, rest = body[3:].decode(errors="replace").partition(" ")
            if " 200 " not in status or not found.isdigit() or int(found) != kept:
                said = body.decode(errors="replace")[:80] if b"out of memory" not in body else "out of memory"
                print(f"sessions: a value grown 4 MiB a request was kept up to {kept / MIB:.0f} MiB "
                      f"(its file {kept / MIB:.0f} MiB) and read back; the next change got {status}: {said} "
                      f"({time.monotonic() - began:.0f} s in all)", flush=True)
                return
            sid, kept = rest.strip(), kept + 4 * MIB
    finally:
        server.stop()


for name, attack in (("readers", readers), ("bodies", bodies), ("pages", pages), ("edges", edges),
                     ("compile", compile_page), ("sessions", sessions)):
    if args.only in (None, name):
        attack()
