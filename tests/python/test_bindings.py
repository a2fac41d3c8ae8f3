"""The module against the C slot interface on every family of the build (bit
for bit), the shapes of its results, its errors (the interpreter and the set
survive them), sets as objects (many open, copies, pickles, threads) and the
set index."""

import copy
import os
import pickle
import threading
import unittest
import warnings

import numpy as np

import kelvor
from support import CInterface, TempDir, families, mkset


def same_bits(a, b):
    a, b = np.asarray(a, dtype=float), np.asarray(b, dtype=float)
    return a.shape == b.shape and a.tobytes() == b.tobytes()


class Fixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = TempDir()

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()


class RoundTrip(Fixture):
    """Set.xfx, photon and alphas equal evolvepdfphotonm and alphaspdfm."""

    def test_every_family(self):
        c = CInterface()
        keys = families()
        self.assertIn("mstw", keys)
        for family in keys:
            with self.subTest(family=family):
                path = mkset(self.dir.path, family, members=2)
                c.load(1, path)
                with kelvor.Set(path) as s:
                    self.assertEqual(s.family, family)
                    self.assertEqual(s.members - 1, c.nmem(1))
                    x0, x1 = s.x_range
                    q0, q1 = s.q2_range
                    x = np.geomspace(max(x0, 1e-5), min(x1, 0.8), 7)
                    Q = np.sqrt(np.geomspace(q0 * 1.5, min(q1, 1e8) / 1.5, 5))
                    for member in range(s.members):
                        f = s.xfx(x[:, None], Q[None, :], member=member)
                        a = s.alphas(Q, member=member)
                        p = s.photon(x[:, None], Q[None, :], member=member) \
                            if s.has_photon else None
                        c.select(1, member)
                        for i, xi in enumerate(x):
                            for j, Qj in enumerate(Q):
                                single, photon = c.evolve(1, xi, Qj)
                                self.assertTrue(same_bits(f[i, j], single),
                                                f"member {member} at x={xi}, Q={Qj}: "
                                                f"{f[i, j]} != {single}")
                                if p is not None:
                                    self.assertTrue(same_bits(p[i, j], photon))
                        self.assertTrue(same_bits(a, [c.alphas(1, q) for q in Q]))

    def test_slots_of_the_same_file_change_nothing_of_a_set(self):
        # the C interface loads and selects in a slot between two module calls
        c = CInterface()
        path = mkset(self.dir.path, "mstw", members=2)
        with kelvor.Set(path) as s:
            first = s.xfx(0.01, 10.0, member=1)
            c.load(1, path)
            c.select(1, 2)
            c.load(2, mkset(self.dir.path, "h1", members=0))
            self.assertTrue(same_bits(s.xfx(0.01, 10.0, member=1), first))
            self.assertFalse(same_bits(s.xfx(0.01, 10.0, member=2), first))


class Shapes(Fixture):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.set = kelvor.Set(mkset(cls.dir.path, "mstw", members=1))

    @classmethod
    def tearDownClass(cls):
        cls.set.close()
        super().tearDownClass()

    def test_broadcast_shapes_and_values(self):
        x3 = np.array([1e-4, 0.01, 0.3])
        cases = [
            ("scalars", 0.1, 10.0, (13,)),
            ("0-d arrays", np.array(0.1), np.array(10.0), (13,)),
            ("x array", x3, 10.0, (3, 13)),
            ("Q list", 0.1, [2.0, 50.0], (2, 13)),
            ("outer", x3[:, None], np.array([2.0, 10.0, 50.0, 300.0]), (3, 4, 13)),
            ("same shape", np.full((2, 3), 0.2), np.full((2, 3), 7.0), (2, 3, 13)),
            ("empty", np.array([]), 10.0, (0, 13)),
            ("strided", np.geomspace(1e-5, 0.5, 10)[::3], 10.0, (4, 13)),
            ("integers", 1, np.array([2, 3]), (2, 13)),
        ]
        for what, x, Q, shape in cases:
            with self.subTest(what):
                f = self.set.xfx(x, Q)
                self.assertEqual(f.shape, shape)
                self.assertEqual(f.dtype, np.float64)
                bx, bQ = np.broadcast_arrays(np.asarray(x, float), np.asarray(Q, float))
                for index in np.ndindex(bx.shape):
                    self.assertTrue(same_bits(f[index], self.set.xfx(float(bx[index]),
                                                                     float(bQ[index]))))
                self.assertEqual(self.set.photon(x, Q).shape, shape[:-1])

    def test_alphas_keeps_the_shape_of_Q(self):
        self.assertIsInstance(self.set.alphas(10.0), float)
        self.assertEqual(self.set.alphas([[2.0, 3.0]]).shape, (1, 2))
        self.assertEqual(self.set.alphas(np.array([])).shape, (0,))

    def test_shapes_that_do_not_broadcast(self):
        with self.assertRaises(ValueError):
            self.set.xfx([0.1, 0.2], [10.0, 20.0, 30.0])

    def test_members_axis_first(self):
        f = self.set.xfx_members([0.01, 0.1], 10.0)
        self.assertEqual(f.shape, (2, 2, 13))
        self.assertTrue(same_bits(f[1], self.set.xfx([0.01, 0.1], 10.0, member=1)))
        f, p = self.set.xfx_members(0.1, [5.0, 10.0, 20.0], [1], photon=True)
        self.assertEqual((f.shape, p.shape), ((1, 3, 13), (1, 3)))


