#!/usr/bin/env python3
"""What forms a visitor builds cost vyas, one fresh server per part, on loopback:
  fields    POSTs of f0=v&f1=v&... (--sizes fields each) to pages that list them: the JSON of
            vo, the JSON of vo.ao(), vo's names read one by one, and, with a database in the
            environment (VYDB_TEST_*, scripts/db-server.sh), dao.notes.Add(vo.ao())
  collide   POSTs of --keys fields whose 8-byte names a page stores in a Map, the names chosen
            to share the slots of the unkeyed hash the Map had before (its finaliser undone),
            against random names
  bodies    --bodies POSTs at once of 16 MiB forms of about 2.8 million fields, to a page that
            reads one field and to a static file: the server's resident peak
Each request prints the server's CPU time (user and system) it took and its wall time.
  scripts/bench-forms.py [--bin build-release/bin] [--only fields|collide|bodies]
                         [--sizes 15000,30000,60000,100000] [--keys 50000,100000] [--bodies 18]
                         [--pagetimeout 0]"""
import argparse, os, random, shutil, subprocess, sys, tempfile, threading, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_client import free_port, get_whole  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--bin", default="build-release/bin")
parser.add_argument("--only")
parser.add_argument("--sizes", default="15000,30000,60000,100000")
parser.add_argument("--keys", default="50000,100000")
parser.add_argument("--bodies", type=int, default=18)
parser.add_argument("--pagetimeout", type=int, default=0)
args = parser.parse_args()

MIB = 1 << 20
TICK = os.sysconf("SC_CLK_TCK")
MASK = (1 << 64) - 1

PAGES = {
    "json_vo.vyh": '@{ echo(string.Length(tool.ConvertToJson(vo))); }',
    "json_ao.vyh": '@{ echo(string.Length(tool.ConvertToJson(vo.ao()))); }',
    "names.vyh": '@{ var n = vo.GetMemberVarCount(); var i; var s = 0;\n'
                 'for (i = 0; i < n; i++) s = s + string.Length(vo.GetMemberVar(i)); end echo(s); }',
    "dao_add.vyh": '@{ try echo(dao.notes.Add(vo.ao())); catch (var e) echo(e.Desc); end }',
    "map.vyh": '@{ var m = map.Create(); var n = vo.GetMemberVarCount(); var i;\n'
               'for (i = 0; i < n; i++) m[vo.GetMemberVar(i)] = i; end echo(m.Count); }',
    "read.vyh": '@{ echo(vo.k0); }',
}


def database_keys():
    env = os.environ
    if "VYDB_TEST_HOST" not in env:
        return ""
    return (f' serveraddr:"{env["VYDB_TEST_HOST"]}:{env["VYDB_TEST_PORT"]}" database:{env["VYDB_TEST_DATABASE"]}'
            f' dbuser:"{env["VYDB_TEST_USER"]}" dbpass:"{env["VYDB_TEST_PASSWORD"]}"')


