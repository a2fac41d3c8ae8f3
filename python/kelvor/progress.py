"""A progress line on a terminal: one line rewritten in place on standard
error, nothing at all when standard error is not a terminal. Other output
(warnings, messages) first ends the line: end_line() clears whatever progress
line is shown, and the next show() draws it again."""

import sys
import time


class Progress:
    interval = 0.1  # seconds between redraws; the first is shown at once
    _shown = None   # the Progress whose line is on the terminal now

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
        if self._last is not None and now - self._last < self.interval and self._width:
            return
        self._last = now
        self.stream.write("\r" + text + " " * max(0, self._width - len(text)))
        self.stream.flush()
        self._width = len(text)
        Progress._shown = self

    def bar(self, text, done, total, width=30):
        """text, a bar of width characters and the per cent done."""
        part = done / total if total else 1.0
        filled = int(round(width * part))
        self.show(f"{text} [{'#' * filled}{'.' * (width - filled)}] {100 * part:5.1f}%")

    def clear(self):
        if Progress._shown is self:
            Progress._shown = None
        if not self.enabled or not self._width:
            self._last = None
            return
        self.stream.write("\r" + " " * self._width + "\r")
        self.stream.flush()
        self._width = 0
        self._last = None


def end_line():
    """Clears the progress line on the terminal, if one is shown, so that the
    next output starts on a clean line."""
    if Progress._shown is not None:
        shown = Progress._shown
        shown.clear()
        shown._last = None
