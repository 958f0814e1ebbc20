#!/usr/bin/env python3
"""The web build in a real browser: Debian's Chromium, headless, WebGL 2 through its software
renderer, driven over the DevTools protocol (cdp.py), the page served by scripts/web-serve.sh as
`make serve` serves it.

  tests/web/browser_test.py DESKTOP_TRAPSPEED [SHOTS_DIR]

Pictures go to SHOTS_DIR (default build-web/test-shots). Ends with "N passed, N failed"."""
import base64
import os
import re
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DESKTOP = None
SHOTS = None
SPEED = "/objects/Car1/components/VTX_CarControllerV3/caughtspeed"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def demo_script(shots):
    """The headless demo (assets/Scripts/demo.txt) as it is, with a picture of the start and
    one of the finish panel: a screenshot advances no frame, so the run is the demo's."""
    out = []
    with open(os.path.join(REPO, "assets/Scripts/demo.txt")) as f:
        lines = f.read().splitlines()
    first_frames = True
    for line in lines:
        out.append(line)
        if shots and line.strip() == "frames 2" and first_frames:
            out.append("screenshot /start.png")
            first_frames = False
        if shots and line.strip().startswith("wait 40"):
            out.append("screenshot /finish.png")
    return "\n".join(out) + "\n"


def printed(lines, pointer):
    """The value a script's `print POINTER` put on the console."""
    for line in lines:
        if line.startswith(pointer + " "):
            return line[len(pointer) + 1:]
    raise AssertionError("the script printed no %s; its lines:\n  %s" % (
        pointer, "\n  ".join(lines[-20:])))


class WebPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.port = free_port()
        env = dict(os.environ, TS_WEB_PORT=str(cls.port))
        cls.server = subprocess.Popen([os.path.join(REPO, "scripts/web-serve.sh")], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The folder's own address, as a player types it: its index is the page.
        cls.base = "http://127.0.0.1:%d/" % cls.port
        deadline = time.monotonic() + 30
        while True:
            try:
                urllib.request.urlopen(cls.base, timeout=2).read()
                break
            except OSError:
                if time.monotonic() > deadline or cls.server.poll() is not None:
                    raise
                time.sleep(0.2)

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait()

    def setUp(self):
        self.browser = Browser()

    def tearDown(self):
        self.browser.close()

    def url(self, **params):
        return self.base + ("?" + urllib.parse.urlencode(params) if params else "")

    def open(self, size=(1280, 720), mobile=False, before=None, **params):
        page = self.browser.new_page()
        page.viewport(*size, mobile=mobile, scale=3 if mobile else 1)
        if before:
            page.send("Page.addScriptToEvaluateOnNewDocument", {"source": before})
        page.goto(self.url(**params))
        return page

    def wait_script(self, page, timeout=600):
        line = page.wait_line(lambda l: l.startswith("script: "), timeout)
        self.assertIn("ended with exit code 0", line, "\n".join(page.lines()[-20:]))
        return page.lines()

    def shot(self, page, name):
        path = os.path.join(SHOTS, name)
        page.screenshot(path)
        return path

    def script_shot(self, page, name):
        """A picture the page's script took (in the page's file system), saved beside the others."""
        data = page.eval("(() => { const b = Module.FS.readFile('/%s'); let s = '';"
                         " for (let i = 0; i < b.length; i += 32768)"
                         " s += String.fromCharCode.apply(null, b.subarray(i, i + 32768));"
                         " return btoa(s); })()" % name)
        path = os.path.join(SHOTS, name)
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
        self.assertGreater(os.path.getsize(path), 10000, name + " is no picture of the game")
        return path

    # ---- the demo run, against the desktop's ----

    def test_the_demo_finishes_as_on_the_desktop_and_its_cash_survives_a_reload(self):
        script = demo_script(shots=True)
        # A smaller window than the desktop's default: some 2,000 frames drawn by a software
        # rasteriser are most of the test's time, and the run does not depend on the size.
        page = self.open(size=(960, 540), scriptText=script, seed="1")
        lines = self.wait_script(page)
        speed = float(printed(lines, SPEED))
        cash = int(printed(lines, "/store/Cash"))
        self.assertEqual(printed(lines, "/objects/Canvas~1Cash/text"), '"%d $"' % cash)
        self.script_shot(page, "start.png")
        self.script_shot(page, "finish.png")

        # The same script on the desktop, headless, with the same seed.
        with tempfile.TemporaryDirectory() as data:
            path = os.path.join(data, "demo.txt")
            with open(path, "w") as f:
                f.write(demo_script(shots=False))
            run = subprocess.run([DESKTOP, "--data-dir", data, "--seed", "1", "play",
                                  "--headless", "--quiet", "--script", path],
                                 capture_output=True, text=True, timeout=300)
            self.assertEqual(run.returncode, 0, run.stderr)
            desktop = run.stdout.splitlines()
        desktop_speed = float(printed(desktop, SPEED))
        print("\nfinish speed: browser %.6f km/h, desktop %.6f km/h, difference %.6f km/h"
              % (speed, desktop_speed, speed - desktop_speed))
        self.assertLessEqual(abs(speed - desktop_speed), 0.1)
        self.assertEqual(cash, int(printed(desktop, "/store/Cash")))
        self.assertGreater(cash, 0)

        # The cash is still there after a reload, in the store and on the screen.
        page.goto(self.url())
        page.wait_for("Module.tsFirstFrameMs > 0")
        self.assertEqual(page.eval("Module.tsPrint('/store/Cash')"), cash)
        page.wait_for("Module.tsPrint('/objects/Canvas~1Cash/text') === '%d $'" % cash, 10)
        time.sleep(0.5)
        self.shot(page, "after-reload.png")

    # ---- the whole game: upgrades, menus, a run, collect x4 with the local video ----

    def test_the_menus_the_free_upgrade_and_collect_x4_play_through_the_local_video(self):
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "tour.txt")) as f:
            tour = f.read()
        page = self.open(size=(800, 450), scriptText=tour, seed="1", quality="low")
        lines = self.wait_script(page)
        for name in ("tour-video", "tour-garage", "tour-levels", "tour-settings",
                     "tour-collect-video"):
            self.script_shot(page, name + ".png")
        store = [l for l in lines if l.startswith("/store {")]
        self.assertTrue(store, lines[-10:])
        self.assertIn('"EngineLevel":1', store[0])  # the free engine upgrade, after its video
        # Collect x4 credits four times the run's total: the amount its button shows (the total
        # on the panel is rounded, so four times the shown total may be a coin off).
        total = int(printed(lines, "/objects/Canvas~1Finish Panel~1Total/text").strip('"'))
        four = int(printed(lines, "/objects/Canvas~1Finish Panel~1Collect x4~1Amount/text")
                   .strip('"'))
        self.assertLessEqual(abs(four - 4 * total), 2)
        self.assertEqual(int(printed(lines, "/store/Cash")), four)

    # ---- progress in the browser's storage ----

    def test_closing_the_page_a_frame_after_a_change_keeps_it(self):
        # The store would not write behind the game for an hour: only hiding or closing the
        # page can have saved the change.
        change = "\n".join(["frames 2", "click OpenSettings", "frames 1",
                            "click Canvas/Settings/Low", "frames 1", "print /store/graphics"])
        page = self.open(scriptText=change, saveEvery="3600")
        lines = self.wait_script(page)
        graphics = int(printed(lines, "/store/graphics"))
        self.assertEqual(page.eval("Module.tsPrint('/store/graphics')"), graphics)
        self.assertIsNone(page.eval("localStorage.getItem('trapspeed:progress.db')"),
                          "written behind the game before the page was closed")
        page.close()
        # A game page opened before the closed one's copy lands would read the storage as it was
        # (on two loaded cores the next page once found none of the change). So a page of the
        # same origin that is no game waits for the copy first; a close that never copies fails
        # here.
        probe = self.browser.new_page()
        probe.goto(self.base + "no-such-page")
        probe.wait_for("localStorage.getItem('trapspeed:progress.db') !== null", 60)
        probe.close()
        again = self.open()
        again.wait_for("Module.tsFirstFrameMs > 0")
        self.assertEqual(again.eval("Module.tsPrint('/store/graphics')"), graphics)

    def test_a_full_or_refused_storage_is_said_once_and_the_game_goes_on(self):
        cases = {
            "full": ("Storage.prototype.setItem = function () {"
                     " throw new DOMException('full', 'QuotaExceededError'); };", "full"),
            "refused": ("Object.defineProperty(window, 'localStorage', { get() {"
                        " throw new DOMException('denied', 'SecurityError'); } });"
                        "Object.defineProperty(window, 'indexedDB', { get() {"
                        " throw new DOMException('denied', 'SecurityError'); } });",
                        "does not keep"),
        }
        changes = "\n".join(["frames 2", "click OpenSettings", "frames 1",
                             "click Canvas/Settings/Low", "wait 0.5", "click Canvas/Settings/High",
                             "wait 0.5", "click Canvas/Settings/Low", "wait 0.5"])
        for name, (refusal, said) in cases.items():
            with self.subTest(name):
                page = self.open(before=refusal, scriptText=changes, saveEvery="0")
                self.wait_script(page)
                notices = [l for l in page.lines() if l.startswith("storage: ")]
                self.assertEqual(len(notices), 1, notices)
                self.assertIn(said, notices[0])
                self.assertTrue(page.eval(
                    "getComputedStyle(document.getElementById('notice')).display !== 'none'"))
                self.assertIn(said, page.eval("document.querySelector('#notice span').textContent"))
                # The game goes on, its values in memory.
                frame = page.eval("Module.tsPrint('/frame')")
                page.wait_for("Module.tsPrint('/frame') > %d" % (frame + 10), 30)
                self.assertIsNotNone(page.eval("Module.tsPrint('/store/graphics')"))
                self.shot(page, "storage-%s.png" % name)
                page.close()

    # ---- a phone: touch, finger-sized buttons, either orientation ----

    def finger_sized(self, page, size):
        """The buttons a press can reach on the page now, each checked to be at least a
        fingertip (44 CSS px) each way and inside the screen; returns them by path."""
        buttons = page.eval("Module.tsButtons()")
        self.assertTrue(buttons, "no button can be pressed")
        for b in buttons:
            x0, y0, x1, y1 = b["rect"]
            self.assertGreaterEqual(x1 - x0, 44, "%s is %.1f CSS px wide" % (b["path"], x1 - x0))
            self.assertGreaterEqual(y1 - y0, 44, "%s is %.1f CSS px tall" % (b["path"], y1 - y0))
            inside = x0 >= -0.5 and y0 >= -0.5 and x1 <= size[0] + 0.5 and y1 <= size[1] + 0.5
            self.assertTrue(inside, "%s leaves the screen: %s" % (b["path"], b["rect"]))
        return {b["path"]: b["rect"] for b in buttons}

    def tap(self, page, rect):
        x0, y0, x1, y1 = rect
        page.touch("touchStart", (x0 + x1) / 2, (y0 + y1) / 2)
        time.sleep(0.15)  # a frame or more between the press and the release, as a finger's
        page.touch("touchEnd")

    def test_a_touch_is_the_hold_and_starts_the_sound_in_either_orientation(self):
        # A phone's screen: 390 x 844 CSS px at three device pixels to one, held either way.
        for name, size in (("portrait", (390, 844)), ("landscape", (844, 390))):
            with self.subTest(name):
                page = self.open(size=size, mobile=True)
                page.wait_for("Module.tsFirstFrameMs > 0")
                self.assertEqual(page.eval("devicePixelRatio"), 3)
                # A page that fills the screen: nothing to scroll, nothing to select.
                self.assertTrue(page.eval(
                    "document.documentElement.scrollWidth <= innerWidth &&"
                    " document.documentElement.scrollHeight <= innerHeight"))
                self.assertEqual(page.eval("getComputedStyle(document.body).userSelect"), "none")
                self.assertEqual(page.eval("getComputedStyle(document.body).touchAction"), "none")
                self.assertEqual(page.eval("Module.tsSoundState()"), "suspended")
                self.shot(page, "phone-%s.png" % name)
                # A menu opened and closed by touch, its buttons a fingertip too.
                self.tap(page, self.finger_sized(page, size)["Canvas/Pre-run/MenuBar/Settings"])
                page.wait_for("Module.tsPrint('/objects/Canvas~1Settings/shown') === true", 10)
                time.sleep(0.3)
                self.shot(page, "phone-%s-settings.png" % name)
                self.tap(page, self.finger_sized(page, size)["Canvas/Settings/Close"])
                page.wait_for("Module.tsPrint('/objects/Canvas~1Settings/shown') === false", 10)
                page.wait_for("Module.tsWhere('PlayBut') !== null", 10)
                # Every button a fingertip; PLAY tapped in the middle of the rectangle it is
                # drawn at.
                buttons = self.finger_sized(page, size)
                self.assertIn("Canvas/Pre-run/Play", buttons)
                x0, y0, x1, y1 = buttons["Canvas/Pre-run/Play"]
                x, y = (x0 + x1) / 2, (y0 + y1) / 2
                where = page.eval("Module.tsWhere('PlayBut')")
                self.assertAlmostEqual(where[0], x, delta=0.06)
                self.assertAlmostEqual(where[1], y, delta=0.06)
                page.touch("touchStart", x, y)
                page.touch("touchEnd")
                page.wait_for("Module.tsSoundState() === 'running'", 10)
                # PLAY armed the hold; the next touch, anywhere, releases the car and holds.
                hold = "/objects/Car1/components/HoldSpeed/"
                page.wait_for("Module.tsPrint('%scanpress') === true" % hold, 10)
                page.touch("touchStart", size[0] * 0.5, size[1] * 0.4)
                page.wait_for("Module.tsPrint('%sscreenpressed') === true" % hold, 10)
                page.wait_for("Module.tsPrint('/objects/Canvas~1Pre-run/shown') === false", 10)
                # Past the driver's own limit (98 km/h): the hold lifted it. Game time follows
                # the wall clock only as fast as the machine draws, so wait on the speed itself.
                speed = "Module.tsPrint('/objects/Car1/components/VTX_CarControllerV3/speed')"
                page.wait_for(speed + " > 100", 120)
                self.shot(page, "phone-%s-held.png" % name)
                page.touch("touchEnd")
                page.wait_for("Module.tsPrint('%sscreenpressed') === false" % hold, 10)
                page.close()

    # ---- outside pages ----

    def test_a_link_opens_in_a_new_tab(self):
        page = self.open()
        page.wait_for("Module.tsFirstFrameMs > 0")
        for button in ("OpenLinks", "Canvas/Links/Video"):
            page.wait_for("Module.tsWhere('%s') !== null" % button, 10)
            x, y = page.eval("Module.tsWhere('%s')" % button)
            page.click(x, y)
        deadline = time.monotonic() + 20
        while True:
            opened = [t for t in self.browser.targets()
                      if t["type"] == "page" and t["targetId"] != page.target]
            if opened or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        self.assertEqual(len(opened), 1, opened)
        # The page's own address stays; the new tab is the outside address (https only).
        self.assertEqual(page.eval("location.origin + location.pathname"), self.base)
        page.wait_line(lambda l: "https://" in l and "new tab" in l, 20)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    DESKTOP = os.path.abspath(sys.argv[1])
    SHOTS = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else
                            os.path.join(REPO, "build-web/test-shots"))
    os.makedirs(SHOTS, exist_ok=True)
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(WebPage)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    failed = len(result.failures) + len(result.errors)
    print("web: pictures in %s" % SHOTS)
    print("%d passed, %d failed" % (result.testsRun - failed, failed))
    sys.exit(1 if failed else 0)
