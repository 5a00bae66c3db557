#!/usr/bin/python3
"""The browser edition in Debian's headless Chromium, driven by chromedriver.

Each test loads build-web/kestrane.html from a local server into a fresh
browser profile and presses real keys (the browser makes KeyboardEvents with
their codes). It reads the page through its test hook, window.kestrane: the
pictures shown, the text screen, the program's messages. Key events through
the DevTools protocol never meet the browser's own keys (Ctrl+W, ESC in full
screen): RealKeys shows Chromium in a real window on an Xvfb of its own and
types with xdotool, as a keyboard does.

Run by CTest as `browser_test.py Class.test`; without a built browser edition
it exits 77 (skipped). `browser_test.py --list` names every case for CTest, one
a line, with "serial" after a case that must run alone. Environment: KESTRANE_WEB_DIR (the build), KESTRANE_EXE
(the native program, for the pictures, messages and duels it is compared
with), KESTRANE_EXCHANGE_EXE (the exchange where players meet by number).
"""
import functools
import http.server
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

WEB_DIR = os.environ.get("KESTRANE_WEB_DIR", "")
EXE = os.environ.get("KESTRANE_EXE", "")
EXCHANGE_EXE = os.environ.get("KESTRANE_EXCHANGE_EXE", "")
PAGE_FILES = ("kestrane.html", "kestrane.js", "kestrane.wasm", "KESTRANE.DOC.txt", "KESTTECH.DOC.txt")
DOC_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "doc")
SKIP = 77

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
except ImportError:
    webdriver = None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            time.sleep(0.05)
    raise AssertionError("nothing listens on port %d" % port)


