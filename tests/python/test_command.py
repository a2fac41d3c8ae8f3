"""The kelvor command's verbs on generated sets: list and info text, table
equal to kelvor-table, plot files (size, band pixels, formats, ratio), the
progress line on a terminal only, and the installed command."""

import io
import os
import pty
import subprocess
import unittest

import numpy as np

import kelvor
from kelvor import cli
from kelvor.progress import Progress
from support import PYTHON, TABLE, TempDir, families, mkset, run_kelvor

try:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.colors
    import matplotlib.pyplot as plt
    from kelvor import plotting
except ImportError:
    plt = None


def descriptions(path):
    with open(path, encoding="utf-8") as f:
        return [line.split(":", 1)[1].strip() for line in f.read().split("\nsection\n")[0]
                .splitlines() if line.startswith("description:")]


class Listing(unittest.TestCase):
    def setUp(self):
        self.dir = TempDir()
        self.env = {"KELVOR_PDFSETS_PATH": self.dir.path}

    def tearDown(self):
        self.dir.cleanup()

    def test_list(self):
        a = mkset(self.dir.path, "mstw", "a_mstw.set", members=4)
        b = mkset(self.dir.path, "h1", "b_h1.set", members=0)
        os.makedirs(self.dir.file("sub"))
        c = mkset(self.dir.file("sub"), "h1", "c.set", members=2)
        self.dir.write("broken.set", "KELVOR-SET 1\nname: B\nbackend: h1\nq2fit: 1 2\nsection\n")
        self.dir.write("notes.txt", "not a set\n")
        self.dir.write("pdfsets.index", "# numbered\n100-104 a_mstw.set\n200 b_h1.set\n")
        r = run_kelvor("list", env=self.env)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, "")  # no progress line off a terminal
        lines = r.stdout.splitlines()
        self.assertEqual(lines[0], f"Sets in {self.dir.path}:")
        self.assertEqual(lines[1].split(), ["FILE", "FAMILY", "MEMBERS", "DESCRIPTION"])
        rows = [line.split(None, 3) for line in lines[2:7]]
        self.assertEqual(rows[0], ["a_mstw.set", "mstw", "5", " ".join(descriptions(a))])
        self.assertEqual(rows[1], ["b_h1.set", "h1", "1", " ".join(descriptions(b))])
        self.assertEqual(rows[2][:3], ["broken.set", "?", "?"])
        self.assertIn(f"cannot be loaded: kelvor: {self.dir.file('broken.set')}:4:", rows[2][3])
        self.assertEqual(rows[3], [os.path.join("sub", "c.set"), "h1", "3",
                                   " ".join(descriptions(c))])
        self.assertEqual(lines[6:], [f"Index {self.dir.file('pdfsets.index')}:",
                                     "  100-104  a_mstw.set (members 0..4)",
                                     "  200-200  b_h1.set (members 0..0)"])

    def test_the_build_tree_finds_its_own_demo_sets(self):
        build = os.environ.get("KELVOR_BUILD_DIR")
        if not build:
            self.skipTest("KELVOR_BUILD_DIR names no build")
        env = {k: v for k, v in os.environ.items()
               if k not in ("KELVOR_PREFIX", "KELVOR_PDFSETS_PATH")}
        r = subprocess.run([PYTHON, "-c", "import kelvor; print(kelvor.pdfsets_path())"],
                           capture_output=True, text=True, env=env)
        self.assertEqual(r.stdout.strip(), os.path.join(build, "share", "kelvor", "pdfsets"),
                         r.stderr)
        # a prefix the user sets wins
        r = subprocess.run([PYTHON, "-c", "import kelvor; print(kelvor.pdfsets_path())"],
                           capture_output=True, text=True, env=dict(env, KELVOR_PREFIX="/opt/x"))
        self.assertEqual(r.stdout.strip(), "/opt/x/share/kelvor/pdfsets", r.stderr)

    def test_list_of_an_empty_directory(self):
        r = run_kelvor("list", env=self.env)
        self.assertEqual(r.stdout, f"Sets in {self.dir.path}:\n  none\n"
                                   f"Index {self.dir.file('pdfsets.index')}:\n  none\n")


