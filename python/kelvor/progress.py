"""A progress line on a terminal: one line rewritten in place on standard
error, nothing at all when standard error is not a terminal."""

import sys
import time


class Progress:
    interval = 0.1  # seconds between redraws; the first is shown at once

    def __init__(self, stream=None):
        self.stream = sys.stderr if stream is None else stream
        try:
            self.enabled = self.stream.isatty()
        except (AttributeError, ValueError):
            self.enabled = False
        self._width = 0
        self._last = None

    def show(self, text):
        if not self.enabled:
            return
        now = time.monotonic()
        if self._last is not None and now - self._last < self.interval:
            return
        self._last = now
        self.stream.write("\r" + text + " " * max(0, self._width - len(text)))
        self.stream.flush()
        self._width = len(text)

    def clear(self):
        if not self.enabled or not self._width:
            self._last = None
            return
        self.stream.write("\r" + " " * self._width + "\r")
        self.stream.flush()
        self._width = 0
        self._last = None