def start_bridge(ws_port, tcp_port):
    """Debian's websockify: WebSockets on ws_port to TCP on tcp_port."""
    bridge = subprocess.Popen(["websockify", "127.0.0.1:%d" % ws_port, "127.0.0.1:%d" % tcp_port],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for_port(ws_port)
    return bridge


class Exchange:
    """The build's kestrane-exchange on loopback: TCP for native players,
    WebSocket for the page."""

    def __init__(self):
        self.tcp_port, self.ws_port = free_port(), free_port()
        self.process = subprocess.Popen([EXCHANGE_EXE, "--tcp=127.0.0.1:%d" % self.tcp_port,
                                         "--ws=127.0.0.1:%d" % self.ws_port],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for_port(self.tcp_port)
        wait_for_port(self.ws_port)

    def close(self):
        self.process.terminate()
        self.process.wait()


class Server:
    """The page and a test's own files, served on a loopback port."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="kestrane-web-")
        for name in PAGE_FILES:
            os.symlink(os.path.join(WEB_DIR, name), os.path.join(self.dir, name))

        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

        handler = functools.partial(Quiet, directory=self.dir)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def put(self, name, data):
        with open(os.path.join(self.dir, name), "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        shutil.rmtree(self.dir, ignore_errors=True)


class Page:
    """One browser with a new, empty profile, showing the page."""

    def __init__(self, server, query="", before=None, headless=True):
        self.server = server
        self.profile = tempfile.mkdtemp(prefix="kestrane-profile-")
        options = Options()
        if headless:
            options.add_argument("--headless")
        for flag in ("--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--window-size=1024,768"):
            options.add_argument(flag)
        options.add_argument("--user-data-dir=" + self.profile)
        # A player's browser throttles a hidden tab's timers: chromedriver
        # turns that off unless told.
        options.add_experimental_option("excludeSwitches", ["disable-background-timer-throttling",
                                                            "disable-backgrounding-occluded-windows"])
        # The DevTools events, for the page's questions (chromedriver answers
        # a leave-page question itself, with "leave").
        options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        if before:
            # Runs in every document of this browser before the page's scripts.
            self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": before})
        self.open(query)

    def open(self, query=""):
        self.driver.get(self.server.url + "kestrane.html" + query)
        self.wait(lambda: self.js("return window.kestrane.started !== null || "
                                  "window.kestrane.exitCode !== null"), 20, "the program starts")

    def reload(self):
        self.driver.refresh()
        self.wait(lambda: self.js("return window.kestrane.started !== null"), 20, "the program starts")

    def js(self, code, *args):
        return self.driver.execute_script(code, *args)

    def text(self):
        return self.js("return window.kestrane.text()")

    def messages(self):
        return self.js("return window.kestrane.messages")

    def wait(self, condition, timeout, what):
        end = time.time() + timeout
        while time.time() < end:
            if condition():
                return
            time.sleep(0.05)
        raise AssertionError("timed out waiting until %s; the screen:\n%s\nmessages: %s, exit code %s"
                             % (what, self.text(), self.messages(),
                                self.js("return window.kestrane.exitCode")))

    def wait_text(self, words, timeout=10):
        self.wait(lambda: words in self.text(), timeout, repr(words) + " is shown")

    def tap(self, key, hold=0.08, after=0.15):
        ActionChains(self.driver).key_down(key).pause(hold).key_up(key).perform()
        time.sleep(after)

    def press(self, key):
        ActionChains(self.driver).key_down(key).perform()

    def release(self, key):
        ActionChains(self.driver).key_up(key).perform()

    def key(self, kind, code, key, vk, modifiers=0, text=""):
        """A key event through the DevTools protocol, as the browser gets it
        from the system (modifiers: 1 Alt, 2 Ctrl, 8 Shift)."""
        self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": kind, "code": code, "key": key, "windowsVirtualKeyCode": vk,
            "modifiers": modifiers, "text": text})

    def chord(self, keys):
        """Presses (code, key, virtual key code) in order and releases them in
        reverse, with Ctrl held while ControlLeft is down."""
        mods = 0
        for code, key, vk in keys:
            if code == "ControlLeft":
                mods |= 2
            self.key("rawKeyDown", code, key, vk, mods)
            time.sleep(0.1)
        for code, key, vk in reversed(keys):
            self.key("keyUp", code, key, vk, mods)
            if code == "ControlLeft":
                mods &= ~2
            time.sleep(0.05)

    def dialogs(self):
        """The types of the dialogs the page opened since the last call."""
        kinds = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Page.javascriptDialogOpening":
                kinds.append(message["params"]["type"])
        return kinds

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)


def run_native(args, script, files=None, timeout=60):
    """The native program, headless on the virtual clock, in a new directory."""
    work = tempfile.mkdtemp(prefix="kestrane-native-")
    with open(os.path.join(work, "s.txt"), "w") as f:
        f.write(script)
    for name, data in (files or {}).items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
    run = subprocess.run([EXE] + args + ["--script=s.txt"], cwd=work, capture_output=True,
                         text=True, timeout=timeout)
    return run, work


def settings_file(war_mode=0, codename="Anonymous"):
    """A settings file: the defaults (Key Damp Yes, one enemy, COM1)."""
    data = bytearray(36)
    data[0] = war_mode
    data[1] = 1
    data[3] = 1
    data[4] = len(codename)
    data[5:5 + len(codename)] = codename.encode()
    data[29] = 1
    data[35] = ord("T")
    return bytes(data)


def score_row(data, row):
    """Kills, deaths and name of a score file's row (1-based)."""
    i = row - 1
    kills, = struct.unpack_from("<i", data, 4 * i)
    deaths, = struct.unpack_from("<i", data, 56 + 4 * i)
    name = data[112 + 25 * i + 1:112 + 25 * i + 1 + data[112 + 25 * i]].decode()
    return kills, deaths, name


# War Settings: the rows are War Mode, Key Damp, Framerate, Enemies; Right
# moves along the choices, Enter takes one.
def choose_war_setting(page, row, steps):
    page.tap(Keys.F4)
    page.wait_text("War Settings")
    for _ in range(row):
        page.tap(Keys.DOWN)
    for _ in range(steps):
        page.tap(Keys.RIGHT)
    page.tap(Keys.ENTER)
    page.tap(Keys.ESCAPE)
    page.wait_text("Quit to DOS")


def open_codename_field(page):
    """From the menu, War Settings' codename field, ready for what is typed."""
    page.tap(Keys.F4)
    page.wait_text("Codename :")
    for _ in range(4):
        page.tap(Keys.DOWN)
    page.tap(Keys.ENTER, after=0.5)
    page.tap("b")  # the first key after Enter types nothing


def single_battle_scores(page):
    """From the menu, the score table's row of the battles against one ship."""
    page.tap(Keys.F7)
    page.wait_text("Current High Scores")
    return next(line for line in page.text().splitlines() if "One   Enemy Ship" in line)


class PageTest(unittest.TestCase):
    # Whether the class's cases must run with nothing beside them.
    serial = False

    def setUp(self):
        self.server = Server()
        self.pages = []

    def tearDown(self):
        for page in self.pages:
            page.close()
        self.server.close()

    def page(self, query="", before=None):
        page = Page(self.server, query, before)
        self.pages.append(page)
        return page


class Picture(PageTest):
    def test_menu_matches_the_headless_screenshot(self):
        run, work = run_native(["--video=none", "--clock=virtual"],
                               "wait 1000\nscreenshot menu.png\nclose\n")
        self.assertEqual(run.returncode, 0, run.stderr)
        shutil.copy(os.path.join(work, "menu.png"), os.path.join(self.server.dir, "menu.png"))
        shutil.rmtree(work)
        page = self.page()
        page.wait_text("Quit to DOS")
        time.sleep(0.5)
        # The screenshot is the 640x200 picture stretched to 640x480: output
        # row y blends doubled rows around (10y - 1) / 12, and the first row
        # y with floor((10y - 1) / 12) = 2r is source row r unblended.
        result = page.driver.execute_async_script("""
            var done = arguments[arguments.length - 1];
            var shown = window.kestrane.picture();
            var img = new Image();
            img.onload = function() {
              var c = document.createElement('canvas');
              c.width = 640; c.height = 480;
              var g = c.getContext('2d');
              g.drawImage(img, 0, 0);
              var png = g.getImageData(0, 0, 640, 480).data;
              var wrong = 0, first = null;
              for (var r = 0; r < 200; ++r) {
                var y = Math.ceil((24 * r + 1) / 10);
                for (var x = 0; x < 640; ++x) {
                  for (var k = 0; k < 3; ++k) {
                    if (shown[(r * 640 + x) * 4 + k] !== png[(y * 640 + x) * 4 + k]) {
                      if (first === null) first = [x, r];
                      ++wrong;
                      break;
                    }
                  }
                }
              }
              done({width: img.width, height: img.height, wrong: wrong, first: first});
            };
            img.onerror = function() { done(null); };
            img.src = 'menu.png';""")
        self.assertEqual((result["width"], result["height"]), (640, 480))
        self.assertEqual(result["wrong"], 0, "first differing pixel %s" % result["first"])


    # Page sizes whose picture is no whole multiple of 640x200.
    SIZES = ((1270, 1000), (1000, 800), (700, 600))

    def test_the_picture_is_sharp_at_any_size(self):
        # Each edge of the picture blends over one pixel at most: there are no
        # more pixels of a colour the picture lacks than the edges would
        # give (as many as the picture's edges times its scale).
        page = self.page()
        page.wait_text("Quit to DOS")
        for width, height in self.SIZES:
            with self.subTest("%dx%d" % (width, height)):
                page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
                time.sleep(0.5)
                box = page.js("var r = document.getElementById('screen').getBoundingClientRect();"
                              " return [r.x, r.y, r.width, r.height]")
                shot = page.driver.execute_cdp_cmd("Page.captureScreenshot", {
                    "format": "png", "clip": {"x": box[0], "y": box[1], "width": box[2],
                                              "height": box[3], "scale": 1}})
                ratio = page.driver.execute_async_script("""
                    var done = arguments[arguments.length - 1];
                    var src = window.kestrane.picture(), colours = new Set();
                    function at(data, width, x, y) {
                      var i = (y * width + x) * 4;
                      return (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
                    }
                    for (var i = 0; i < src.length; i += 4) colours.add(at(src, 1, i / 4, 0));
                    var across = 0, down = 0;
                    for (var y = 0; y < 200; ++y) for (var x = 0; x < 640; ++x) {
                      if (x < 639 && at(src, 640, x, y) !== at(src, 640, x + 1, y)) ++across;
                      if (y < 199 && at(src, 640, x, y) !== at(src, 640, x, y + 1)) ++down;
                    }
                    var img = new Image();
                    img.onload = function() {
                      var c = document.createElement('canvas');
                      c.width = img.width; c.height = img.height;
                      var g = c.getContext('2d');
                      g.drawImage(img, 0, 0);
                      var shown = g.getImageData(0, 0, img.width, img.height).data, blended = 0;
                      for (var y = 0; y < img.height; ++y) for (var x = 0; x < img.width; ++x) {
                        if (!colours.has(at(shown, img.width, x, y))) ++blended;
                      }
                      done(blended / (across * img.height / 200 + down * img.width / 640));
                    };
                    img.src = 'data:image/png;base64,' + arguments[0];""", shot["data"])
                self.assertLessEqual(ratio, 1.0)

    def test_f12_saves_the_screenshot_a_script_would(self):
        run, work = run_native(["--video=none", "--clock=virtual"],
                               "wait 1000\nscreenshot menu.png\nclose\n")
        self.assertEqual(run.returncode, 0, run.stderr)
        shutil.copy(os.path.join(work, "menu.png"), os.path.join(self.server.dir, "menu.png"))
        shutil.rmtree(work)
        page = self.page()
        page.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.server.dir})
        page.wait_text("Quit to DOS")
        time.sleep(0.5)
        page.tap(Keys.F12)
        shot = os.path.join(self.server.dir, "kestrane-001.png")
        page.wait(lambda: os.path.exists(shot), 10, "the PNG is downloaded")
        # Both decoded by the browser: the same 640x480 pixels.
        result = page.driver.execute_async_script("""
            var done = arguments[arguments.length - 1];
            function load(name) {
              return new Promise(function(resolve, reject) {
                var img = new Image();
                img.onload = function() {
                  var c = document.createElement('canvas');
                  c.width = img.width; c.height = img.height;
                  c.getContext('2d').drawImage(img, 0, 0);
                  resolve(c.getContext('2d').getImageData(0, 0, img.width, img.height));
                };
                img.onerror = reject;
                img.src = name;
              });
            }
            Promise.all([load('menu.png'), load('kestrane-001.png')]).then(function(both) {
              var a = both[0], b = both[1], wrong = 0;
              for (var i = 0; i < a.data.length; ++i) if (a.data[i] !== b.data[i]) ++wrong;
              done([b.width, b.height, wrong]);
            }, function() { done(null); });""")
        self.assertEqual(result, [640, 480, 0])


