"""The band formulas against values worked out by hand, the confidence-level
scaling against the Gaussian's known quantiles, and Set.band by the set's
error type."""

import math
import unittest

import numpy as np

import kelvor
from support import TempDir, mkset


class Formulas(unittest.TestCase):
    # member 0, then the error members
    hessian = [1.0, 1.2, 0.9, 0.95, 0.97, 1.1, 1.3]

    def check(self, b, central, minus, plus):
        self.assertAlmostEqual(float(b.central), central, places=14)
        self.assertAlmostEqual(float(b.minus), minus, places=14)
        self.assertAlmostEqual(float(b.plus), plus, places=14)

    def test_cases(self):
        cases = [
            # pairs (1.2, 0.9), (0.95, 0.97), (1.1, 1.3) about 1: up 0.2, 0, 0.3; down 0.1, 0.05, 0
            ("asymmetric hessian", self.hessian, "hessian", {},
             1.0, math.sqrt(0.1**2 + 0.05**2), math.sqrt(0.2**2 + 0.3**2)),
            # half the distance within each pair: 0.3, 0.02, 0.2
            ("symmetric hessian", self.hessian, "hessian", {"symmetric": True},
             1.0, 0.5 * math.sqrt(0.3**2 + 0.02**2 + 0.2**2),
             0.5 * math.sqrt(0.3**2 + 0.02**2 + 0.2**2)),
            ("hessian pair on one side", [2.0, 2.5, 2.1], "hessian", {}, 2.0, 0.0, 0.5),
            ("symmhessian", [1.0, 1.1, 0.8, 1.05], "symmhessian", {},
             1.0, math.sqrt(0.01 + 0.04 + 0.0025), math.sqrt(0.01 + 0.04 + 0.0025)),
            # replicas 1, 2, 3, 4: mean 2.5, sample deviation sqrt(5/3); member 0 is not one
            ("replicas", [100.0, 1.0, 2.0, 3.0, 4.0], "replicas", {},
             2.5, math.sqrt(5.0 / 3.0), math.sqrt(5.0 / 3.0)),
            ("none", [3.0, 9.0], "none", {}, 3.0, 0.0, 0.0),
            ("scaled", [1.0, 1.1, 0.8, 1.05], "symmhessian", {"scale": 2.0},
             1.0, 2 * math.sqrt(0.0525), 2 * math.sqrt(0.0525)),
        ]
        for what, values, errors, options, central, minus, plus in cases:
            with self.subTest(what):
                self.check(kelvor.band(values, errors, **options), central, minus, plus)

    def test_other_axes_are_kept(self):
        values = np.arange(5 * 2 * 3, dtype=float).reshape(5, 2, 3) ** 1.5
        b = kelvor.band(values, "replicas")
        self.assertEqual(b.central.shape, (2, 3))
        self.assertAlmostEqual(b.plus[1, 2], np.std(values[1:, 1, 2], ddof=1), places=12)
        self.assertTrue(np.array_equal(b.lower, b.central - b.minus))
        self.assertTrue(np.array_equal(b.upper, b.central + b.plus))

    def test_sets_that_give_no_band(self):
        cases = [
            ("odd hessian", [1.0, 1.1, 0.9, 1.2], "hessian", "in pairs"),
            ("one replica", [1.0, 1.1], "replicas", "two replicas"),
            ("unknown type", [1.0, 1.1], "bootstrap", "unknown error type"),
            ("no members", np.zeros((0, 3)), "none", "member 0"),
        ]
        for what, values, errors, message in cases:
            with self.subTest(what):
                with self.assertRaisesRegex(kelvor.Error, message):
                    kelvor.band(values, errors)

    def test_confidence_level_scaling(self):
        one_sigma, two_sigma = 100 * math.erf(1 / math.sqrt(2)), 100 * math.erf(2 / math.sqrt(2))
        self.assertAlmostEqual(kelvor.cl_scale(one_sigma, two_sigma), 2.0, places=9)
        self.assertAlmostEqual(kelvor.cl_scale(90, 90), 1.0, places=14)
        # the 90% band is 1.6449 standard deviations wide
        self.assertAlmostEqual(kelvor.cl_scale(90, one_sigma), 1 / 1.6448536269514722, places=9)
        # 68 is the one-sigma convention, not the 68.00% quantile (0.9945)
        self.assertAlmostEqual(kelvor.cl_scale(90, 68), 1 / 1.6448536269514722, places=12)
        self.assertAlmostEqual(kelvor.cl_scale(68, 95), 1.959963984540054, places=12)
        self.assertAlmostEqual(kelvor.cl_scale(68, one_sigma), 1.0, places=12)
        for bad in (0, 100, -5):
            with self.assertRaisesRegex(kelvor.Error, "between 0 and 100"):
                kelvor.cl_scale(68, bad)


class SetBands(unittest.TestCase):
    """Set.band takes the error type and confidence level of the set's header."""

    @classmethod
    def setUpClass(cls):
        cls.dir = TempDir()

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_by_the_header(self):
        x, Q = [1e-3, 0.1], 10.0
        for family, members, errors in (("mstw", 4, "hessian"), ("mstw", 3, "symmhessian"),
                                        ("h1", 2, "symmhessian")):
            with self.subTest(family=family, members=members):
                with kelvor.Set(mkset(self.dir.path, family, f"{family}{members}.set",
                                      members=members)) as s:
                    self.assertEqual(s.errors, errors)
                    f = [s.xfx(x, Q, member=m) for m in range(s.members)]
                    b = s.band(x, Q)
                    if errors == "hessian":
                        up = np.maximum(np.maximum(f[1] - f[0], f[2] - f[0]), 0) ** 2 + \
                            np.maximum(np.maximum(f[3] - f[0], f[4] - f[0]), 0) ** 2
                        expected = np.sqrt(up)
                    else:
                        expected = np.sqrt(sum((f[k] - f[0]) ** 2 for k in range(1, s.members)))
                    self.assertTrue(np.allclose(b.plus, expected, rtol=1e-14, atol=0))
                    self.assertTrue(np.array_equal(b.central, f[0]))
                    scaled = s.band(x, Q, cl=90)
                    self.assertTrue(np.allclose(scaled.plus, b.plus * kelvor.cl_scale(68, 90),
                                                rtol=1e-14, atol=0))

    def test_replica_sets(self):
        replica_families = []
        for family in ("nnpdf20", "nnpdf10"):
            try:
                path = mkset(self.dir.path, family, members=5)
            except Exception:
                continue
            replica_families.append(path)
        if not replica_families:
            self.skipTest("no replica family in this build")
        for path in replica_families:
            with kelvor.Set(path) as s:
                self.assertEqual(s.errors, "replicas")
                f = np.array([s.xfx(0.05, 20.0, member=m) for m in range(s.members)])
                b = s.band(0.05, 20.0)
                self.assertTrue(np.allclose(b.central, f[1:].mean(axis=0), rtol=1e-14, atol=0))
                self.assertTrue(np.allclose(b.plus, f[1:].std(axis=0, ddof=1), rtol=1e-13,
                                            atol=1e-300))


if __name__ == "__main__":
    unittest.main()
