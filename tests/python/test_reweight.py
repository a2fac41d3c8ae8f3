"""kelvor.reweight: the weights against the products of xfx_members (bit for
bit), the reference set, the events whose denominator is zero, the faults,
and the same call on Dask arrays on a two-process distributed.LocalCluster."""

import importlib
import unittest
import warnings

import numpy as np

import kelvor
from support import TempDir, mkset, run_kelvor

try:
    import dask.array as da
    import distributed
except ImportError:
    da = None

# particle code -> position on the last axis of xfx (None: the photon)
POSITION = {21: 6, 0: 6, 22: None, **{c: c + 6 for c in range(-6, 7) if c}}


def events(n, seed, codes):
    rng = np.random.default_rng(seed)
    x1 = np.exp(rng.uniform(np.log(1e-4), np.log(0.8), n))
    x2 = np.exp(rng.uniform(np.log(1e-4), np.log(0.8), n))
    Q = np.exp(rng.uniform(np.log(5.0), np.log(500.0), n))
    id1, id2 = rng.choice(codes, n), rng.choice(codes, n)
    return x1, x2, Q, id1, id2


def densities(s, x, Q, ids, members):
    """x*f of the members at the events' points for their codes: (members, n)."""
    f, p = s.xfx_members(x, Q, members, photon=s.has_photon) if s.has_photon else \
        (s.xfx_members(x, Q, members), None)
    out = np.empty((len(members), len(x)))
    for i, code in enumerate(ids):
        out[:, i] = p[:, i] if POSITION[code] is None else f[:, i, POSITION[code]]
    return out


def opened_sets():
    """How often this process opened each set file for its chunks."""
    return dict(importlib.import_module("kelvor.reweight").opened_here)


def same_bits(a, b):
    return a.shape == b.shape and a.tobytes() == b.tobytes()


class Fixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = TempDir()
        cls.path = mkset(cls.dir.path, "mstw", "a.set", members=6, name="A")
        cls.other = mkset(cls.dir.path, "mstw", "b.set", members=2, name="B",
                          model_gluon_power=0.14)
        cls.h1 = mkset(cls.dir.path, "h1", "h.set", members=2, name="H")

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()


class Weights(Fixture):
    codes = [21, 0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 22]

    def expected(self, s, reference, x1, x2, Q, id1, id2):
        members = range(s.members)
        numerator = densities(s, x1, Q, id1, members) * densities(s, x2, Q, id2, members)
        r = reference or s
        denominator = densities(r, x1, Q, id1, [0])[0] * densities(r, x2, Q, id2, [0])[0]
        with np.errstate(divide="ignore", invalid="ignore"):
            return (numerator / denominator).T

    def test_weights_of_every_member(self):
        with kelvor.Set(self.path) as s, kelvor.Set(self.other) as b:
            x1, x2, Q, id1, id2 = events(300, 1, self.codes)
            for what, reference in (("own member 0", None), ("reference set", b)):
                with self.subTest(what):
                    w = kelvor.reweight(s, x1, x2, Q, id1, id2, reference=reference)
                    self.assertEqual(w.shape, (300, 7))
                    self.assertTrue(same_bits(w, self.expected(s, reference, x1, x2, Q, id1, id2)))
                    if reference is None:
                        self.assertTrue(np.all(w[:, 0] == 1.0))
                    else:
                        # the sets differ: member 0 over the other set's is not 1
                        self.assertGreater(np.max(np.abs(w[:, 0] - 1.0)), 1e-3)
            # the weights of an event do not depend on the other events
            self.assertTrue(same_bits(kelvor.reweight(s, x1[7:9], x2[7:9], Q[7:9], id1[7:9],
                                                      id2[7:9]),
                                      kelvor.reweight(s, x1, x2, Q, id1, id2)[7:9]))
            empty = np.array([])
            self.assertEqual(kelvor.reweight(s, empty, empty, empty, empty.astype(int),
                                             empty.astype(int)).shape, (0, 7))

    def test_events_with_a_zero_denominator(self):
        with kelvor.Set(self.path) as s:
            # the top quark below its threshold, and charm below its own
            x1, x2 = np.array([0.1, 0.1, 0.2]), np.array([0.1, 0.3, 0.2])
            Q, id1, id2 = np.array([100.0, 100.0, 1.1]), np.array([6, 21, 4]), np.array([21, 2, 2])
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                w = kelvor.reweight(s, x1, x2, Q, id1, id2)
            self.assertTrue(np.all(np.isnan(w[[0, 2]])))
            self.assertTrue(np.all(np.isfinite(w[1])))
            zero = [c for c in caught if issubclass(c.category, kelvor.ZeroReferenceWarning)]
            self.assertEqual(len(zero), 1)
            self.assertIn("2 of 3 events", str(zero[0].message))

    def test_faults(self):
        with kelvor.Set(self.path) as s, kelvor.Set(self.h1) as h:
            x = np.array([0.1, 0.2])
            cases = [
                ("unknown code", (s, x, x, x * 100, [21, 7], [1, 1]), ValueError,
                 "event 1: parton code 7"),
                ("photon of a family without one", (h, x, x, x * 100, [21, 22], [1, 1]),
                 ValueError, "event 1: parton code 22, but the family has no photon"),
                ("photon of a reference without one", (s, x, x, x * 100, [22, 1], [1, 1]),
                 ValueError, "event 0: parton code 22"),
                ("codes that are not whole", (s, x, x, x * 100, [21.5, 1], [1, 1]), ValueError,
                 "whole numbers"),
                ("lengths", (s, x, x[:1], x * 100, [21, 1], [1, 1]), ValueError, "one length"),
                ("two-dimensional", (s, x[None], x[None], x[None], [[1, 1]], [[1, 1]]),
                 ValueError, "one-dimensional"),
                ("not a set", ("a.set", x, x, x, [1, 1], [1, 1]), TypeError, "kelvor.Set"),
            ]
            for what, args, error, message in cases:
                with self.subTest(what):
                    reference = h if what == "photon of a reference without one" else None
                    with self.assertRaisesRegex(error, message):
                        kelvor.reweight(*args, reference=reference)