class Keyboard(PageTest):
    def test_f4_opens_war_settings_and_esc_closes_it(self):
        page = self.page()
        page.wait_text("Quit to DOS")
        self.assertNotIn("Framerate:", page.text())
        page.tap(Keys.F4)
        page.wait_text("Framerate:")
        page.tap(Keys.ESCAPE)
        page.wait(lambda: "Framerate:" not in page.text(), 5, "War Settings closes")
        page.wait_text("Quit to DOS")

    def test_codename_takes_the_layouts_characters(self):
        # On a French layout the 2 key types é and the Q key a: the field
        # gets the layout's characters (é in CP437), not the US ones.
        page = self.page()
        page.wait_text("Quit to DOS")
        page.tap(Keys.F4)
        page.wait_text("Codename :")
        for _ in range(4):
            page.tap(Keys.DOWN)
        page.tap(Keys.ENTER, after=0.5)
        # As in the native program, the first key after Enter types nothing.
        for code, key in (("KeyB", "b"), ("Digit2", "é"), ("KeyQ", "a")):
            for kind in ("keyDown", "keyUp"):
                page.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
                    "type": kind, "code": code, "key": key, "text": key if kind == "keyDown" else ""})
            time.sleep(0.15)
        page.tap(Keys.ENTER)
        page.wait(lambda: any("Codename : éaonymous" in line for line in page.text().splitlines()), 5,
                  "the codename reads éaonymous")


    # What a layout or an input method makes of keys, as the browser gets it:
    # (DevTools command, arguments) in order, and the character it types.
    DEAD, PROCESS = "Dead", "Process"
    COMPOSED = (
        ("dead key, then the composed letter's key", [
            ("key", ("rawKeyDown", "Equal", DEAD, 187)), ("key", ("keyUp", "Equal", DEAD, 187)),
            ("key", ("keyDown", "KeyE", "\u00e9", 69, 0, "\u00e9")),
            ("key", ("keyUp", "KeyE", "e", 69))], "\u00e9"),
        ("dead key composed by the input method", [
            ("key", ("rawKeyDown", "BracketLeft", DEAD, 229)),
            ("Input.imeSetComposition", {"text": "^", "selectionStart": 1, "selectionEnd": 1}),
            ("key", ("keyUp", "BracketLeft", DEAD, 219)),
            ("key", ("rawKeyDown", "KeyO", PROCESS, 229)),
            ("Input.insertText", {"text": "\u00f4"}), ("key", ("keyUp", "KeyO", "o", 79))], "\u00f4"),
        ("compose, 1, 2", [
            ("key", ("rawKeyDown", "AltRight", "Compose", 229)),
            ("Input.imeSetComposition", {"text": "\u00b7", "selectionStart": 1, "selectionEnd": 1}),
            ("key", ("keyUp", "AltRight", "Compose", 18)),
            ("key", ("rawKeyDown", "Digit1", PROCESS, 229)),
            ("Input.imeSetComposition", {"text": "1", "selectionStart": 1, "selectionEnd": 1}),
            ("key", ("keyUp", "Digit1", "1", 49)), ("key", ("rawKeyDown", "Digit2", PROCESS, 229)),
            ("Input.insertText", {"text": "\u00bd"}), ("key", ("keyUp", "Digit2", "2", 50))],
         "\u00bd"),
        ("input method's commit, no key", [("Input.insertText", {"text": "\u00f1"})], "\u00f1"),
    )

    def test_codename_takes_what_the_layout_composes(self):
        page = self.page()
        page.wait_text("Quit to DOS")
        for name, events, composed in self.COMPOSED:
            with self.subTest(name):
                open_codename_field(page)
                for command, args in events:
                    if command == "key":
                        page.key(*args)
                    else:
                        page.driver.execute_cdp_cmd(command, args)
                    time.sleep(0.1)
                page.tap(Keys.ENTER)
                page.wait(lambda: any("Codename : %snonymous" % composed in line
                                      for line in page.text().splitlines()), 5,
                          "the codename reads %snonymous" % composed)
                page.tap(Keys.ESCAPE)
                page.wait_text("Quit to DOS")

    def test_leaving_the_page_releases_held_keys(self):
        # A held x repeats into the codename field until the page loses the
        # focus: then the PC's keyboard has it released.
        page = self.page()
        page.wait_text("Quit to DOS")
        open_codename_field(page)

        def codename():
            line = next(line for line in page.text().splitlines() if "Codename :" in line)
            return line.split("Codename :")[1].split("\u2551")[0].strip()

        page.press("x")
        time.sleep(1.2)
        page.js("window.dispatchEvent(new Event('blur'))")
        time.sleep(0.3)
        held = codename()
        self.assertRegex(held, "^xxx+")
        time.sleep(1)
        self.assertEqual(codename(), held)
        page.release("x")