class Errors(Fixture):
    """Each fault raises kelvor.Error with the library's message; the open set
    keeps its values and the next load works."""

    def test_faults_raise_the_library_message(self):
        good = mkset(self.dir.path, "mstw", members=2)
        bad_header = self.dir.write("bad.set", "KELVOR-SET 1\nname: B\nbackend: mstw\nq2fit: x\n"
                                               "section\n")
        missing = self.dir.file("nowhere.set")
        with kelvor.Set(good) as s:
            before = s.xfx([1e-3, 0.1], 10.0, member=1)
            cases = [
                ("missing file", lambda: kelvor.Set(missing),
                 f"kelvor: cannot open set file {missing}"),
                ("bad header", lambda: kelvor.Set(bad_header),
                 f"kelvor: {bad_header}:4: 'q2fit' expects a number, found 'x'"),
                ("member above", lambda: s.xfx(0.1, 10.0, member=3),
                 "member 3 is outside 0..2 of set mstw"),
                ("negative member", lambda: s.alphas(10.0, member=-1),
                 "member -1 is outside 0..2 of set mstw"),
                ("stop at a point", lambda: s.xfx([0.1, 2.0], 10.0),
                 "Error in MSTWevolve: x,qsq ="),
            ]
            for what, call, message in cases:
                with self.subTest(what):
                    with self.assertRaises(kelvor.Error) as caught:
                        call()
                    self.assertIn(message, str(caught.exception))
                    self.assertEqual(caught.exception.status, 1)
                    self.assertTrue(same_bits(s.xfx([1e-3, 0.1], 10.0, member=1), before))
                    with kelvor.Set(good) as again:
                        self.assertTrue(same_bits(again.xfx([1e-3, 0.1], 10.0, member=1),
                                                  before))


    def test_the_photon_of_a_family_without_one(self):
        with kelvor.Set(mkset(self.dir.path, "h1", members=0)) as s:
            self.assertFalse(s.has_photon)
            with self.assertRaisesRegex(kelvor.Error, "h1 family has no photon"):
                s.photon(0.1, 10.0)


