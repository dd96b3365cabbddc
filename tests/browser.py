"""Headless Chromium, driven through its DevTools protocol on a pipe (no port is
opened): load a page from disk, run script in it, read back what it shows. The
browser gets a home and a profile of its own, gone with it.

    with Browser() as browser:
        tab = browser.open("file:///path/report.html")   # returns once loaded
        tab.evaluate("document.title")
        tab.screenshot("page.png", 1400, 2400)

Used by the report test and the page benchmark (bench/page).
"""
import base64
import json
import os
import select
import shutil
import subprocess
import tempfile
import time


def chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


class BrowserError(RuntimeError):
    pass


class Browser:
    def __init__(self, width=1400, height=1000, timeout=120):
        self.size = (width, height)
        self.timeout = timeout
        self.process = None
        self.home = None
        self.next_id = 0
        self.events = []
        self.buffer = b""

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exception):
        self.close()

    def start(self):
        if not chromium():
            raise BrowserError("no chromium: `./probes test` installs it (Debian package chromium)")
        self.home = tempfile.mkdtemp(prefix="report-browser.")
        # The browser reads commands from its descriptor 3 and answers on 4.
        to_browser, self.commands = os.pipe()
        self.answers, from_browser = os.pipe()

        def descriptors():
            # The pipes where the browser looks for them, and nothing else open.
            reading, writing = os.dup(to_browser), os.dup(from_browser)
            os.dup2(reading, 3)
            os.dup2(writing, 4)
            os.set_inheritable(3, True)
            os.set_inheritable(4, True)
            os.closerange(5, os.sysconf("SC_OPEN_MAX"))
        command = [chromium(), "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--disable-extensions", "--remote-debugging-pipe", "--hide-scrollbars",
                   f"--window-size={self.size[0]},{self.size[1]}",
                   f"--user-data-dir={os.path.join(self.home, 'profile')}", "about:blank"]
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_CACHE_HOME=os.path.join(self.home, "cache"))
        env.pop("DISPLAY", None)
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        close_fds=False, preexec_fn=descriptors)
        os.close(to_browser)
        os.close(from_browser)
        self.call("Target.setDiscoverTargets", discover=False)

    def close(self):
        if self.process is not None:
            try:
                self.call("Browser.close", timeout=10)
            except (BrowserError, OSError):
                pass
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.process = None
            for descriptor in (self.commands, self.answers):
                os.close(descriptor)
        if self.home:
            shutil.rmtree(self.home, ignore_errors=True)
            self.home = None

    def _message(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BrowserError("the browser did not answer in time")
            ready, _, _ = select.select([self.answers], [], [], left)
            if ready:
                chunk = os.read(self.answers, 1 << 20)
                if not chunk:
                    raise BrowserError("the browser ended")
                self.buffer += chunk
        message, _, self.buffer = self.buffer.partition(b"\0")
        return json.loads(message)

    def call(self, method, session=None, timeout=None, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self.commands, data):]
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            answer = self._message(deadline)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise BrowserError(f"{method}: {answer['error'].get('message')}")
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)

    def wait_event(self, method, session, timeout=None):
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            for index, event in enumerate(self.events):
                if event["method"] == method and event.get("sessionId") == session:
                    return self.events.pop(index)
            answer = self._message(deadline)
            if "method" in answer:
                self.events.append(answer)

    def open(self, url):
        """A new tab on `url`, once its load event has fired."""
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        tab = Tab(self, session, target)
        self.call("Page.enable", session)
        self.call("Emulation.setDeviceMetricsOverride", session, width=self.size[0], height=self.size[1],
                  deviceScaleFactor=1, mobile=False)
        self.call("Page.navigate", session, url=url)
        self.wait_event("Page.loadEventFired", session)
        return tab


class Tab:
    def __init__(self, browser, session, target):
        self.browser = browser
        self.session = session
        self.target = target

    def close(self):
        self.browser.call("Target.closeTarget", targetId=self.target)

    def evaluate(self, expression):
        """The value of a script expression (a promise is waited for)."""
        result = self.browser.call("Runtime.evaluate", self.session, expression=expression,
                                   returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            raise BrowserError(f"{expression[:80]}: "
                               + details.get("exception", {}).get("description", details.get("text", "")))
        return result["result"].get("value")

    def screenshot(self, path, width, height):
        self.browser.call("Emulation.setDeviceMetricsOverride", self.session, width=width, height=height,
                          deviceScaleFactor=1, mobile=False)
        data = self.browser.call("Page.captureScreenshot", self.session, format="png")["data"]
        with open(path, "wb") as file:
            file.write(base64.b64decode(data))