class Pacing(PageTest):
    serial = True  # frames are counted against the clock
    CASES = (("18 Hz", 1, 18.2), ("9 Hz", 2, 9.1))

    def test_single_battle_runs_at_its_frame_rate(self):
        for name, steps, rate in self.CASES:
            with self.subTest(name):
                page = self.page()
                page.wait_text("Quit to DOS")
                choose_war_setting(page, 2, steps)
                page.tap(Keys.F2)
                time.sleep(1.5)
                # Turning, the view changes with every frame; the view window
                # is drawn at once, so each frame changes it once.
                page.press(Keys.LEFT)
                page.js("window.kestrane.region = [64, 20, 512, 128]")
                time.sleep(1)
                before, start = page.js("return window.kestrane.changes"), time.time()
                time.sleep(5)
                after, end = page.js("return window.kestrane.changes"), time.time()
                page.release(Keys.LEFT)
                measured = (after - before) / (end - start)
                self.assertAlmostEqual(measured, rate, delta=rate * 0.12)
                page.close()
                self.pages.remove(page)


class Files(PageTest):
    def test_booked_battle_and_saved_settings_survive_a_reload(self):
        page = self.page()
        page.wait_text("Quit to DOS")
        choose_war_setting(page, 2, 2)  # Framerate 9
        page.tap(Keys.F5)
        page.tap(Keys.F2)
        time.sleep(2)
        page.tap(Keys.ESCAPE, hold=0.15)
        page.wait_text("Quit to DOS", timeout=20)
        # The lost battle's speaker sample went to Web Audio (the keys
        # pressed let the page make sound): a second or more, not silence.
        self.assertGreater(page.js("return window.kestrane.sound"), 44100)
        page.reload()
        page.wait_text("Quit to DOS")
        page.tap(Keys.F7)
        page.wait_text("Current High Scores")
        self.assertIn("One   Enemy Ship                 0       1       0.00", page.text())
        page.tap(Keys.ESCAPE)
        page.wait_text("Quit to DOS")
        page.tap(Keys.F4)
        page.wait_text("War Settings")
        self.assertIn("Framerate: 9 ", page.text())

    # What a browser that refuses storage does: no IndexedDB at all (private
    # modes), or a write that the browser aborts (the quota).
    REFUSALS = (
        ("no storage", "Object.defineProperty(window, 'indexedDB', {get: function() {"
                       " return {open: function() { throw new DOMException('refused',"
                       " 'InvalidStateError'); }}; }});"),
        ("quota", "(function() { var put = IDBObjectStore.prototype.put;"
                  " IDBObjectStore.prototype.put = function() {"
                  " var request = put.apply(this, arguments); this.transaction.abort();"
                  " return request; }; })();"),
    )

    def test_refused_storage_shows_the_disk_error_box(self):
        for name, before in self.REFUSALS:
            with self.subTest(name):
                page = self.page(before=before)
                page.wait_text("Quit to DOS")
                page.tap(Keys.F5, after=0)
                page.wait_text("Disk Error", timeout=12)
                page.wait(lambda: "Disk Error" not in page.text(), 5, "the box goes")
                # The game goes on.
                page.tap(Keys.F4)
                page.wait_text("War Settings")
                page.close()
                self.pages.remove(page)


class Recording(PageTest):
    def test_a_recorded_page_game_is_kept_downloaded_and_plays_again_natively(self):
        """Played with the browser's own keys on the page's real clock, recorded
        with ?record=NAME; the native program plays the recording again."""
        page = self.page("?record=game.txt")
        page.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.server.dir})
        page.wait_text("Quit to DOS")
        page.tap(Keys.F2)
        time.sleep(1.5)
        page.press(Keys.LEFT)
        time.sleep(0.8)
        page.release(Keys.LEFT)
        page.tap(Keys.ESCAPE, hold=0.3)
        page.wait_text("Quit to DOS", timeout=20)
        time.sleep(0.5)
        screen = page.text()
        scores = score_file(page)
        recording = bytes(page.js("return window.kestrane.readFile('game.txt')"))
        self.assertIn(b"recorded page\n", recording)
        self.assertIn(b"press Left", recording)
        page.js("document.getElementById('recording').click()")
        downloaded = os.path.join(self.server.dir, "game.txt")
        page.wait(lambda: os.path.exists(downloaded), 10, "the recording is downloaded")
        with open(downloaded, "rb") as f:
            self.assertEqual(f.read(), recording)

        # Kept in the storage (written back every few seconds): a reload
        # without recording still has it.
        time.sleep(6)
        page.open()
        page.wait_text("Quit to DOS")
        kept = bytes(page.js("return window.kestrane.readFile('game.txt')"))
        self.assertEqual(kept[:len(recording)], recording)

        # Played again natively, on past the recording's end into the menu
        # where the page was left: the same screen and score table.
        run, work = run_native(["--video=none", "--clock=virtual"], recording.decode("utf-8") +
                               "wait 10000\ndump-text end.txt\nclose\n")
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(os.path.join(work, "end.txt"), encoding="utf-8") as f:
            self.assertEqual(f.read(), screen)
        with open(os.path.join(work, "KESTRANE.SCO"), "rb") as f:
            self.assertEqual(f.read(), scores)
        shutil.rmtree(work)


