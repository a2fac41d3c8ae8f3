"""Headless Chromium driven through the DevTools protocol over a pipe (fds 3
and 4 of the browser, messages ended by a NUL byte), with the standard library
only. Chromium is $KELVOR_CHROMIUM, or chromium / chromium-browser /
google-chrome on PATH."""

import base64
import json
import os
import select
import shutil
import subprocess
import tempfile
import time

NAMES = ("chromium", "chromium-browser", "google-chrome")


def find_chromium():
    setting = os.environ.get("KELVOR_CHROMIUM")
    if setting:
        return shutil.which(setting)
    for name in NAMES:
        path = shutil.which(name)
        if path:
            return path
    return None


class BrowserError(Exception):
    pass


class Browser:
    """One headless Chromium with one page. Console messages of level error and
    uncaught exceptions of the page are kept in .errors."""

    def __init__(self, executable, width=1280, height=1000, timeout=30.0):
        self.timeout = timeout
        self.profile = tempfile.TemporaryDirectory(prefix="kelvor-chromium-")
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--disable-extensions", "--hide-scrollbars",
                 f"--user-data-dir={self.profile.name}", f"--window-size={width},{height}",
                 "--remote-debugging-pipe"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        # The browser reads the protocol on fd 3 and writes it on fd 4.
        command = ["/bin/sh", "-c", 'exec "$0" "$@" 3<&"$KELVOR_IN" 4>&"$KELVOR_OUT"',
                   executable, *flags, "about:blank"]
        env = dict(os.environ, KELVOR_IN=str(to_browser_r), KELVOR_OUT=str(from_browser_w))
        # the sanitizer build's runtimes are for the module, not the browser
        for name in ("LD_PRELOAD", "ASAN_OPTIONS"):
            env.pop(name, None)
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(command, pass_fds=(to_browser_r, from_browser_w),
                                        stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=self.log, env=env)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._next_id = 0
        self._events = []
        self.errors = []
        try:
            targets = self.command("Target.getTargets")["targetInfos"]
            page = next(t for t in targets if t["type"] == "page")
            self.session = self.command("Target.attachToTarget", targetId=page["targetId"],
                                        flatten=True)["sessionId"]
            for domain in ("Page", "Runtime", "Log"):
                self.command(f"{domain}.enable", session=True)
        except Exception:
            self.close()
            raise

    # ---- the protocol ------------------------------------------------------

    def _send(self, message):
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self._to_browser, data):]

    def _receive(self, deadline):
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BrowserError("no answer from the browser in time" + self._log_tail())
            ready, _, _ = select.select([self._from_browser], [], [], left)
            if ready:
                chunk = os.read(self._from_browser, 1 << 20)
                if not chunk:
                    raise BrowserError("the browser closed its pipe" + self._log_tail())
                self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        message = json.loads(message)
        if "method" in message:
            self._note(message)
        return message

    def _note(self, event):
        method, params = event["method"], event.get("params", {})
        if method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            self.errors.append("exception: " + details.get("exception", {}).get(
                "description", details.get("text", "")))
        elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
            texts = [a.get("value", a.get("description", "")) for a in params.get("args", [])]
            self.errors.append("console." + params["type"] + ": " + " ".join(map(str, texts)))
        elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
            entry = params["entry"]
            self.errors.append(f"log ({entry.get('source')}): {entry.get('text')} "
                               f"{entry.get('url', '')}".rstrip())
        self._events.append(event)

    def _log_tail(self):
        self.log.seek(0)
        text = self.log.read().decode(errors="replace")[-2000:]
        return f"; browser output:\n{text}" if text else ""

    def command(self, method, session=False, **params):
        """Sends a command (to the page's session when session=True) and returns
        its result; a protocol error raises BrowserError."""
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = self.session
        self._send(message)
        deadline = time.monotonic() + self.timeout
        while True:
            answer = self._receive(deadline)
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise BrowserError(f"{method}: {answer['error']}")
                return answer.get("result", {})

    def wait_event(self, method, timeout=None):
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            for k, event in enumerate(self._events):
                if event["method"] == method:
                    del self._events[k]
                    return event.get("params", {})
            self._receive(deadline)

    # ---- the page ------------------------------------------------------------

    def open(self, url):
        self._events.clear()
        self.command("Page.navigate", session=True, url=url)
        self.wait_event("Page.loadEventFired")

    def run(self, expression):
        """The value of a JavaScript expression in the page (promises awaited)."""
        result = self.command("Runtime.evaluate", session=True, expression=expression,
                              awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            raise BrowserError("the page's script failed: " + details.get("exception", {}).get(
                "description", details.get("text", "")))
        return result["result"].get("value")

    def wait_for(self, expression, timeout=None):
        """Polls until the expression is true; returns its value."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            value = self.run(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise BrowserError(f"timed out waiting for {expression}")
            time.sleep(0.05)

    def screenshot(self, path):
        data = self.command("Page.captureScreenshot", session=True, format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self._send({"id": 0, "method": "Browser.close", "params": {}})
        except OSError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        self.log.close()
        self.profile.cleanup()