class Info(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = TempDir()

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_info(self):
        path = mkset(self.dir.path, "mstw", members=4, name="InfoSet")
        r = run_kelvor("info", path)
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        d = descriptions(path)
        self.assertEqual(lines[:3 + len(d)],
                         ["name: InfoSet", f"file: {path}", "family: mstw"]
                         + [f"description: {t}" for t in d])
        rest = lines[3 + len(d):]
        self.assertEqual(rest[:2], ["members: 5 (0..4)", "errors: hessian, 68% confidence level"])
        for line in ("x-range: 1e-06 .. 1", "q2-range: 1 .. 1e+09 GeV^2", "photon: yes",
                     "order-pdf: 1"):
            self.assertIn(line, rest)
        # alpha_s at the Z mass as kelvor-table prints it
        table = subprocess.run([TABLE, path], capture_output=True, text=True, check=True).stdout
        mz = [t for t in table.splitlines() if t.startswith("alpha_s(91.1876 GeV)")][0]
        self.assertIn(f"alpha_s(MZ = 91.1876 GeV) = {mz.split('= ')[1]}", rest)
        labels = [t.split(")")[0] for t in rest if t.startswith("alpha_s(")]
        self.assertEqual(labels, ["alpha_s(1 GeV", "alpha_s(mc = 1.4 GeV", "alpha_s(mb = 4.75 GeV",
                                  "alpha_s(MZ = 91.1876 GeV"])

    def test_a_set_that_does_not_load(self):
        r = run_kelvor("info", self.dir.file("nowhere.set"))
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, "")
        self.assertIn("kelvor: cannot open set file", r.stderr)


class Table(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = TempDir()

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_equal_to_kelvor_table(self):
        for family in families():
            path = mkset(self.dir.path, family, members=2)
            for member in ("0", "2"):
                with self.subTest(family=family, member=member):
                    expected = subprocess.run([TABLE, path, member], capture_output=True,
                                              text=True)
                    r = run_kelvor("table", path, "--member", member)
                    self.assertEqual((r.returncode, r.stdout),
                                     (expected.returncode, expected.stdout), r.stderr)

    def test_points_and_scales_of_the_options(self):
        path = mkset(self.dir.path, "h1", "t.set", members=1)
        r = run_kelvor("table", path, "--Q", "5,20", "--x", "0.01", "0.25", "--member", "1")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        self.assertEqual(lines[0], f"{path}, member 1 of 1")
        with kelvor.Set(path) as s:
            rows = []
            for Q in (5.0, 20.0):
                # a value of one digit as kelvor-table writes it, others in full
                for x, shown in ((0.01, "   1e-02"), (0.25, "    0.25")):
                    f = s.xfx(x, Q, member=1)
                    rows.append("%s %8.1f %12.5e %12.5e %12.5e %12.5e %12.5e"
                                % (shown, Q, f[6], f[8], f[7], f[4], f[10]))
            alphas = ["alpha_s(%g GeV) = %.6f" % (Q, s.alphas(Q, member=1)) for Q in (5.0, 20.0)]
        self.assertEqual(lines[2:], rows + alphas)

    def test_scales_and_points_keep_the_digits_given(self):
        path = mkset(self.dir.path, "h1", "d.set", members=0)
        r = run_kelvor("table", path, "--Q", "91.1876", "--x", "0.12345")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        self.assertEqual(lines[2].split()[:2], ["0.12345", "91.1876"])
        self.assertTrue(lines[3].startswith("alpha_s(91.1876 GeV) = "), lines[3])

    def test_a_member_out_of_range(self):
        path = mkset(self.dir.path, "h1", "m.set", members=1)
        r = run_kelvor("table", path, "--member", "9")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, "")
        self.assertIn("member 9 is outside 0..1", r.stderr)


def band_colour(index=0):
    """The colour a band of the index-th set shows over white."""
    cycle = plt.rcParams["axes.prop_cycle"].by_key()["color"]
    rgb = np.array(matplotlib.colors.to_rgb(cycle[index]))
    return 1.0 - plotting.BAND_ALPHA + plotting.BAND_ALPHA * rgb