class Leaving(PageTest):
    CTRL = ("ControlLeft", "Control", 17)

    def battle_runs(self, page):
        """The battle's view still changes (turning left)."""
        page.press(Keys.LEFT)
        page.js("window.kestrane.region = [64, 20, 512, 128]; window.kestrane.changes = 0")
        time.sleep(1)
        page.release(Keys.LEFT)
        return page.js("return window.kestrane.changes") > 5

    def test_the_browsers_close_keys_leave_a_battle_on(self):
        # Ctrl+W (missile, then W) and Ctrl+F4 (missile, right view): the
        # page stays, and so does the battle.
        page = self.page()
        page.wait_text("Quit to DOS")
        page.tap(Keys.F2)
        time.sleep(1.5)
        handles = page.driver.window_handles
        page.chord([self.CTRL, ("KeyW", "w", 87)])
        page.chord([self.CTRL, ("F4", "F4", 115)])
        time.sleep(0.5)
        self.assertEqual(page.driver.window_handles, handles)
        self.assertIsNone(page.js("return window.kestrane.exitCode"))
        self.assertTrue(self.battle_runs(page))

    # How a battle's page goes: its address loaded again, or its tab closed
    # (a second tab keeps the browser open and shows the page again).
    CASES = ("reload", "close the tab")

    def test_leaving_a_battle_asks_and_books_a_surrender(self):
        for how in self.CASES:
            with self.subTest(how):
                page = self.page()
                page.wait_text("Quit to DOS")
                # In the menu the page goes without a question.
                page.js("location.reload()")
                page.wait(lambda: page.js("return window.kestrane.started !== null"), 20,
                          "the program starts")
                page.wait_text("Quit to DOS")
                self.assertEqual(page.dialogs(), [])
                page.tap(Keys.F2)
                time.sleep(1.5)
                if how == "reload":
                    page.js("setTimeout(function() { location.reload(); }, 0)")
                else:
                    first = page.driver.current_window_handle
                    page.driver.switch_to.new_window("tab")
                    second = page.driver.current_window_handle
                    page.driver.switch_to.window(first)
                    page.driver.execute_cdp_cmd("Page.close", {})
                    page.wait(lambda: first not in page.driver.window_handles, 10, "the tab closes")
                    page.driver.switch_to.window(second)
                    page.open()
                page.wait(lambda: page.js("return window.kestrane && window.kestrane.started !== null"),
                          20, "the program starts again")
                self.assertEqual(page.dialogs(), ["beforeunload"])
                page.wait_text("Quit to DOS")
                self.assertIn("0       1       0.00", single_battle_scores(page))
                page.close()
                self.pages.remove(page)

    def test_esc_in_full_screen_surrenders(self):
        page = self.page()
        page.wait_text("Quit to DOS")
        page.key("rawKeyDown", "F11", "F11", 122)
        page.key("keyUp", "F11", "F11", 122)
        page.wait(lambda: page.js("return document.fullscreenElement !== null"), 5, "full screen")
        page.tap(Keys.F2)
        time.sleep(1.5)
        page.key("rawKeyDown", "Escape", "Escape", 27)
        time.sleep(0.15)
        page.key("keyUp", "Escape", "Escape", 27)
        page.wait_text("Quit to DOS", timeout=20)
        self.assertTrue(page.js("return document.fullscreenElement !== null"))
        self.assertIn("0       1       0.00", single_battle_scores(page))


