"""The loopback client the benchmark scripts share."""
import socket


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def get_whole(port, path, timeout, cookie=None, form=None):
    """The whole answer, its body read to its Content-Length; a POST of the form when given."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        extra = f"Cookie: __sid__={cookie}\r\n" if cookie else ""
        if form is None:
            s.sendall(f"GET {path} HTTP/1.1\r\nHost: t\r\n{extra}\r\n".encode())
        else:
            s.sendall(f"POST {path} HTTP/1.1\r\nHost: t\r\n{extra}Content-Type: application/x-www-form-urlencoded"
                      f"\r\nContent-Length: {len(form)}\r\n\r\n".encode() + form)
        data = bytearray()
        end, length = -1, None
        while True:
            if end < 0:
                end = data.find(b"\r\n\r\n")
                if end >= 0:
                    length = next((int(line.split(b":")[1]) for line in bytes(data[:end]).split(b"\r\n")
                                   if line.lower().startswith(b"content-length:")), None)
            if end >= 0 and length is not None and len(data) - end - 4 >= length:
                return bytes(data)
            chunk = s.recv(1 << 20)
            if not chunk:
                return bytes(data)
            data += chunk