def pixels_of(image, colour, tolerance=2.5 / 255):
    return int(np.sum(np.all(np.abs(image[..., :3] - colour) <= tolerance, axis=-1)))


@unittest.skipIf(plt is None, "no matplotlib for this interpreter")
class Plot(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = TempDir()
        cls.hessian = mkset(cls.dir.path, "mstw", "hessian.set", members=4, name="Hess")
        cls.central = mkset(cls.dir.path, "h1", "central.set", members=0, name="Central")
        cls.replicas = None
        for family in ("nnpdf20", "nnpdf10"):
            try:
                cls.replicas = mkset(cls.dir.path, family, "replicas.set", members=20)
                break
            except subprocess.CalledProcessError:
                pass

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def plot(self, *args, out="fig.png"):
        path = self.dir.file(out)
        if os.path.exists(path):
            os.remove(path)
        r = run_kelvor("plot", *args, "--out", path)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, "")
        return path

    def test_png_of_the_requested_size_with_its_band(self):
        path = self.plot(self.hessian, "--ratio", "--size", "640x480", "--flavours", "g,u,d")
        image = plt.imread(path)
        self.assertEqual(image.shape[:2], (480, 640))
        self.assertGreater(pixels_of(image, band_colour(0)), 500)
        # a set without error members draws no band
        path = self.plot(self.central, "--ratio", "--size", "300x200", "--flavours", "g")
        image = plt.imread(path)
        self.assertEqual(image.shape[:2], (200, 300))
        # none but a few on the antialiased edge of the line, where a band gives hundreds
        self.assertLess(pixels_of(image, band_colour(0)), 50)

    def test_band_of_a_replica_set(self):
        if not self.replicas:
            self.skipTest("no replica family in this build")
        image = plt.imread(self.plot(self.replicas, "--ratio", "--Q", "20", "--flavours", "u"))
        self.assertGreater(pixels_of(image, band_colour(0)), 500)

    def test_formats_by_suffix(self):
        with open(self.plot(self.hessian, out="fig.svg"), encoding="utf-8") as f:
            self.assertIn("<svg", f.read(400))
        with open(self.plot(self.hessian, out="fig.pdf"), "rb") as f:
            self.assertEqual(f.read(5), b"%PDF-")
        r = run_kelvor("plot", self.hessian, "--out", self.dir.file("fig.jpeg"))
        self.assertEqual(r.returncode, 1)
        self.assertIn("suffix must be .png, .svg or .pdf", r.stderr)

    def test_ratio_to_the_first_sets_central_member(self):
        args = cli.parser().parse_args(["plot", self.hessian, self.central, "--ratio",
                                        "--flavours", "g,c", "--points", "20", "--out", "x.png"])
        x, flavours, curves = plotting.curves_of(args, Progress(io.StringIO()))
        self.assertEqual([name for name, _ in flavours], ["g", "c"])
        with kelvor.Set(self.hessian) as h:
            first = h.xfx(x, 100.0)
            b = h.band(x, 100.0)
        with kelvor.Set(self.central) as c:
            second = c.xfx(x, 100.0)
        for name, k in flavours:
            (line1, lower1, upper1), (line2, lower2, _) = plotting.shown(curves, name, True)
            with np.errstate(divide="ignore", invalid="ignore"):
                expected = np.where(first[:, k] != 0, second[:, k] / first[:, k], np.nan)
            nonzero = first[:, k] != 0
            self.assertTrue(np.all(line1[nonzero] == 1.0))
            self.assertTrue(np.all(np.isnan(line1[~nonzero])))
            self.assertTrue(np.allclose(line2, expected, equal_nan=True, rtol=1e-15, atol=0))
            self.assertTrue(np.allclose(lower1[nonzero], b.lower[nonzero, k] / first[nonzero, k],
                                        rtol=1e-15, atol=0))
            self.assertIsNone(lower2)

    def test_unknown_flavour_and_missing_photon(self):
        for flavours, message in (("g,top", "unknown flavour 'top'"), ("7", "outside -6..6"),
                                  ("photon", "has no photon density")):
            with self.subTest(flavours):
                r = run_kelvor("plot", self.central, "--flavours", flavours,
                               "--out", self.dir.file("f.png"))
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr)

    def test_scales_refused_in_one_line_naming_the_range(self):
        out = self.dir.file("refused.png")
        cases = [("nan", "Q = nan GeV is not a positive scale"),
                 ("-5", "Q = -5 GeV is not a positive scale"),
                 ("0", "Q = 0 GeV is not a positive scale"),
                 ("1e6", "Q = 1e+06 GeV is outside the range of set Hess: 1 .. 31622.8 GeV"),
                 ("0.5", "Q = 0.5 GeV is outside the range of set Hess: 1 .. 31622.8 GeV")]
        for Q, message in cases:
            with self.subTest(Q):
                r = run_kelvor("plot", self.hessian, "--Q", Q, "--out", out)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr, f"kelvor plot: {message}\n")
                self.assertFalse(os.path.exists(out))

    def test_each_kind_renders_as_png_and_pdf(self):
        three = [self.hessian, self.central] + ([self.replicas] if self.replicas else [])
        kinds = [("plot", ["--flavours", "g,u"]), ("plot", ["--ratio", "--logy"]),
                 ("lumi", ["--channel", "gg", "--points", "8", "--sqrt-s", "2000",
                           "--mass-max", "90"]),
                 ("lumi", ["--channel", "all", "--ratio", "--points", "8", "--sqrt-s", "2000",
                           "--mass-max", "90"])]
        for verb, options in kinds:
            for suffix in (".png", ".pdf"):
                with self.subTest(verb=verb, options=options, suffix=suffix):
                    path = self.dir.file(f"kind{suffix}")
                    if os.path.exists(path):
                        os.remove(path)
                    r = run_kelvor(verb, *three, *options, "--size", "800x600", "--out", path)
                    self.assertEqual((r.returncode, r.stderr), (0, ""))
                    if suffix == ".png":
                        self.assertEqual(plt.imread(path).shape[:2], (600, 800))
                        self.assertGreater(os.path.getsize(path), 20000)
                    else:
                        with open(path, "rb") as f:
                            self.assertEqual(f.read(5), b"%PDF-")
                        self.assertGreater(os.path.getsize(path), 5000)

    def test_ratio_panel_below_each_main_panel(self):
        args = cli.parser().parse_args(["plot", self.hessian, self.central, "--ratio", "--logy",
                                        "--flavours", "g,u,d", "--points", "20",
                                        "--out", self.dir.file("r.png")])
        x, flavours, curves = plotting.curves_of(args, Progress(io.StringIO()))
        fig = plotting.figure(args, [(n, n) for n, _ in flavours], x, curves, "t", "x",
                              lambda s: s, "ratio", args.logy)
        fig.canvas.draw()
        axes = fig.axes
        plt.close(fig)
        self.assertEqual(len(axes), 6)
        for main, below in zip(axes[0::2], axes[1::2]):
            self.assertEqual(main.get_yscale(), "log")
            self.assertEqual(below.get_yscale(), "linear")
            self.assertIs(below.get_shared_x_axes().joined(main, below), True)
            self.assertLess(below.get_position().y1, main.get_position().y0 + 1e-9)
            # every central line above every band and its edges
            bands = [c.get_zorder() for c in main.collections]
            lines = [ln.get_zorder() for ln in main.lines if ln.get_linewidth() ==
                     plotting.LINE_WIDTH]
            self.assertEqual(len(lines), 2)
            self.assertGreater(min(lines), max(bands + [ln.get_zorder() for ln in main.lines
                                                        if ln.get_linewidth() !=
                                                        plotting.LINE_WIDTH]))
        # the ratio panel holds the first set's band divided by its central member
        ratio_band = axes[1].collections[0].get_paths()[0].vertices[:, 1]
        self.assertLess(np.nanmax(np.abs(ratio_band - 1.0)), 0.5)

    def test_legend_labels_are_unique(self):
        cases = [
            (["A", "B"], ["/d/a.set", "/d/b.set"], ["A", "B"]),
            (["A", "A", "B"], ["/d/a.set", "/e/b.set", "/d/c.set"],
             ["A (a.set)", "A (b.set)", "B"]),
            (["A", "A"], ["/d/a.set", "/e/a.set"], ["A (/d/a.set)", "A (/e/a.set)"]),
        ]
        for names, paths, labels in cases:
            with self.subTest(names=names, paths=paths):
                self.assertEqual(plotting.unique_labels(names, paths), labels)
        # two sets of one name drawn in one plot
        twin = mkset(self.dir.path, "mstw", "twin.set", members=2, name="Hess")
        args = cli.parser().parse_args(["plot", self.hessian, twin, "--points", "5",
                                        "--out", "x.png"])
        _, _, curves = plotting.curves_of(args, Progress(io.StringIO()))
        self.assertEqual([c.label for c in curves], ["Hess (hessian.set)", "Hess (twin.set)"])

    def test_progress_line_ends_before_a_warning(self):
        if "cteq6" not in families():
            self.skipTest("no cteq6 family in this build")
        path = mkset(self.dir.path, "cteq6", "warns.set", members=2)
        text = self.on_terminal(["plot", path, "--x-min", "1e-9", "--points", "5",
                                 "--out", self.dir.file("w.png")])
        at = text.index("kelvor: warning: WARNING:")
        # the line before the warning was cleared: blanks, then a carriage return
        self.assertTrue(text[:at].endswith(" \r") or text[:at].endswith("\n"), repr(text[:at]))
        self.assertNotIn("member", text[at:].split("\n")[0])

    def on_terminal(self, args):
        """The command's standard error on a terminal, as text."""
        master, slave = pty.openpty()
        try:
            r = subprocess.run([PYTHON, "-m", "kelvor", *args], stdout=subprocess.PIPE,
                               stderr=slave)
            os.close(slave)
            slave = None
            shown = b""
            while True:
                try:
                    chunk = os.read(master, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
        finally:
            os.close(master)
            if slave is not None:
                os.close(slave)
        self.assertEqual(r.returncode, 0)
        return shown.decode()

    def test_progress_line_on_a_terminal_only(self):
        master, slave = pty.openpty()
        try:
            r = subprocess.run([PYTHON, "-m", "kelvor", "plot", self.hessian, "--out",
                                self.dir.file("p.png")], stdout=subprocess.PIPE, stderr=slave)
            os.close(slave)
            slave = None
            shown = b""
            while True:
                try:
                    chunk = os.read(master, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
        finally:
            os.close(master)
            if slave is not None:
                os.close(slave)
        self.assertEqual(r.returncode, 0)
        text = shown.decode()
        self.assertIn("\rloading " + self.hessian, text)
        self.assertIn("Hess: member 1/5", text)
        self.assertTrue(text.endswith("\r"))  # the line is cleared at the end


class Installed(unittest.TestCase):
    """cmake --install puts the module under the prefix's site directory and the
    command in bin; both work without PYTHONPATH."""

    def test_installed_command(self):
        cmake, build = os.environ.get("KELVOR_CMAKE"), os.environ.get("KELVOR_BUILD_DIR")
        if not cmake or not build:
            self.skipTest("KELVOR_CMAKE and KELVOR_BUILD_DIR name no build")
        d = TempDir()
        try:
            prefix = d.file("prefix")
            subprocess.run([cmake, "--install", build, "--prefix", prefix], check=True,
                           capture_output=True)
            env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
            path = mkset(d.path, "h1", members=1)
            expected = subprocess.run([TABLE, path], capture_output=True, text=True).stdout
            r = subprocess.run([os.path.join(prefix, "bin", "kelvor"), "table", path],
                               capture_output=True, text=True, env=env)
            self.assertEqual((r.returncode, r.stdout), (0, expected), r.stderr)
            site = [p for p in (os.path.join(dp, "kelvor") for dp, _, _ in os.walk(prefix))
                    if os.path.isfile(os.path.join(p, "__init__.py"))]
            self.assertEqual(len(site), 1)
            r = subprocess.run([PYTHON, "-c", "import kelvor, sys; print(kelvor.__file__)"],
                               capture_output=True, text=True,
                               env=dict(env, PYTHONPATH=os.path.dirname(site[0])))
            self.assertEqual(r.stdout.strip(), os.path.join(site[0], "__init__.py"), r.stderr)
        finally:
            d.cleanup()


if __name__ == "__main__":
    unittest.main()