class XServer:
    """An Xvfb of its own, for a browser in a real window that xdotool types
    into as a keyboard does: the browser's own keys then act as they do for
    a player (the DevTools protocol's key events bypass them)."""

    def __init__(self):
        self.server, self.before = None, None
        if not all(shutil.which(tool) for tool in ("Xvfb", "xdotool", "setxkbmap")):
            raise unittest.SkipTest("Xvfb, xdotool and setxkbmap are not installed")
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.close()
            raise unittest.SkipTest("Xvfb did not start")
        self.before = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = ":" + number

    def focus(self):
        """Focuses the browser's window (there is no window manager) and, with
        a click on the picture, the page in it."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "chromium"],
                               capture_output=True, text=True).stdout.split()
        subprocess.run(["xdotool", "windowfocus", "--sync", found[-1]], check=True)
        subprocess.run(["xdotool", "mousemove", "--window", found[-1], "512", "360", "click", "1"],
                       check=True)
        time.sleep(0.3)

    def keys(self, *names, hold=0.0):
        """Presses each key (xdotool's names, "ctrl+w" a chord) in turn; with
        `hold`, keeps each down that long."""
        for name in names:
            if hold:
                subprocess.run(["xdotool", "keydown", name], check=True)
                time.sleep(hold)
                subprocess.run(["xdotool", "keyup", name], check=True)
            else:
                subprocess.run(["xdotool", "key", "--delay", "100", name], check=True)
            time.sleep(0.3)

    def close(self):
        if self.server:
            self.server.terminate()
            self.server.wait()
        if self.before is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = self.before


class RealKeys(PageTest):
    def setUp(self):
        super().setUp()
        self.x = XServer()
        self.addCleanup(self.x.close)

    def window_page(self):
        page = Page(self.server, headless=False)
        self.pages.append(page)
        page.wait_text("Quit to DOS")
        self.x.focus()
        return page

    # The browser's keys that close the tab: Ctrl+W (missile, then W) and
    # Ctrl+F4 (missile, right view).
    CLOSE_KEYS = ("ctrl+w", "ctrl+F4")

    def test_the_browsers_close_keys_ask_in_a_battle(self):
        # Asked, chromedriver answers "leave": the tab goes, and the battle is
        # booked as a surrender, each one a death more (a second tab keeps
        # the browser open and shows the page again).
        page = self.window_page()
        for deaths, chord in enumerate(self.CLOSE_KEYS, 1):
            with self.subTest(chord):
                first = page.driver.current_window_handle
                page.driver.switch_to.new_window("tab")
                second = page.driver.current_window_handle
                page.driver.switch_to.window(first)
                self.x.focus()
                page.dialogs()
                self.x.keys("F2")
                time.sleep(1.5)
                self.x.keys(chord)
                page.wait(lambda: first not in page.driver.window_handles, 10, "the tab goes")
                page.driver.switch_to.window(second)
                self.assertEqual(page.dialogs(), ["beforeunload"])
                page.open()
                page.wait_text("Quit to DOS")
                self.assertIn("0       %d       0.00" % deaths, single_battle_scores(page))
                page.tap(Keys.ESCAPE)
                page.wait_text("Quit to DOS")

    # X keyboard layouts (setxkbmap's arguments), the keys typed, and the
    # character the layout composes of them.
    LAYOUTS = (
        (["de"], ["dead_acute", "e"], "\u00e9"),
        (["fr"], ["dead_circumflex", "o"], "\u00f4"),
        (["us", "-variant", "intl"], ["dead_acute", "e"], "\u00e9"),
        (["us", "-option", "compose:ralt"], ["Multi_key", "1", "2"], "\u00bd"),
    )

    def test_the_codename_takes_what_the_layout_composes(self):
        for layout, keys, composed in self.LAYOUTS:
            with self.subTest(" ".join(layout)):
                # Set before the browser starts, which reads it then.
                subprocess.run(["setxkbmap"] + layout, check=True)
                page = self.window_page()
                open_codename_field(page)
                self.x.keys(*keys)
                page.tap(Keys.ENTER)
                page.wait(lambda: any("Codename : %snonymous" % composed in line
                                      for line in page.text().splitlines()), 5,
                          "the codename reads %snonymous" % composed)
                page.close()
                self.pages.remove(page)

    def test_esc_in_full_screen_reaches_the_game_and_a_held_esc_leaves(self):
        page = self.window_page()
        self.x.keys("F11")
        page.wait(lambda: page.js("return document.fullscreenElement !== null"), 5, "full screen")
        self.x.keys("F2")
        time.sleep(1.5)
        self.x.keys("Escape")
        page.wait_text("Quit to DOS", timeout=20)
        self.assertTrue(page.js("return document.fullscreenElement !== null"))
        self.x.keys("F2")
        time.sleep(1.5)
        # The browser leaves full screen after a second and a half of ESC
        # (and the held ESC, repeating, goes on to leave the game too).
        self.x.keys("Escape", hold=2.5)
        page.wait(lambda: page.js("return document.fullscreenElement === null"), 5,
                  "full screen ends")


class Address(PageTest):
    # The page's address against the native command line: the same message.
    CASES = (
        ("?frobnicate=1", ["--frobnicate=1"]),
        ("?com2=tcp:nohost", ["--com2=tcp:nohost"]),
        ("?script=missing.txt", ["--script=missing.txt"]),
    )

    def test_a_bad_option_shows_the_native_message(self):
        for query, args in self.CASES:
            with self.subTest(query):
                work = tempfile.mkdtemp(prefix="kestrane-native-")
                native = subprocess.run([EXE] + args + ["--video=none"], cwd=work,
                                        capture_output=True, text=True, timeout=30)
                shutil.rmtree(work)
                self.assertEqual(native.returncode, 2)
                page = self.page(query)
                page.wait(lambda: page.js("return window.kestrane.exitCode") is not None, 10,
                          "the program ends")
                self.assertEqual(page.js("return window.kestrane.exitCode"), 2)
                self.assertEqual(page.messages()[0], native.stderr.splitlines()[0])
                self.assertIn(native.stderr.splitlines()[0],
                              page.js("return document.getElementById('messages').textContent"))

    def test_the_text_hook_reads_after_the_program_ends(self):
        page = self.page()
        page.wait_text("Quit to DOS")
        page.tap(Keys.F8)
        page.wait(lambda: page.js("return window.kestrane.exitCode") == 0, 10, "the program ends")
        for _ in range(3):
            self.assertIn("Quit to DOS", page.text())

    def test_help_shows_the_pages_own_options(self):
        page = self.page("?help")
        page.wait(lambda: page.js("return window.kestrane.exitCode") == 0, 10, "the program ends")
        shown = page.js("return [document.getElementById('output').textContent,"
                        " document.getElementById('messages').textContent,"
                        " document.getElementById('status').textContent]")
        self.assertEqual(shown[1], "", "help is no error")
        self.assertNotIn("exit code", shown[2])
        self.assertIn("com1=LINE", shown[0])
        self.assertIn("tcp:HOST:PORT", shown[0])
        for native_only in ("--", "listen:", "modem", "pty", "video", "wav", "directory"):
            self.assertNotIn(native_only, shown[0])

    def test_a_page_opened_from_a_file_says_how_to_serve_it(self):
        page = self.page()
        page.driver.get("file://" + os.path.realpath(os.path.join(WEB_DIR, "kestrane.html")))
        page.wait(lambda: "http://localhost" in page.js(
            "return document.getElementById('status').textContent"), 5, "the page says why")
        self.assertIsNone(page.js("return window.kestrane.started"))

    def test_a_line_a_browser_cannot_open_is_refused(self):
        page = self.page("?com1=listen:5000")
        page.wait(lambda: page.js("return window.kestrane.exitCode") == 2, 10, "the program ends")
        self.assertEqual(page.messages()[0], 'kestrane: --com1=listen:5000: line "listen:5000" '
                                             'cannot be opened in a browser (none, tcp:HOST:PORT, '
                                             'exchange:HOST:PORT/NUMBER)')

    def test_a_native_option_the_page_has_no_use_for_is_refused(self):
        # Left off the page's help: no recording, no directory, no window
        # scaling; with or without a value, the page says so and ends.
        page = self.page("?version")
        for query, name in (("?wav=out.wav", "--wav"), ("?wav", "--wav"),
                            ("?directory=games", "--directory"), ("?directory", "--directory"),
                            ("?scale=whole", "--scale")):
            with self.subTest(query):
                page.open(query)
                page.wait(lambda: page.js("return window.kestrane.exitCode") is not None, 10,
                          "the program ends")
                self.assertEqual(page.js("return window.kestrane.exitCode"), 2)
                self.assertEqual(page.messages()[0], "kestrane: %s cannot be used in a browser" % name)
                self.assertIsNone(page.js("return window.kestrane.started"))

    def test_the_settings_file_is_named_in_the_address(self):
        page = self.page("?settings=OTHER.SET")
        page.wait_text("Quit to DOS")
        page.tap(Keys.F5)
        page.wait(lambda: page.js("try { return window.kestrane.readFile('OTHER.SET').length; }"
                                  " catch (e) { return 0; }") == 36, 5, "OTHER.SET is saved")
        self.assertEqual(page.js("return Module.FS.readdir('.').filter(function(n) {"
                                 " return n.endsWith('.SET'); })"), ["OTHER.SET"])

    def test_the_virtual_clock_runs_a_scripts_time(self):
        # Without a script there is nothing to run its time; with one, two
        # minutes of the menu pass in moments, as in the native program.
        page = self.page("?clock=virtual")
        page.wait(lambda: page.js("return window.kestrane.exitCode") == 2, 10, "the program ends")
        self.assertIn("--clock=virtual runs a script's time", page.messages()[0])
        self.server.put("idle.txt", "wait 150000\n")
        page = self.page("?clock=virtual&script=idle.txt")
        page.wait(lambda: page.js("return window.kestrane.exitCode") == 0, 10, "the menu sleeps")
        self.assertIn("2-minute sleep time exceeded!", page.messages())

    def test_a_script_beside_the_page_runs(self):
        self.server.put("demo.txt", "wait 300\ntap F4\n")
        page = self.page("?script=demo.txt")
        page.wait_text("War Settings")


class Documents(PageTest):
    def test_the_page_links_the_documents_the_instructions_name(self):
        page = self.page()
        links = page.js("return Array.from(document.querySelectorAll('#bar a'))"
                        ".map(function(a) { return [a.textContent, a.href]; })")
        self.assertEqual(len(links), 2)
        for (text, href), name in zip(links, ("KESTRANE.DOC", "KESTTECH.DOC")):
            with self.subTest(name):
                self.assertTrue(text.startswith(name + ":"), text)
                page.driver.get(href)
                shown = page.js("return document.body.innerText")
                with open(os.path.join(DOC_DIR, name), encoding="ascii") as f:
                    self.assertEqual(shown.rstrip("\n"), f.read().rstrip("\n"))


def score_file(page):
    return bytes(page.js("return Array.from(window.kestrane.readFile('KESTRANE.SCO'))"))


def fly_and_surrender(page):
    """In a duel just begun: once the battle runs, turns a while (each frame of
    the lock-step changes the view), then surrenders. Not before: the meeting
    collects the keys read while it exchanges the names, so a key pressed then
    (Left reads as 75, a "K") would become part of the opponent's name."""
    # The battle's opening message is typed a character a frame, where the
    # meeting draws only its two lines.
    page.js("window.kestrane.region = [0, 0, 640, 200]; window.kestrane.changes = 0")
    page.wait(lambda: page.js("return window.kestrane.changes") >= 12, 20, "the battle runs")
    page.js("window.kestrane.region = [64, 20, 512, 128]")
    started = page.js("return window.kestrane.changes")
    page.press(Keys.LEFT)
    time.sleep(3)
    page.release(Keys.LEFT)
    assert page.js("return window.kestrane.changes") - started > 20, "the duel runs"
    page.tap(Keys.ESCAPE, hold=0.15)


class Duel(PageTest):
    def meet_native(self, native_line, query):
        """A native player in Duel on `native_line`, then the page opened with
        the address `query()` gives: the page presses F2, both play; the page
        surrenders, and each books the other."""
        work = tempfile.mkdtemp(prefix="kestrane-native-")
        with open(os.path.join(work, "KESTRANE.SET"), "wb") as f:
            f.write(settings_file(war_mode=1, codename="Native"))
        with open(os.path.join(work, "s.txt"), "w") as f:
            f.write("wait 30000\ntap F8\n")
        native = subprocess.Popen([EXE, "--video=none", "--clock=real", "--script=s.txt",
                                   "--com1=" + native_line],
                                  cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            page = self.page(query())
            page.wait_text("Quit to DOS")
            choose_war_setting(page, 0, 1)  # Duel
            # F2 here: the native menu sees the call and plays too.
            page.tap(Keys.F2)
            page.wait(lambda: "Quit to DOS" not in page.text(), 10, "the duel starts")
            fly_and_surrender(page)
            page.wait_text("Quit to DOS", timeout=20)
            page.tap(Keys.F7)
            page.wait_text("Current High Scores")
            self.assertIn("Native", page.text())
            out, err = native.communicate(timeout=60)
            self.assertEqual(native.returncode, 0, err)
            with open(os.path.join(work, "KESTRANE.SCO"), "rb") as f:
                self.assertEqual(score_row(f.read(), 5), (1, 0, "Anonymous"))
        finally:
            if native.poll() is None:
                native.kill()
                native.wait()
            shutil.rmtree(work, ignore_errors=True)

    def test_browser_player_meets_a_native_listener_through_websockify(self):
        native_port, ws_port = free_port(), free_port()
        bridges = []

        def bridged():
            wait_for_port(native_port)
            bridges.append(start_bridge(ws_port, native_port))
            return "?com1=tcp:127.0.0.1:%d" % ws_port
        try:
            self.meet_native("listen:127.0.0.1:%d" % native_port, bridged)
        finally:
            for bridge in bridges:
                bridge.terminate()
                bridge.wait()

    def test_browser_player_meets_a_native_player_at_the_exchange(self):
        exchange = Exchange()
        try:
            self.meet_native("exchange:127.0.0.1:%d/4711" % exchange.tcp_port,
                             lambda: "?com1=exchange:127.0.0.1:%d/4711" % exchange.ws_port)
        finally:
            exchange.close()

    def test_two_browser_players_meet_at_the_exchange(self):
        exchange = Exchange()
        try:
            query = "?com1=exchange:127.0.0.1:%d/4711" % exchange.ws_port
            leaver, winner = self.page(query), self.page(query)
            for page in (leaver, winner):
                page.wait_text("Quit to DOS")
                choose_war_setting(page, 0, 1)  # Duel
            for page in (leaver, winner):
                page.tap(Keys.F2)
            for page in (leaver, winner):
                page.wait(lambda: "Quit to DOS" not in page.text(), 10, "the duel starts")
            fly_and_surrender(leaver)
            for page in (leaver, winner):
                page.wait_text("Quit to DOS", timeout=20)
            # Each tab booked the battle against the other (both "Anonymous").
            self.assertEqual(score_row(score_file(leaver), 5), (0, 1, "Anonymous"))
            self.assertEqual(score_row(score_file(winner), 5), (1, 0, "Anonymous"))
        finally:
            exchange.close()


class Relay(PageTest):
    def test_the_first_websocket_stays_open(self):
        # Behind the bridge, each WebSocket is one TCP connection: a relay
        # pairing callers must see one caller who stays.
        target = socket.socket()
        target.bind(("127.0.0.1", 0))
        target.listen(4)
        target.settimeout(10)
        ws_port = free_port()
        bridge = start_bridge(ws_port, target.getsockname()[1])
        try:
            page = self.page("?com1=tcp:127.0.0.1:%d" % ws_port)
            page.wait_text("Quit to DOS")
            caller, _ = target.accept()
            caller.settimeout(2)
            with self.assertRaises(socket.timeout, msg="the page hung up"):
                caller.recv(1)
            target.settimeout(0.5)
            with self.assertRaises(socket.timeout, msg="the page called again"):
                target.accept()
            caller.close()
        finally:
            bridge.terminate()
            bridge.wait()
            target.close()


class CountingRelay:
    """Passes a TCP connection through to `port`, timing the bytes the first
    caller sends: in a duel's lock-step, its frames."""

    def __init__(self, port):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.times = []
        threading.Thread(target=self.serve, args=(port,), daemon=True).start()

    def serve(self, port):
        caller, _ = self.listener.accept()
        peer = socket.create_connection(("127.0.0.1", port))

        def copy(source, sink, counted):
            try:
                while True:
                    data = source.recv(4096)
                    if not data:
                        break
                    if counted:
                        self.times.extend([time.time()] * len(data))
                    sink.sendall(data)
            except OSError:
                pass
            for s in (source, sink):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

        threading.Thread(target=copy, args=(peer, caller, False), daemon=True).start()
        copy(caller, peer, True)

    def rate(self, seconds):
        """Bytes a second from the caller over the next `seconds`."""
        start = time.time()
        time.sleep(seconds)
        return sum(1 for t in self.times if t >= start) / (time.time() - start)


class HiddenTab(PageTest):
    # Throttled as a player's browser throttles a hidden tab (timers at most
    # once a second), the page's battle goes on at the pace it had in view,
    # and so does its opponent's.
    def test_a_duel_keeps_its_frame_rate_in_a_hidden_tab(self):
        native_port, ws_port = free_port(), free_port()
        work = tempfile.mkdtemp(prefix="kestrane-native-")
        with open(os.path.join(work, "KESTRANE.SET"), "wb") as f:
            f.write(settings_file(war_mode=1, codename="Native"))
        with open(os.path.join(work, "s.txt"), "w") as f:
            f.write("wait 40000\ntap F8\n")
        native = subprocess.Popen([EXE, "--video=none", "--clock=real", "--script=s.txt",
                                   "--com1=listen:127.0.0.1:%d" % native_port],
                                  cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        bridge = None
        try:
            wait_for_port(native_port)
            relay = CountingRelay(native_port)
            bridge = start_bridge(ws_port, relay.port)
            page = self.page("?com1=tcp:127.0.0.1:%d" % ws_port, before=(
                "window.hiddenFor = 0; document.addEventListener('visibilitychange', function() {"
                " if (document.hidden) window.hiddenAt = performance.now();"
                " else window.hiddenFor += performance.now() - window.hiddenAt; });"))
            page.wait_text("Quit to DOS")
            choose_war_setting(page, 0, 1)  # Duel
            page.tap(Keys.F2)
            page.wait(lambda: "Quit to DOS" not in page.text(), 10, "the duel starts")
            time.sleep(2)
            shown = relay.rate(3)
            self.assertGreater(shown, 10, "the duel runs")
            tab = page.driver.current_window_handle
            page.driver.switch_to.new_window("tab")
            time.sleep(1)
            hidden = relay.rate(4)
            page.driver.close()
            page.driver.switch_to.window(tab)
            self.assertGreater(page.js("return window.hiddenFor"), 4500, "the tab was hidden")
            self.assertGreater(hidden, 0.8 * shown)
            page.tap(Keys.ESCAPE, hold=0.15)
            page.wait_text("Quit to DOS", timeout=20)
        finally:
            native.kill()
            native.wait()
            if bridge:
                bridge.terminate()
                bridge.wait()
            shutil.rmtree(work, ignore_errors=True)


class NoPeer(PageTest):
    # A WebSocket that cannot connect, and one the bridge closes at once for
    # want of a native player: as a native tcp: line without a peer, the duel
    # waits in its battle screen for the carrier, and ESC leaves it.
    CASES = ("no bridge", "bridge without a player")

    def test_a_duel_without_a_peer_can_be_left(self):
        for name in self.CASES:
            with self.subTest(name):
                ws_port = free_port()
                bridge = start_bridge(ws_port, free_port()) if name != "no bridge" else None
                try:
                    page = self.page("?com1=tcp:127.0.0.1:%d" % ws_port)
                    page.wait_text("Quit to DOS")
                    choose_war_setting(page, 0, 1)  # Duel
                    page.tap(Keys.F2)
                    page.wait(lambda: "Quit to DOS" not in page.text(), 5, "the duel screen opens")
                    time.sleep(2)
                    page.tap(Keys.ESCAPE, hold=0.15)
                    page.wait_text("Quit to DOS", timeout=10)
                    page.tap(Keys.F4)
                    page.wait_text("War Settings")
                    self.assertIsNone(page.js("return window.kestrane.exitCode"))
                    page.close()
                    self.pages.remove(page)
                finally:
                    if bridge:
                        bridge.terminate()
                        bridge.wait()


def list_cases():
    def cases(suite):
        for test in suite:
            if isinstance(test, unittest.TestSuite):
                yield from cases(test)
            else:
                yield test

    for test in cases(unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])):
        name = "%s.%s" % (type(test).__name__, test._testMethodName)
        print(name + (" serial" if test.serial else ""))


if __name__ == "__main__":
    if sys.argv[1:] == ["--list"]:
        list_cases()
        sys.exit(0)
    if webdriver is None:
        print("SKIPPED: python3-selenium is not installed")
        sys.exit(SKIP)
    if not all(os.path.exists(os.path.join(WEB_DIR, name)) for name in PAGE_FILES):
        print("SKIPPED: the browser edition is not built in %s (run scripts/web)" % (WEB_DIR or "?"))
        sys.exit(SKIP)
    unittest.main()
