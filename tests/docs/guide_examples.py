"""The examples of docs/language.md and docs/vyas.md run as written, and the node's steps of
docs/scaling.md that need no database (blocks named as guide_block.py reads them):
  vyrun NAME    a page run by vyrun; it prints the block "output NAME" when there is one
  vycode NAME   code run by vyrun as a page's code block; a comment after an echo line is
                what that line prints (the blanks between lines' outputs are not compared)
  refused NAME  each line, as a page's code, is refused with the message its comment gives
  vyas NAME     a page served by vyas; the requests below say what each one answers. The
                pages on the database need the test server (VYDB_TEST_*) and are skipped
                without it, saying so.
  sh NAME       commands run by the shell the tag names, from the source tree, in a folder of
                this run instead of /opt/vyas; making a system user only says it would
  ini NAME      the systemd unit, checked by systemd-analyze verify and enabled by systemctl
                in a root folder of its own (no running systemd needed)

  guide_examples.py BIN-FOLDER SOURCE-ROOT
"""
import html
import http.client
import os
import pathlib
import re
import secrets
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse

from guide_block import named_blocks

GUIDES = ("docs/language.md", "docs/vyas.md")
NODE_GUIDE = "docs/scaling.md"
# The node's steps run here: the rest need a database, nginx or a machine of their own.
NODE_STEPS = {"install-node", "vyas-service"}
MARK = b"\xef\xbb\xbf"
# The server pages the requests of serve_pages ask for.
SERVED = {"session-login", "session-user", "read-columns", "store-text"}
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def vyrun(bin_folder, folder, name, page):
    path = pathlib.Path(folder) / (name + ".vyh")
    path.write_text(page, encoding="utf-8")
    return subprocess.run([str(pathlib.Path(bin_folder) / "vyrun"), str(path)], capture_output=True, text=True,
                          timeout=60)