class Objects(Fixture):
    def test_many_open_at_once_copies_and_pickles(self):
        paths = [mkset(self.dir.path, family, f"many-{family}.set", members=2)
                 for family in ("mstw", "h1", "cteq6", "nnpdf20")]
        sets = [kelvor.Set(p) for p in paths * 3]  # twelve, each file three times
        first = [s.xfx([1e-3, 0.1], 10.0, member=2) for s in sets]
        for s, f in zip(sets, first):
            self.assertTrue(same_bits(s.xfx([1e-3, 0.1], 10.0, member=2), f))
            for other in (copy.copy(s), copy.deepcopy(s), pickle.loads(pickle.dumps(s))):
                self.assertEqual((other.name, other.path, other.members),
                                 (s.name, s.path, s.members))
                self.assertTrue(same_bits(other.xfx([1e-3, 0.1], 10.0, member=2), f))
        # closing lets go of that object's reference only
        kept = copy.copy(sets[0])
        sets[0].close()
        with self.assertRaisesRegex(kelvor.Error, "closed"):
            sets[0].xfx(0.1, 10.0)
        self.assertTrue(same_bits(kept.xfx([1e-3, 0.1], 10.0, member=2), first[0]))
        self.assertIn("closed", repr(sets[0]))
        for s in sets:
            s.close()

    def test_threads_answer_as_one(self):
        s = kelvor.Set(mkset(self.dir.path, "cteq6", "threads.set", members=3))
        x = np.geomspace(1e-5, 0.8, 400)
        expected = [s.xfx(x, 20.0, member=m) for m in range(4)]
        results, errors = {}, []

        def run(t):
            try:
                for k in range(5):
                    m = (t + k) % 4
                    results[(t, k)] = (m, s.xfx(x, 20.0, member=m))
            except Exception as e:  # noqa: BLE001 - reported below
                errors.append(e)

        threads = [threading.Thread(target=run, args=(t,)) for t in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(errors, [])
        for m, f in results.values():
            self.assertTrue(same_bits(f, expected[m]))

    def test_header_values(self):
        path = mkset(self.dir.path, "mstw", members=4, name="Hdr")
        with kelvor.Set(path) as s:
            self.assertEqual(s.name, "Hdr")
            self.assertEqual(s.path, path)
            self.assertEqual(s.members, 5)
            self.assertEqual((s.errors, s.errors_cl), ("hessian", 68.0))
            self.assertIn("Synthetic MSTW", s.description)
            self.assertEqual(s.x_range, (1e-6, 1.0))
            self.assertTrue(s.has_photon)


class Index(unittest.TestCase):
    def setUp(self):
        self.dir = TempDir()
        self.saved = os.environ.get("KELVOR_PDFSETS_PATH")
        os.environ["KELVOR_PDFSETS_PATH"] = self.dir.path

    def tearDown(self):
        if self.saved is None:
            del os.environ["KELVOR_PDFSETS_PATH"]
        else:
            os.environ["KELVOR_PDFSETS_PATH"] = self.saved
        self.dir.cleanup()

    def test_entries(self):
        self.assertEqual(kelvor.sets(), [])
        self.dir.write("pdfsets.index", "# numbered sets\n10100-10140 a.QXgrid\n\n"
                                        "  20200 sub/b c.QXgrid   # one member\n"
                                        "30000 /abs/d.QXgrid\n")
        self.assertEqual(kelvor.sets(), [(10100, 10140, "a.QXgrid", self.dir.file("a.QXgrid")),
                                         (20200, 20200, "sub/b c.QXgrid",
                                          self.dir.file("sub/b c.QXgrid")),
                                         (30000, 30000, "/abs/d.QXgrid", "/abs/d.QXgrid")])
        self.assertEqual(kelvor.index_path(), self.dir.file("pdfsets.index"))

    def test_a_malformed_entry_names_its_line(self):
        cases = [("1-x a", "expected 'FIRST\\[-LAST\\] FILE', found '1-x a'"),
                 ("-3 a", "expected"), ("+3 a", "expected"), ("1234567890 a", "expected"),
                 ("7", "expected"), ("5-3 a", "the range 5-3 runs backwards"),
                 ("10 b\n3-10 c", "its numbers overlap those of line 3")]
        for text, message in cases:
            with self.subTest(text):
                self.dir.write("pdfsets.index", "# c\n1-2 a\n" + text + "\n")
                line = 3 + text.count("\n")
                with self.assertRaisesRegex(kelvor.Error, rf"pdfsets\.index:{line}: {message}"):
                    kelvor.sets()

    def test_set_files_in_the_directory(self):
        mkset(self.dir.path, "h1", "one.set", members=0)
        os.makedirs(self.dir.file("sub"))
        mkset(self.dir.file("sub"), "h1", "two.set", members=0)
        self.dir.write("notes.txt", "not a set\n")
        self.dir.write("pdfsets.index", "1 one.set\n")
        self.assertEqual(kelvor.set_files(), ["one.set", os.path.join("sub", "two.set")])


class Output(Fixture):
    """What the library prints during a call that succeeds comes as
    kelvor.LibraryWarning, each distinct line once, and nothing is lost when
    threads make calls at once."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # a family of the build that warns at a point outside its grid and goes on
        cls.printing = None
        for family in families():
            path = mkset(cls.dir.path, family, members=0)
            with kelvor.Set(path) as s, warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                Q = np.sqrt(s.q2_range[1]) * 10
                try:
                    s.xfx(0.1, Q)
                except kelvor.Error:
                    continue
            if caught:
                cls.printing, cls.Q = path, Q
                break

    def setUp(self):
        if self.printing is None:
            self.skipTest("no family of this build prints on a successful call")

    def test_lines_become_warnings_counted_once(self):
        with kelvor.Set(self.printing) as s:
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                once = s.xfx(0.1, self.Q)
            lines = [str(c.message) for c in caught]
            self.assertTrue(lines)
            self.assertTrue(all(c.category is kelvor.LibraryWarning for c in caught))
            self.assertTrue(issubclass(kelvor.LibraryWarning, UserWarning))
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                five = s.xfx(np.full(5, 0.1), self.Q)
            self.assertEqual([str(c.message) for c in caught],
                             [f"{line} (printed 5 times in this call)" for line in lines])
            self.assertTrue(same_bits(five[3], once))
            # users filter them as any warning
            with warnings.catch_warnings():
                warnings.simplefilter("error", kelvor.LibraryWarning)
                with self.assertRaises(kelvor.LibraryWarning):
                    s.xfx(0.1, self.Q)
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("ignore", kelvor.LibraryWarning)
                self.assertTrue(same_bits(s.xfx(0.1, self.Q), once))
            self.assertEqual(caught, [])

    def test_calls_from_many_threads(self):
        # each thread's calls print; the values are those of one thread, and
        # the output still reaches Python afterwards
        with kelvor.Set(self.printing) as s:
            x = np.geomspace(1e-3, 0.5, 40)
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                expected = s.xfx(x, self.Q)
                results = []

                def work():
                    for _ in range(20):
                        results.append(s.xfx(x, self.Q))

                threads = [threading.Thread(target=work) for _ in range(4)]
                for t in threads:
                    t.start()
                for t in threads:
                    t.join()
            self.assertEqual(len(results), 80)
            self.assertTrue(all(same_bits(r, expected) for r in results))
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                s.xfx(0.1, self.Q)
            self.assertTrue(caught)


if __name__ == "__main__":
    unittest.main()
