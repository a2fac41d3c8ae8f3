"""Parton luminosities: the channels' sums of pairs, the rapidity quadrature
converged to 1e-4 relative against a much finer rule on grids of several
families, and the integral cut to the set's x range."""

import itertools
import unittest

import numpy as np

import kelvor
from kelvor import lumi
from support import TempDir, families, mkset


class Channels(unittest.TestCase):
    def test_sums_of_pairs(self):
        rng = np.random.default_rng(5)
        f1, f2 = rng.uniform(0.1, 2.0, (2, 4, 13))
        quarks, antiquarks = range(7, 12), range(1, 6)   # d..b, bbar..dbar
        expected = {
            "gg": f1[:, 6] * f2[:, 6],
            "qg": sum((f1[:, q] + f1[:, 12 - q]) * f2[:, 6] + f1[:, 6] * (f2[:, q] + f2[:, 12 - q])
                      for q in quarks),
            "qqbar": sum(f1[:, q] * f2[:, 12 - q] + f1[:, 12 - q] * f2[:, q] for q in quarks),
            "qq": sum(f1[:, a] * f2[:, b] + f1[:, 12 - a] * f2[:, 12 - b]
                      for a, b in itertools.product(quarks, quarks)),
        }
        self.assertEqual(set(antiquarks), {12 - q for q in quarks})
        for channel, value in expected.items():
            with self.subTest(channel):
                self.assertTrue(np.allclose(lumi.channel_product(channel, f1, f2), value,
                                            rtol=1e-14, atol=0))
        with self.assertRaisesRegex(ValueError, "unknown channel"):
            lumi.channel_product("gq", f1, f2)


class Quadrature(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = TempDir()

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_converged_against_a_fine_rule(self):
        masses = np.geomspace(20.0, 4000.0, 12)
        built = [f for f in ("mstw", "cteq6", "nnpdf20", "gjr08", "h1") if f in families()]
        for family in built:
            with self.subTest(family=family), kelvor.Set(mkset(self.dir.path, family,
                                                                members=2)) as s:
                top = min(4000.0, np.sqrt(s.q2_range[1]))
                M = masses[masses <= top]
                chosen = lumi.luminosities(s, M, 13000.0, members=[0, 1])
                fine = lumi.luminosities(s, M, 13000.0, members=[0, 1], panels=lumi.MAX_PANELS)
                for channel in lumi.CHANNELS:
                    ratio = chosen[channel] / fine[channel]
                    inside = np.isfinite(ratio)
                    self.assertTrue(inside[:, -1].all(), channel)
                    self.assertLess(np.max(np.abs(ratio[inside] - 1.0)), 1e-4, channel)

    def test_a_closed_form(self):
        # x g = 1 - x at every scale: L_gg = (1/s) int dy (1 - x1)(1 - x2) / tau, with
        # (1 - x1)(1 - x2) = 1 + tau - 2 sqrt(tau) cosh y
        class Flat:
            name, members, x_range = "flat", 1, (1e-9, 1.0)

            @staticmethod
            def xfx_members(x, Q, members):
                f = np.zeros((len(members),) + np.shape(x) + (13,))
                f[..., 6] = 1.0 - x
                return f

        sqrt_s, M = 1000.0, np.array([10.0, 100.0, 500.0])
        tau = (M / sqrt_s) ** 2
        Y = np.log(1.0 / np.sqrt(tau))
        exact = 2 * ((1 + tau) * Y - 2 * np.sqrt(tau) * np.sinh(Y)) / tau / sqrt_s ** 2
        got = lumi.luminosities(Flat, M, sqrt_s, ["gg"])["gg"][0]
        self.assertTrue(np.allclose(got, exact, rtol=1e-10, atol=0))

    def test_cut_to_the_x_range(self):
        with kelvor.Set(mkset(self.dir.path, "mstw", "cut.set", members=0)) as s:
            # sqrt(tau) below xmin: nothing of the rapidity range is left
            got = lumi.luminosities(s, [1e-3, 50.0], 13000.0, ["gg"])["gg"][0]
            self.assertTrue(np.isnan(got[0]))
            self.assertGreater(got[1], 0.0)


if __name__ == "__main__":
    unittest.main()