def run_pages(bin_folder, folder, blocks):
    outputs = {name: text for kind, name, text in blocks if kind == "output"}
    for kind, name, text in blocks:
        if kind == "vyrun" or kind == "vycode":
            page = text if kind == "vyrun" else "@{\n" + text + "}"
            done = vyrun(bin_folder, folder, name, page)
            check(done.returncode == 0, f"{name}: vyrun ended with {done.returncode}: {done.stderr}")
            if kind == "vyrun":
                expected = outputs.get(name)
            else:
                said = [line.split("//", 1)[1].strip() for line in text.splitlines()
                        if line.startswith("echo(") and "//" in line]
                expected = " ".join(said) if said else None
            if expected is not None:
                printed = done.stdout.split() if kind == "vycode" else [done.stdout.strip()]
                wanted = expected.split() if kind == "vycode" else [expected.strip()]
                check(printed == wanted, f"{name}: printed {done.stdout!r}, not {expected!r}")
        elif kind == "refused":
            for number, line in enumerate(text.splitlines()):
                code, message = (part.strip() for part in line.split("//", 1))
                done = vyrun(bin_folder, folder, f"{name}-{number}", "@{ " + code + " }")
                check(done.returncode == 1 and message in done.stderr,
                      f"{name}: {code} gave {done.returncode} {done.stderr.strip()!r}, not {message!r}")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Site:
    """vyas serving the guide's server pages, each as NAME.vyh, on a database when given."""

    def __init__(self, bin_folder, source, folder, pages, database):
        self.port = free_port()
        root = pathlib.Path(folder) / "root"
        (root / "site").mkdir(parents=True)
        for name, text in pages.items():
            (root / "site" / (name + ".vyh")).write_text(text, encoding="utf-8")
        (root / "mime_types.txt").write_bytes((pathlib.Path(source) / "samples/vyas/mime_types.txt").read_bytes())
        db = ""
        if database:
            db = ('serveraddr:"%s:%s" database:"%s" dbuser:"%s" dbpass:"%s"' %
                  (os.environ["VYDB_TEST_HOST"], os.environ["VYDB_TEST_PORT"], database,
                   os.environ["VYDB_TEST_USER"], os.environ["VYDB_TEST_PASSWORD"]))
        (root / "VYAS.cfg").write_text(
            "config {\n server { port:%d bindaddress:\"127.0.0.1\" }\n vd { path:site files { 1:vyh } %s }\n}\n"
            % (self.port, db))
        self.process = subprocess.Popen([str(pathlib.Path(bin_folder) / "vyas"), str(root)],
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                if self.process.poll() is not None:
                    break
                time.sleep(0.1)
        raise SystemExit("vyas did not start: %s" % self.process.stdout.read().decode())

    def get(self, path, cookie="", form=None):
        """The page's text and the cookie it set ("" when none)."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        headers = {"Cookie": cookie} if cookie else {}
        body = None
        if form is not None:
            body = urllib.parse.urlencode(form)
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        connection.request("POST" if form is not None else "GET", path, body, headers)
        response = connection.getresponse()
        text = response.read()
        connection.close()
        set_cookie = response.getheader("Set-Cookie", "")
        text = text[len(MARK):] if text.startswith(MARK) else text
        # The line end after the page's code block is page text.
        return text.decode("utf-8").strip(), set_cookie.split(";", 1)[0]

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=60)


def sql(statements, database=""):
    command = ["mariadb", "--no-defaults", "--protocol=tcp", "--host=" + os.environ["VYDB_TEST_HOST"],
               "--port=" + os.environ["VYDB_TEST_PORT"], "--user=" + os.environ["VYDB_TEST_USER"]]
    subprocess.run(command + ([database] if database else []), input=statements, text=True, check=True,
                   env=dict(os.environ, MYSQL_PWD=os.environ["VYDB_TEST_PASSWORD"]), timeout=60)


def serve_pages(bin_folder, source, folder, blocks):
    pages = {name: text for kind, name, text in blocks if kind == "vyas"}
    database = ""
    if os.environ.get("VYDB_TEST_HOST"):
        database = "vyas_guide_" + secrets.token_hex(6)
        sql("CREATE DATABASE `%s` CHARACTER SET utf8mb4;" % database)
        for schema in ("samples/vyas/db/site.sql", "samples/vyas/db/site-rows.sql"):
            sql((pathlib.Path(source) / schema).read_text(encoding="utf-8"), database)
    check(set(pages) <= SERVED, f"pages no request below asks for: {set(pages) - SERVED}")
    site = Site(bin_folder, source, folder, pages, database)
    try:
        text, _ = site.get("/session-user.vyh")
        check(text == "nobody", f"session-user without a session: {text!r}")
        text, cookie = site.get("/session-login.vyh")
        check(text == "logged in" and cookie.startswith("__sid__="), f"session-login: {text!r}, cookie {cookie!r}")
        text, _ = site.get("/session-user.vyh", cookie)
        check(text == "user: ann", f"session-user with the cookie: {text!r}")
        if not database:
            print("skipped the pages on the database: VYDB_TEST_HOST is not set")
            return
        text, _ = site.get("/read-columns.vyh")
        check(re.fullmatch(r"([^<]+ by [^<]+<br>){3}", text) is not None, f"read-columns: {text!r}")
        text, _ = site.get("/store-text.vyh", form={"title": "5 \u20ac"})
        # tool.HtmlEncode writes blanks as "&nbsp;".
        text = html.unescape(text).replace("\xa0", " ")
        check(text.startswith("not stored: Incorrect string value: '\\x80'"), f"store-text with the euro sign: {text!r}")
        text, _ = site.get("/store-text.vyh", form={"title": "5 EUR"})
        check(text == "stored", f"store-text: {text!r}")
    finally:
        site.stop()
        if database:
            sql("DROP DATABASE `%s`;" % database)


def in_folder(text, folder, bin_folder):
    """A node step with this run's folders in place of the guide's."""
    return text.replace("/opt/vyas", folder + "/opt/vyas").replace("build/bin/", bin_folder + "/")


def install_node(bin_folder, source, folder, language, text):
    script = pathlib.Path(folder) / "install-node.sh"
    script.write_text('useradd() { echo "(useradd $*)"; }\n' + in_folder(text, folder, bin_folder))
    done = subprocess.run([language, "-eu", str(script)], cwd=source, capture_output=True, text=True, timeout=60)
    check(done.returncode == 0, f"install-node in {language}: {done.returncode} {done.stderr.strip()!r}")
    installed = pathlib.Path(folder) / "opt/vyas/bin"
    for name in ("vyas", "libvyws.so", "libvyhttp.so", "libvyscript.so", "libvybase.so", "libvydb.so"):
        check(os.access(installed / name, os.X_OK), f"install-node: no {name} in {installed}")


def check_unit(bin_folder, folder, text):
    """systemd reads the unit without a word against it, and enabling it makes it start at boot."""
    units = pathlib.Path(folder) / "etc/systemd/system"
    units.mkdir(parents=True)
    unit = units / "vyas.service"
    unit.write_text(in_folder(text, folder, bin_folder))
    done = subprocess.run(["systemd-analyze", "verify", str(unit)], capture_output=True, text=True, timeout=60)
    check(done.returncode == 0 and not done.stderr.strip() and not done.stdout.strip(),
          f"vyas-service: systemd-analyze verify said {done.returncode} {(done.stdout + done.stderr).strip()!r}")
    done = subprocess.run(["systemctl", "--root=" + folder, "enable", "vyas.service"], capture_output=True,
                          text=True, timeout=60)
    wanted = units / "multi-user.target.wants/vyas.service"
    check(done.returncode == 0 and wanted.is_symlink(),
          f"vyas-service: systemctl enable made no {wanted}: {done.returncode} {done.stderr.strip()!r}")


def run_node_steps(bin_folder, source, folder, blocks):
    steps = {name: (language, text) for language, name, text in blocks if name in NODE_STEPS}
    check(set(steps) == NODE_STEPS, f"{NODE_GUIDE} lacks the steps {NODE_STEPS - set(steps)}")
    if "install-node" in steps:
        install_node(bin_folder, source, folder, *steps["install-node"])
    if "vyas-service" in steps:
        if shutil.which("systemd-analyze") and shutil.which("systemctl"):
            check_unit(bin_folder, folder, steps["vyas-service"][1])
        else:
            print("skipped the systemd unit: systemd-analyze is not installed (scripts/install-deps.sh installs it)")


def main(bin_folder, source):
    blocks = [block for guide in GUIDES for block in named_blocks(pathlib.Path(source) / guide)]
    node_blocks = named_blocks(pathlib.Path(source) / NODE_GUIDE)
    with tempfile.TemporaryDirectory() as folder:
        run_pages(bin_folder, folder, blocks)
        serve_pages(bin_folder, source, folder, blocks)
        run_node_steps(bin_folder, source, folder, node_blocks)
    for failure in failures:
        print("FAILED:", failure)
    print("%d named examples, %d failures" % (len(blocks) + len(NODE_STEPS), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