class Command(Fixture):
    """kelvor reweight EVENTS.npz SET [--reference SET2] -o WEIGHTS.npz"""

    def test_weights_file(self):
        x1, x2, Q, id1, id2 = events(120, 4, [21, 2, -2, 6])
        path = self.dir.file("events.npz")
        np.savez(path, x1=x1, x2=x2, Q=Q, id1=id1, id2=id2)
        out = self.dir.file("weights.npz")
        for options in ([], ["--reference", self.other]):
            with self.subTest(options=options):
                r = run_kelvor("reweight", path, self.path, *options, "-o", out)
                self.assertEqual(r.returncode, 0, r.stderr)
                with kelvor.Set(self.path) as s, kelvor.Set(self.other) as b:
                    with warnings.catch_warnings():
                        warnings.simplefilter("ignore", kelvor.ZeroReferenceWarning)
                        expected = kelvor.reweight(s, x1, x2, Q, id1, id2,
                                                   reference=b if options else None)
                with np.load(out) as f:
                    self.assertTrue(same_bits(f["weights"], expected))
                    self.assertEqual(list(f["members"]), list(range(7)))
                    zero = int(np.isnan(expected[:, 0]).sum())
                    self.assertGreater(zero, 0)  # the top quark below its threshold
                    self.assertEqual(int(f["zero_reference"]), zero)
                self.assertIn(f"{zero} of 120 events have f_0(x1) f_0(x2) = 0", r.stderr)

    def test_faults(self):
        lacking = self.dir.file("lacking.npz")
        np.savez(lacking, x1=[0.1], x2=[0.1], Q=[10.0])
        bad = self.dir.file("bad.npz")
        np.savez(bad, x1=[0.1], x2=[0.1], Q=[10.0], id1=[7], id2=[1])
        cases = [(lacking, "lacks the arrays id1 id2"),
                 (self.dir.file("nowhere.npz"), "cannot read"),
                 (bad, "event 0: parton code 7")]
        for path, message in cases:
            with self.subTest(message):
                r = run_kelvor("reweight", path, self.path, "-o", self.dir.file("w.npz"))
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr)


@unittest.skipIf(da is None, "no dask and distributed for this interpreter")
class OnACluster(Fixture):
    """Dask arrays on two worker processes give the numpy result bit for bit;
    each worker opens each set once."""

    def test_two_worker_processes(self):
        x1, x2, Q, id1, id2 = events(4000, 2, [21, 1, 2, -2, 3, 4, 22])
        with kelvor.Set(self.path) as s, kelvor.Set(self.other) as b:
            expected = kelvor.reweight(s, x1, x2, Q, id1, id2)
            expected_b = kelvor.reweight(s, x1, x2, Q, id1, id2, reference=b)
            chunked = [da.from_array(a, chunks=700) for a in (x1, x2, Q, id1, id2)]
            w = kelvor.reweight(s, *chunked)
            wb = kelvor.reweight(s, *chunked, reference=b)
            self.assertIsInstance(w, da.Array)
            self.assertEqual(w.chunks, (chunked[0].chunks[0], (s.members,)))
            with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                          dashboard_address=None) as cluster, \
                    distributed.Client(cluster) as client:
                got, got_b = client.compute([w, wb], sync=True)
                opened = client.run(opened_sets)
            self.assertTrue(same_bits(got, expected))
            self.assertTrue(same_bits(got_b, expected_b))
            self.assertEqual(len(opened), 2)
            self.assertEqual(set().union(*opened.values()), {self.path, self.other})
            for worker, counts in opened.items():
                self.assertTrue(all(n == 1 for n in counts.values()), (worker, counts))

    def test_threads_of_this_process_use_the_open_sets(self):
        # the default scheduler runs chunks in this process: they use the
        # caller's open sets and open no other
        x1, x2, Q, id1, id2 = events(500, 3, [21, 2])
        with kelvor.Set(self.path) as s, kelvor.Set(self.other) as b, kelvor.Set(self.h1):
            chunked = [da.from_array(a, chunks=100) for a in (x1, x2, Q, id1, id2)]
            got = kelvor.reweight(s, *chunked, reference=b).compute(scheduler="threads")
            self.assertTrue(same_bits(got, kelvor.reweight(s, x1, x2, Q, id1, id2, reference=b)))


if __name__ == "__main__":
    unittest.main()
