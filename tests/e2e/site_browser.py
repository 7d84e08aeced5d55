"""Drives the sample site in headless Chromium through chromedriver (WebDriver over HTTP on
127.0.0.1): the list, a refused login, the login, adding a note, and the logout."""
import argparse
import base64
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
BROWSER_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--window-size=1000,1000"]
# A session id of the form the server makes, which no session file holds.
PLANTED_SID = "{0F0F0F0F-1111-2222-3333-444444444444}"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Driver:
    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as response:
                return json.load(response)["value"]
        except urllib.error.HTTPError as error:
            raise AssertionError(f"{method} {path}: {error.read().decode(errors='replace')}") from None

    def start(self, profile):
        options = {"binary": "/usr/bin/chromium", "args": BROWSER_FLAGS + [f"--user-data-dir={profile}"]}
        value = self.call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "browserName": "chrome", "goog:chromeOptions": options, "pageLoadStrategy": "normal",
            "timeouts": {"pageLoad": 30000, "script": 30000, "implicit": 0}}}})
        self.session = value["sessionId"]

    def quit(self):
        if self.session:
            self.call("DELETE", f"/session/{self.session}")
            self.session = None

    def s(self, method, path, body=None):
        return self.call(method, f"/session/{self.session}{path}", body)

    def go(self, url):
        self.s("POST", "/url", {"url": url})

    def script(self, text, *args):
        return self.s("POST", "/execute/sync", {"script": text, "args": list(args)})

    def find(self, css):
        return self.s("POST", "/element", {"using": "css selector", "value": css})[ELEMENT]

    def type(self, css, text):
        element = self.find(css)
        self.s("POST", f"/element/{element}/clear", {})
        self.s("POST", f"/element/{element}/value", {"text": text})

    def click(self, css):
        self.s("POST", f"/element/{self.find(css)}/click", {})

    def cookie(self, name):
        for cookie in self.s("GET", "/cookie"):
            if cookie["name"] == name:
                return cookie
        return None

    def wait_for_page(self, path, what):
        """Waits until the browser shows path (redirects are meta refreshes) and its body."""
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            ready = self.script("return [location.pathname, document.readyState, "
                                "document.getElementsByTagName('h1').length];")
            if ready[0].endswith(path) and ready[1] == "complete" and ready[2] > 0:
                return
            time.sleep(0.1)
        raise AssertionError(f"{what}: the browser never showed {path} (it shows {ready[0]})")


def rows(driver):
    return driver.script("return Array.from(document.querySelectorAll('#notes tr')).slice(1)"
                         ".map(r => Array.from(r.cells).map(c => c.textContent.replace(/\u00a0/g, ' ')));")


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def run(driver, base, password, screenshot):
    driver.go(base + "/")
    driver.wait_for_page("/", "the list page")
    listed = rows(driver)
    check(len(listed) == 20, f"the list page shows {len(listed)} rows, not 20")
    check(driver.script("return document.querySelector('#user') === null;"), "a user shows before login")

    # Adding needs a login; a wrong password is refused and makes no session.
    driver.go(base + "/add.vyh")
    driver.wait_for_page("/login.vyh", "add without login")
    driver.s("POST", "/cookie", {"cookie": {"name": "__sid__", "value": PLANTED_SID, "path": "/"}})
    driver.type("#name", "demo")
    driver.type("#password", password + "x")
    driver.click("#submit")
    driver.wait_for_page("/login.vyh", "wrong password")
    message = driver.script("var m = document.querySelector('.message'); return m && m.textContent;")
    check(message == "Wrong name or password.", f"wrong password gives {message!r}")

    driver.type("#name", "demo")
    driver.type("#password", password)
    driver.click("#submit")
    driver.wait_for_page("/notes.vyh", "login")
    check(driver.script("return document.querySelector('#user').textContent;") == "demo", "no user after login")
    sid = driver.cookie("__sid__")
    check(sid is not None and sid["value"] not in ("", PLANTED_SID), f"the login kept the session id {sid}")
    check(sid.get("httpOnly") is True, "the session cookie is readable by scripts")

    # The title carries markup, quotes and Chinese text: it must come back as the same text.
    title = f"Chromium's note <b>&</b> \"{os.getpid()}\" 中文 café"
    driver.click("nav a[href='add.vyh']")
    driver.wait_for_page("/add.vyh", "the add page")
    driver.type("#title", title)
    driver.click("#submit")
    driver.wait_for_page("/notes.vyh", "adding a note")
    listed = rows(driver)
    check(len(listed) == 20, f"the list page shows {len(listed)} rows after adding, not 20")
    check(listed[0][1:] == [title, "demo"], f"the new note is not first: {listed[0]}")
    check(int(listed[0][0]) > int(listed[1][0]), "the new note's id is not the newest")
    with open(screenshot, "wb") as out:
        out.write(base64.b64decode(driver.s("GET", "/screenshot")))

    # Logout removes the session: bringing its id back later finds no login.
    driver.click("nav a[href='logout.vyh']")
    driver.wait_for_page("/notes.vyh", "logout")
    check(driver.script("return document.querySelector('#user') === null;"), "the user still shows after logout")
    left = driver.cookie("__sid__")
    check(left is None or left["value"] == "", f"the browser keeps the session id after logout: {left}")
    driver.s("POST", "/cookie", {"cookie": {"name": "__sid__", "value": sid["value"], "path": "/"}})
    driver.go(base + "/add.vyh")
    driver.wait_for_page("/login.vyh", "the old session id after logout")


def with_browser(profile, work):
    """Runs work(driver) on a headless Chromium of its own; 0 when it passed, 1 after printing why not."""
    port = free_port()
    log = tempfile.TemporaryFile()
    chromedriver = subprocess.Popen(["chromedriver", f"--port={port}", "--allowed-ips=127.0.0.1"],
                                    stdout=log, stderr=subprocess.STDOUT)
    driver = Driver(port)
    try:
        deadline = time.monotonic() + 20
        while True:
            try:
                driver.call("GET", "/status")
                break
            except OSError:
                if time.monotonic() > deadline or chromedriver.poll() is not None:
                    raise AssertionError("chromedriver does not answer")
                time.sleep(0.1)
        driver.start(profile)
        try:
            work(driver)
        finally:
            driver.quit()
    except AssertionError as error:
        log.seek(0)
        sys.stderr.write(log.read().decode(errors="replace")[-4000:])
        print(f"FAILED: {error}", file=sys.stderr)
        return 1
    finally:
        chromedriver.terminate()
        try:
            chromedriver.wait(timeout=10)
        except subprocess.TimeoutExpired:
            chromedriver.kill()
            chromedriver.wait()
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--base", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--profile", required=True)
    parser.add_argument("--screenshot", required=True)
    arguments = parser.parse_args()

    status = with_browser(arguments.profile,
                          lambda driver: run(driver, arguments.base, arguments.password, arguments.screenshot))
    if status == 0:
        print("site end to end: list, refused login, login, add, logout passed; screenshot", arguments.screenshot)
    return status


if __name__ == "__main__":
    sys.exit(main())