class Server:
    def __init__(self):
        self.work = tempfile.mkdtemp()
        self.port = free_port()
        site = os.path.join(self.work, "site")
        os.makedirs(site)
        for name, text in PAGES.items():
            with open(os.path.join(site, name), "w") as f:
                f.write(text)
        with open(os.path.join(site, "a.txt"), "w") as f:
            f.write("static")
        with open(os.path.join(self.work, "mime_types.txt"), "w") as f:
            f.write("txt\ttext/plain\n")
        with open(os.path.join(self.work, "VYAS.cfg"), "w") as f:
            f.write("config {\n server { port:%d enablelog:0 pagetimeout:%d }\n"
                    " vd { path:%s files { 1:txt 2:vyh }%s }\n}\n" % (self.port, args.pagetimeout, site, database_keys()))
        self.proc = subprocess.Popen([os.path.join(args.bin, "vyas"), self.work],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            try:
                post(self.port, "/a.txt", b"")
                break
            except OSError:
                time.sleep(0.1)

    def cpu(self):
        with open(f"/proc/{self.proc.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICK

    def rss(self, field="VmRSS"):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) * 1024

    def reset_peak(self):
        with open(f"/proc/{self.proc.pid}/clear_refs", "w") as f:
            f.write("5")

    def timed(self, path, form):
        cpu, began = self.cpu(), time.monotonic()
        answer = post(self.port, path, form)
        return self.cpu() - cpu, time.monotonic() - began, answer

    def stop(self):
        self.proc.terminate()
        self.proc.wait()
        shutil.rmtree(self.work, ignore_errors=True)


def post(port, path, form):
    return get_whole(port, path, 3600, form=form)


def body_of(answer):
    return answer.split(b"\r\n\r\n", 1)[-1].decode("latin-1").lstrip("\ufeff\xef\xbb\xbf")[:60]


def fields():
    server = Server()
    try:
        pages = ["json_vo.vyh", "json_ao.vyh", "names.vyh"] + (["dao_add.vyh"] if database_keys() else [])
        print("fields: server CPU s / wall s per request")
        print("%-12s" % "page" + "".join("%18d" % n for n in map(int, args.sizes.split(","))), flush=True)
        for page in pages:
            row, answer = "%-12s" % page, b""
            for n in map(int, args.sizes.split(",")):
                form = "&".join(f"f{i}=v" for i in range(n)).encode()
                cpu, wall, answer = server.timed("/" + page, form)
                row += "%18s" % f"{cpu:.2f} / {wall:.2f}"
            print(row, "  last answer:", body_of(answer), flush=True)
    finally:
        server.stop()


# The hash the Map had before it was keyed, for keys of eight bytes, and the way back from it.
def old_hash(key):
    head = int.from_bytes(key, "big") ^ 0x8080808080808080
    h = head ^ (8 * 0x9E3779B97F4A7C15 & MASK)
    h = ((h ^ (h >> 31)) * 0xBF58476D1CE4E5B9) & MASK
    h = ((h ^ (h >> 27)) * 0x94D049BB133111EB) & MASK
    return h ^ (h >> 31)


def undo_shift(x, shift):
    result = x
    for _ in range(64 // shift + 1):
        result = x ^ (result >> shift)
    return result & MASK


def chosen_key(target):
    inverse = lambda c: pow(c, -1, 1 << 64)
    h = undo_shift(target, 31)
    h = undo_shift((h * inverse(0x94D049BB133111EB)) & MASK, 27)
    h = undo_shift((h * inverse(0xBF58476D1CE4E5B9)) & MASK, 31)
    head = h ^ (8 * 0x9E3779B97F4A7C15 & MASK)
    return (head ^ 0x8080808080808080).to_bytes(8, "big")


def usable(key):
    # Names travel as sent (the server does not decode them) and are lower-cased.
    return all(c not in b"\0&=" and not 65 <= c <= 90 for c in key)


def keys(count, chosen):
    made, seen, n = [], set(), 1
    rng = random.Random(7)
    while len(made) < count:
        if chosen:
            # Small hashes: the top bits, which pick the slot, are all zero.
            key = chosen_key(n)
            n += 1
            assert old_hash(key) == n - 1
        else:
            key = rng.randbytes(8)
        if usable(key) and key not in seen:
            seen.add(key)
            made.append(key)
    return b"&".join(key + b"=" for key in made)


def collide():
    server = Server()
    try:
        print("collide: server CPU s / wall s per request, page map.vyh")
        for count in map(int, args.keys.split(",")):
            for chosen in (False, True):
                cpu, wall, answer = server.timed("/map.vyh", keys(count, chosen))
                print(f"{count:>8} {'chosen' if chosen else 'random'} keys: {cpu:.2f} / {wall:.2f}"
                      f"   answer: {body_of(answer)}", flush=True)
    finally:
        server.stop()


def bodies():
    symbols = b"0123456789abcdefghijklmnopqrstuvwxyz"
    names, i = [], 0
    while 6 * len(names) < 16 * MIB - 8:
        a, b, c, d, e = i % 36, i // 36 % 36, i // 1296 % 36, i // 46656 % 36, i // 1679616 % 36
        names.append(bytes((symbols[a], symbols[b], symbols[c], symbols[d], symbols[e])))
        i += 1
    form = b"k0=1&" + b"&".join(names)
    form = form[:16 * MIB]
    print(f"bodies: {args.bodies} at once of {len(form)} bytes, {form.count(b'&') + 1} fields each")
    for path in ("/read.vyh", "/a.txt"):
        server = Server()
        try:
            post(server.port, path, b"k0=1")
            start = server.rss()
            server.reset_peak()
            answers = [None] * args.bodies
            threads = [threading.Thread(target=lambda k: answers.__setitem__(k, post(server.port, path, form)), args=(k,))
                       for k in range(args.bodies)]
            began = time.monotonic()
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            peak = server.rss("VmHWM")
            print(f"{path}: start {start / MIB:.0f} MiB, peak {peak / MIB:.0f} MiB (+{(peak - start) / MIB:.0f}), "
                  f"{time.monotonic() - began:.1f} s, answers {sorted(set(body_of(a) for a in answers))}", flush=True)
        finally:
            server.stop()


for part, run in (("fields", fields), ("collide", collide), ("bodies", bodies)):
    if args.only in (None, part):
        run()
