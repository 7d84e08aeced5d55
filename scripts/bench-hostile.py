#!/usr/bin/env python3
"""Hostile-client figures for the test host (tools/http_test_host), one fresh host per case:
  dispatch  ms for a GET on a second connection while a 512 KiB form POST of "&" is parsed
  held      resident growth with 10 connections that announce 16 MiB bodies and send all
            but the last byte, as far as the server reads
  nonreader resident growth with one connection that pipelines 1000 requests for 1 MiB
            and never reads
  scripts/bench-hostile.py HOST_BINARY [extra host arguments...]"""
import os, select, socket, subprocess, sys, time

host_args = sys.argv[1:]


def start():
    proc = subprocess.Popen(host_args + ["--workers", "4"], stdout=subprocess.PIPE)
    port = int(proc.stdout.readline().split()[1])
    return proc, port


def rss_kib(proc):
    with open(f"/proc/{proc.pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])


def settled(proc):
    last, same = rss_kib(proc), 0
    for _ in range(100):
        time.sleep(0.1)
        now = rss_kib(proc)
        same = same + 1 if now == last else 0
        last = now
        if same >= 5:
            break
    return last


def get(port, path, timeout=60):
    s = socket.create_connection(("127.0.0.1", port))
    s.settimeout(timeout)
    s.sendall(f"GET {path} HTTP/1.1\r\nHost: t\r\n\r\n".encode())
    data = b""
    while b"\r\n\r\n" not in data:
        data += s.recv(65536)
    s.close()
    return data


def dispatch():
    proc, port = start()
    try:
        get(port, "/warm")
        body = b"&" * (512 * 1024)
        post = socket.create_connection(("127.0.0.1", port))
        post.sendall(b"POST /form HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                     b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)
        time.sleep(0.3)  # framed and being parsed by then
        began = time.monotonic()
        get(port, "/after")
        return (time.monotonic() - began) * 1000
    finally:
        proc.terminate(); proc.wait()


def held():
    proc, port = start()
    try:
        get(port, "/warm")
        before = rss_kib(proc)
        announced = 16 << 20
        socks, sent = [], []
        for _ in range(10):
            s = socket.create_connection(("127.0.0.1", port))
            s.sendall(f"POST /held HTTP/1.1\r\nContent-Length: {announced}\r\n\r\n".encode())
            s.setblocking(False)
            socks.append(s); sent.append(0)
        chunk = b"h" * (256 * 1024)
        while True:
            live = [s for s, n in zip(socks, sent) if n < announced - 1]
            if not live:
                break
            _, writable, _ = select.select([], live, [], 0.5)
            if not writable:
                break
            for i, s in enumerate(socks):
                if s in writable:
                    try:
                        sent[i] += s.send(chunk[: announced - 1 - sent[i]])
                    except BlockingIOError:
                        pass
        grown = settled(proc) - before
        return grown / 1024, sum(sent) / (1 << 20)
    finally:
        proc.terminate(); proc.wait()


def nonreader():
    proc, port = start()
    try:
        get(port, "/warm")
        before = rss_kib(proc)
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(b"".join(b"GET /big?n=1048576 HTTP/1.1\r\nHost: t\r\n\r\n" for _ in range(1000)))
        grown = settled(proc) - before
        other = get(port, "/other", timeout=10)
        return grown / 1024, other.startswith(b"HTTP/1.1 200")
    finally:
        proc.terminate(); proc.wait()


print("dispatch: GET behind a 512 KiB form POST answered in %.0f ms" % dispatch())
print("held bodies: resident growth %.1f MiB (%.0f MiB sent)" % held())
print("non-reader: resident growth %.1f MiB (another client answered: %s)" % nonreader())
