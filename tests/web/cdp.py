"""Headless Chromium driven through the DevTools protocol over a pipe (--remote-debugging-pipe):
the browser reads commands from file descriptor 3 and writes answers and events to 4, each one
JSON message ended by a NUL byte. Only Python's standard library is needed."""
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time


class BrowserError(RuntimeError):
    pass


class Browser:
    """One Chromium with its own profile (so the page's storage survives a reload or a new tab
    of the same browser), and the pages it shows."""

    # WebGL 2 through the software renderer, as a machine without a GPU has it.
    FLAGS = ["--headless=new", "--no-sandbox", "--use-angle=swiftshader",
             "--enable-unsafe-swiftshader", "--no-first-run", "--no-default-browser-check",
             "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--mute-audio", "--remote-debugging-pipe",
             # The real rule for sound: only after the player touched the page.
             "--autoplay-policy=document-user-activation-required",
             # A page in a tab the harness does not look at still gets its frames.
             "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
             "--disable-backgrounding-occluded-windows"]

    def __init__(self, executable="/usr/bin/chromium", size=(1280, 720), extra=()):
        self.profile = tempfile.mkdtemp(prefix="ts_chromium_")
        cmd_r, self._cmd_w = os.pipe()
        self._out_r, out_w = os.pipe()
        args = [executable, *self.FLAGS, *extra, "--user-data-dir=" + self.profile,
                "--window-size=%d,%d" % size, "about:blank"]
        # The browser's own fds 3 and 4 are the pipe ends. Python opens every other file
        # close-on-exec, so nothing else reaches the browser.
        def child():
            a, b = os.dup(cmd_r), os.dup(out_w)  # out of the way of 3 and 4 first
            os.dup2(a, 3)
            os.dup2(b, 4)
        self.log = open(os.path.join(self.profile, "chromium.log"), "wb")
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log,
                                     stderr=subprocess.STDOUT, preexec_fn=child, close_fds=False)
        os.close(cmd_r)
        os.close(out_w)
        self._next = 0
        self._lock = threading.Lock()
        self._answers = {}
        self._events = []
        self._cond = threading.Condition(self._lock)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        buf = b""
        while True:
            chunk = os.read(self._out_r, 1 << 16)
            if not chunk:
                break
            buf += chunk
            while b"\0" in buf:
                raw, buf = buf.split(b"\0", 1)
                msg = json.loads(raw)
                with self._cond:
                    if "id" in msg:
                        self._answers[msg["id"]] = msg
                    else:
                        self._events.append(msg)
                    self._cond.notify_all()
        with self._cond:
            self._closed = True
            self._cond.notify_all()

    def send(self, method, params=None, session=None, timeout=60):
        with self._lock:
            self._next += 1
            mid = self._next
        msg = {"id": mid, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        os.write(self._cmd_w, json.dumps(msg).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self._cond:
            while mid not in self._answers:
                left = deadline - time.monotonic()
                if left <= 0 or self.proc.poll() is not None:
                    raise BrowserError("%s: no answer (browser %s)" % (
                        method, "gone" if self.proc.poll() is not None else "silent"))
                self._cond.wait(min(left, 0.5))
            answer = self._answers.pop(mid)
        if "error" in answer:
            raise BrowserError("%s: %s" % (method, answer["error"]))
        return answer.get("result", {})

    def events(self, method=None, session=None):
        """Every event so far (and forgets them), of one method and page when given."""
        with self._lock:
            keep, out = [], []
            for e in self._events:
                if (method is None or e["method"] == method) and (
                        session is None or e.get("sessionId") == session):
                    out.append(e)
                else:
                    keep.append(e)
            self._events = keep
        return out

    def wait_event(self, method, predicate=lambda e: True, timeout=60):
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for i, e in enumerate(self._events):
                    if e["method"] == method and predicate(e):
                        return self._events.pop(i)
                left = deadline - time.monotonic()
                if left <= 0:
                    raise BrowserError("no %s event within %.0f s" % (method, timeout))
                self._cond.wait(min(left, 0.5))

    def new_page(self, url="about:blank"):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget",
                            {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, target, session)
        if url != "about:blank":
            page.goto(url)
        return page

    def targets(self):
        return self.send("Target.getTargets")["targetInfos"]

    def close(self):
        try:
            self.send("Browser.close", timeout=10)
        except BrowserError:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    """A tab: its console lines, script evaluation, input and pictures."""

    def __init__(self, browser, target, session):
        self.browser, self.target, self.session = browser, target, session
        self.console = []  # (level, text) of every console line so far
        for domain in ("Page", "Runtime"):
            self.send(domain + ".enable")

    def send(self, method, params=None, timeout=60):
        return self.browser.send(method, params, self.session, timeout)

    def _drain_console(self):
        for e in self.browser.events("Runtime.consoleAPICalled", self.session):
            p = e["params"]
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in p["args"])
            self.console.append((p["type"], text))
        for e in self.browser.events("Runtime.exceptionThrown", self.session):
            d = e["params"]["exceptionDetails"]
            text = d.get("exception", {}).get("description") or d.get("text", "")
            self.console.append(("exception", text))

    def lines(self):
        self._drain_console()
        return [t for _, t in self.console]

    def wait_line(self, predicate, timeout=120):
        """The first console line (from the start) that predicate accepts."""
        deadline = time.monotonic() + timeout
        while True:
            for line in self.lines():
                if predicate(line):
                    return line
            if time.monotonic() > deadline:
                raise BrowserError("no such console line within %.0f s; last lines:\n  %s" % (
                    timeout, "\n  ".join(self.lines()[-15:])))
            time.sleep(0.1)

    def goto(self, url):
        self.console.clear()
        self.browser.events(session=self.session)
        self.send("Page.navigate", {"url": url})

    def reload(self):
        self.console.clear()
        self.browser.events(session=self.session)
        self.send("Page.reload", {"ignoreCache": False})

    def eval(self, expression, timeout=60):
        r = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                           "awaitPromise": True}, timeout)
        if "exceptionDetails" in r:
            raise BrowserError("%s: %s" % (expression, r["exceptionDetails"]))
        return r["result"].get("value")

    def wait_for(self, expression, timeout=120, poll=0.1):
        deadline = time.monotonic() + timeout
        while True:
            try:
                v = self.eval(expression)
            except BrowserError:
                v = None  # the page is still loading (its Module is not there yet)
            if v:
                return v
            if time.monotonic() > deadline:
                raise BrowserError("%s stayed false for %.0f s; last lines:\n  %s" % (
                    expression, timeout, "\n  ".join(self.lines()[-15:])))
            time.sleep(poll)

    def screenshot(self, path):
        import base64
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def viewport(self, width, height, mobile=False, scale=1):
        self.send("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})
        self.send("Emulation.setTouchEmulationEnabled", {"enabled": mobile, "maxTouchPoints": 5})

    def mouse(self, kind, x, y):
        self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y,
                                               "button": "left", "clickCount": 1})

    def click(self, x, y):
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y)
        self.mouse("mouseReleased", x, y)

    def touch(self, kind, x=0, y=0):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y}]
        self.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def close(self, timeout=30):
        """Closes the tab and returns once it is gone: the browser closes it after answering,
        and only then has the page run its handlers for leaving (a loaded machine takes seconds),
        so a page opened next must not start before."""
        self.browser.send("Target.closeTarget", {"targetId": self.target})
        deadline = time.monotonic() + timeout
        while any(t["targetId"] == self.target for t in self.browser.targets()):
            if time.monotonic() > deadline:
                raise BrowserError("the tab %s did not close in %d s" % (self.target, timeout))
            time.sleep(0.05)
