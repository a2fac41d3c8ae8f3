"""kelvor serve's page in headless Chromium: it loads with no console error and
only its own files; choosing a set and a flavour draws a curve whose plotted
values are the API's; a second set brings the ratio panel; the table's CSV,
the URL's state, a combination against Q with hover values, and a fault shown
on the page. Writes the screenshot of the docs ($KELVOR_SCREENSHOT).

Chromium is $KELVOR_CHROMIUM or chromium on PATH; without it the test is
skipped, except under CI, where it fails."""

import csv
import io
import json
import math
import os
import threading
import unittest
import urllib.parse
import urllib.request

import numpy as np

from kelvor import serve
from browser import Browser, find_chromium
from support import TempDir, mkset
from test_serve import same_bits

A, B = "0/a_mstw.set", "0/b_nnpdf.set"
LINE_COLOUR = (0x1F, 0x77, 0xB4)  # the page's first curve colour


def setUpModule():
    global chromium
    chromium = find_chromium()
    if chromium is None:
        where = "install Debian's chromium (.ci/run does) or name one in KELVOR_CHROMIUM"
        if os.environ.get("CI"):
            # (worded unlike the skip, which CTest reports as skipped)
            raise RuntimeError(f"Chromium not found, and under CI the page test must run: {where}")
        raise unittest.SkipTest(f"no Chromium to run the page in: {where}")


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = TempDir()
        mkset(cls.dir.path, "mstw", "a_mstw.set", members=4)
        mkset(cls.dir.path, "nnpdf10", "b_nnpdf.set", members=6)
        cls.server = serve.Server([cls.dir.path], log_requests=False)
        if not cls.server.static:
            cls.server.server_close()
            cls.dir.cleanup()
            raise RuntimeError("the build installed no page (python/kelvor/web)")
        cls.thread = threading.Thread(target=cls.server.serve_forever, daemon=True)
        cls.thread.start()
        cls.url = cls.server.url
        cls.listing = {e["set"]: e for e in cls.api("/api/sets")["sets"]}
        cls.browser = Browser(chromium)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.shutdown()
        cls.server.server_close()
        cls.thread.join()
        cls.dir.cleanup()

    def setUp(self):
        self.browser.errors.clear()

    @classmethod
    def api(cls, endpoint, **params):
        query = "?" + urllib.parse.urlencode(params) if params else ""
        with urllib.request.urlopen(cls.url.rstrip("/") + endpoint + query, timeout=60) as r:
            return json.load(r)

    def curve(self, set, flavour, chosen=None, **params):
        """The API's answer for what the page asks by default: x over the range
        that the chosen sets share."""
        ranges = [self.listing[c]["x_range"] for c in chosen or [set]]
        query = dict(set=set, flavour=flavour, against="x", Q=100,
                     min=max(r[0] for r in ranges), max=min([0.9] + [r[1] for r in ranges]),
                     points=200, spacing="log", band=1, symmetric=0)
        query.update(params)
        return self.api("/api/curve", **{k: v for k, v in query.items() if v is not None})

    def open(self, query=""):
        self.browser.open(self.url + query)
        self.settle("kelvorPage.listing")

    def settle(self, condition):
        self.browser.wait_for(f"window.kelvorPage && !kelvorPage.busy && ({condition})")

    def click(self, selector):
        self.browser.run(f"document.querySelector({json.dumps(selector)}).click()")

    def plotted(self, which="main"):
        return self.browser.run(f"kelvorPage.plots.{which}.data")

    def drawn_pixels(self, colour):
        return self.browser.run("""(() => {
            const u = kelvorPage.plots.main, c = u.ctx.canvas;
            const d = u.ctx.getImageData(0, 0, c.width, c.height).data;
            let n = 0;
            for (let i = 0; i < d.length; i += 4)
              if (Math.abs(d[i] - %d) < 10 && Math.abs(d[i + 1] - %d) < 10 &&
                  Math.abs(d[i + 2] - %d) < 10 && d[i + 3] > 200) n++;
            return n; })()""" % colour)

    def test_sets_and_a_flavour_draw_the_apis_values_and_the_ratio(self):
        b = self.browser
        self.open()
        self.assertEqual(b.run("document.getElementById('status').textContent"),
                         "Choose a set and a flavour.")
        self.assertIsNone(b.run("kelvorPage.plots.main"))

        self.click(f'input[data-set="{A}"]')
        self.click('input[data-flavour="g"]')
        self.settle("kelvorPage.plots.main && kelvorPage.curves.length === 1")
        a = self.curve(A, "g")
        data = self.plotted()
        self.assertEqual(len(data), 4)  # grid, member 0, upper, lower
        for got, want in zip(data, (a["x"], a["member0"], a["upper"], a["lower"])):
            self.assertTrue(same_bits(got, want))
        self.assertGreater(self.drawn_pixels(LINE_COLOUR), 100)
        self.assertTrue(b.run("document.getElementById('ratio-plot').hidden"))
        self.assertIsNone(b.run("kelvorPage.plots.ratio"))

        self.click(f'input[data-set="{B}"]')
        self.settle("kelvorPage.plots.ratio && kelvorPage.curves.length === 2")
        self.assertFalse(b.run("document.getElementById('ratio-plot').hidden"))
        self.assertGreater(b.run("document.getElementById('ratio-plot').offsetHeight"), 100)
        a, bn = self.curve(A, "g", [A, B]), self.curve(B, "g", [A, B])
        by = np.array(a["member0"])

        def ratio(values):
            return [None if d == 0 else v / d for v, d in zip(values, by)]

        ratios = self.plotted("ratio")
        expected = [a["x"], ratio(a["member0"]), ratio(a["upper"]), ratio(a["lower"]),
                    ratio(bn["member0"]), ratio(bn["upper"]), ratio(bn["lower"])]
        self.assertEqual(len(ratios), len(expected))
        for k, (got, want) in enumerate(zip(ratios, expected)):
            want = [np.nan if v is None else v for v in want]
            self.assertTrue(same_bits(got, want), f"ratio series {k}: {got[:3]} {want[:3]}")

        # the table as CSV: every number in full
        rows = list(csv.reader(io.StringIO(b.run("kelvorPage.csv()"))))
        self.assertEqual(rows[0][:5], ["x", "mstw g Q=100", "mstw g Q=100 lower",
                                       "mstw g Q=100 upper", "mstw g Q=100 ratio"])
        self.assertEqual(len(rows), 201)
        table = np.array([[float(v) for v in r[:5]] for r in rows[1:]])
        for k, want in enumerate((a["x"], a["member0"], a["lower"], a["upper"])):
            self.assertTrue(same_bits(table[:, k], want))

        os.makedirs(os.path.dirname(self.screenshot_path()), exist_ok=True)
        b.screenshot(self.screenshot_path())
        with open(self.screenshot_path(), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

        resources = b.run("performance.getEntriesByType('resource').map(e => e.name)")
        self.assertTrue(resources)
        self.assertEqual([r for r in resources if not r.startswith(self.url)], [])
        self.assertEqual(b.errors, [])

        # the URL keeps the state: opened anew, it draws the same
        href = b.run("location.href")
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(href).query)
        self.assertEqual((query["set"], query["fl"]), ([A, B], ["g"]))
        b.open(href)
        self.settle("kelvorPage.plots.ratio && kelvorPage.curves.length === 2")
        checked = "input[data-set]:checked, input[data-flavour]:checked"
        self.assertEqual(b.run(f"[...document.querySelectorAll('{checked}')]"
                               ".map(e => e.dataset.set || e.dataset.flavour)"), [A, B, "g"])
        self.assertEqual(self.plotted("ratio"), ratios)
        self.assertEqual(b.errors, [])

    def test_a_combination_against_Q_on_log_axes_with_hover_values(self):
        b = self.browser
        self.open(f"?set={A}&against=Q&x=0.01&logv=1")
        b.run("document.getElementById('combination').value = 'u - ubar'")
        self.click("#add-combination")
        self.settle("kelvorPage.plots.main && kelvorPage.curves.length === 1")
        e = self.listing[A]
        want = self.curve(A, "u-ubar", against="Q", x=0.01, Q=None,
                          min=math.sqrt(e["q2_range"][0]), max=math.sqrt(e["q2_range"][1]))
        data = self.plotted()
        self.assertTrue(same_bits(data[0], want["Q"]))
        # a log axis leaves out what is not above zero
        shown = [v if v is not None and v > 0 else None for v in want["member0"]]
        self.assertTrue(same_bits(data[1], [np.nan if v is None else v for v in shown]))
        self.assertIn("u-ubar", b.run("document.getElementById('combinations').textContent"))

        box = b.run("(() => { const r = document.querySelector('#main-plot .u-over')"
                    ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")
        b.command("Input.dispatchMouseEvent", session=True, type="mouseMoved",
                  x=box[0] + box[2] / 2, y=box[1] + box[3] / 2)
        self.browser.wait_for("document.getElementById('readout-0').textContent !== ''")
        idx = b.run("kelvorPage.plots.main.cursor.idx")
        text = b.run("document.getElementById('readout-0').textContent")
        central = float(text.split()[0])
        lower, upper = (float(v) for v in text.split("[")[1].split("]")[0].split(","))
        for shown_value, value in ((central, want["member0"][idx]), (lower, want["lower"][idx]),
                                   (upper, want["upper"][idx])):
            self.assertAlmostEqual(shown_value / value, 1.0, delta=1e-5)
        self.assertEqual(b.errors, [])

    def test_a_refused_request_is_shown_on_the_page(self):
        b = self.browser
        self.open(f"?set={A}&fl=g&cl=100")
        self.settle("kelvorPage.error")
        self.assertIn("is outside 0 .. 100",
                      b.run("document.getElementById('status').textContent"))
        self.assertIsNone(b.run("kelvorPage.plots.main"))
        # the one error: the browser's note of the refused request
        self.assertEqual(len(b.errors), 1, b.errors)
        self.assertIn("400", b.errors[0])

    @staticmethod
    def screenshot_path():
        return os.environ.get("KELVOR_SCREENSHOT") or os.path.join(
            os.environ.get("KELVOR_BUILD_DIR", "."), "docs", "serve.png")


if __name__ == "__main__":
    unittest.main()
