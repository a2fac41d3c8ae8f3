// heragridevolve through the public interface: stored values at the nodes,
// the 5 x 5 window inside, at both ends and outside, the eight flavours at
// once bit for bit as eight one-flavour evaluations, the "HERAGRID10"
// valence-plus-sea assembly, and inputs outside any range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "frame/stop.hpp"
#include "kelvor/heragrid.h"
#include "kelvor/kelvor.h"
#include "tests/fits/heragrid/heragrid_sets.hpp"
#include "tools/model.hpp"

namespace kelvor::heratest {
namespace {

// A model set with members 0..1 under a plain name, written once for the
// suite. Held by pointer: a death test's child must not remove the directory.
class HeraModelSet : public testing::SetSuite<HeraModelSet, HeraTable> {
public:
    static std::string write(const testing::TempDir& dir) { return write_model_set(dir, "model.set", 1); }
    static HeraTable parse(const std::string& path) { return parse_heragrid_file(path); }

protected:
    // The thirteen entries from the table at one node, u and d as stored.
    static Densities stored(int m, int ix, int iq) {
        auto v = [&](int k) { return reference->value(m, k, ix, iq); };
        return {0.0,  v(7), v(6), v(5), v(3), v(4), v(0),
                v(2), v(1), v(5), v(6), v(7), 0.0};
    }
};

TEST_F(HeraModelSet, ReturnsTheStoredValuesAtTheNodes) {
    int tested = 0;
    for (int m : {0, 1}) {
        select(1, m);
        for (int ix : {0, 1, 2, 40, 80, 81, 120, 158, 159, 160}) {
            for (int iq = 0; iq < 161; iq += 8) {
                const double Q = root_of(q2_nodes()[static_cast<std::size_t>(iq)]);
                if (std::isnan(Q)) continue;  // no double squares to this node
                ++tested;
                EXPECT_EQ(xf(1, x_nodes()[static_cast<std::size_t>(ix)], Q), stored(m, ix, iq))
                    << "member " << m << " x node " << ix + 1 << " Q^2 node " << iq + 1;
            }
        }
    }
    EXPECT_GT(tested, 100);
}

// The window of a value: nodes j - 2 .. j + 2 for a point between nodes j and
// j + 1, the first or last five near and beyond either end.
TEST_F(HeraModelSet, InterpolatesOverTheFiveByFiveWindowAroundThePoint) {
    const auto& xg = x_nodes();
    const auto& qg = q2_nodes();
    auto between = [](const std::vector<double>& nodes, int j) {  // between j and j + 1 (from 1)
        return std::sqrt(nodes[static_cast<std::size_t>(j - 1)] * nodes[static_cast<std::size_t>(j)]);
    };
    struct Case {
        const char* what;
        double x, q2;
        int sx, sq;  // the window's first node, from 1
    } cases[] = {
        {"inside", between(xg, 50), between(qg, 70), 48, 68},
        {"inside, second half of x", between(xg, 100), between(qg, 20), 98, 18},
        {"x between nodes 1 and 2", between(xg, 1), between(qg, 70), 1, 68},
        {"x between nodes 2 and 3", between(xg, 2), between(qg, 70), 1, 68},
        {"x between nodes 3 and 4", between(xg, 3), between(qg, 70), 1, 68},
        {"x between nodes 4 and 5", between(xg, 4), between(qg, 70), 2, 68},
        {"x below the first node", 1e-7, between(qg, 70), 1, 68},
        {"x between nodes 159 and 160", between(xg, 159), between(qg, 70), 157, 68},
        {"x between nodes 160 and 161", between(xg, 160), between(qg, 70), 157, 68},
        {"x above the last node", 0.99, between(qg, 70), 157, 68},
        {"Q2 below the first node", between(xg, 50), 0.5, 48, 1},
        {"Q2 between nodes 1 and 2", between(xg, 50), between(qg, 1), 48, 1},
        {"Q2 above the last node", between(xg, 50), 3e8, 48, 157},
        {"both beyond their ends", 0.995, 2.5e8, 157, 157},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double Q = std::sqrt(c.q2);
        const double q2 = Q * Q;
        for (int m : {0, 1}) {
            select(1, m);
            const Densities f = xf(1, c.x, Q);
            const int flavour_of[8] = {0, 2, 1, -2, -1, 3, 4, 5};
            for (int k = 0; k < 8; ++k) {
                const double want = lagrange_window(*reference, m, k, c.sx - 1, c.sq - 1, c.x, q2);
                const double tolerance = 1e-9 * (std::fabs(want) + 1e-6);
                EXPECT_NEAR(at(f, flavour_of[k]), want, tolerance)
                    << "member " << m << " flavour index " << k;
                if (k == 0) {
                    // the neighbouring windows give other values: the check can tell
                    for (int d : {-1, 1}) {
                        const int sx = c.sx + d;
                        if (sx < 1 || sx > 157) continue;
                        const double other = lagrange_window(*reference, m, k, sx - 1, c.sq - 1, c.x, q2);
                        EXPECT_GT(std::fabs(other - want), 10 * tolerance) << "x window " << sx;
                    }
                }
            }
        }
    }
}

TEST_F(HeraModelSet, EvaluatesAllFlavoursAsEightOneFlavourEvaluations) {
    std::vector<double> grid = x_nodes();
    grid.insert(grid.end(), q2_nodes().begin(), q2_nodes().end());
    std::mt19937 rng(23);
    // inside and beyond every side of the lattice
    std::uniform_real_distribution<double> lnx(std::log(1e-8), 0.0), lnQ(std::log(0.3), std::log(3e4));
    for (int m : {0, 1}) {
        select(1, m);
        for (int n = 0; n < 400; ++n) {
            double x = std::exp(lnx(rng)), Q = std::exp(lnQ(rng)), q2 = Q * Q;
            const Densities f = xf(1, x, Q);
            double v[8];
            for (std::int32_t k = 0; k < 8; ++k) v[k] = heragrid(&x, &q2, grid.data(), &k);
            const Densities want = {0.0,  v[7], v[6], v[5], v[3], v[4], v[0],
                                    v[2], v[1], v[5], v[6], v[7], 0.0};
            ASSERT_EQ(f, want) << "member " << m << " x " << x << " Q " << Q;
        }
    }
}

// "HERAGRID10" sets hold u and d valence in tables 1 and 2; the sea is added.
TEST_F(HeraModelSet, AddsTheSeaToTheValenceOfHeragrid10Sets) {
    struct Case {
        const char* name;
        bool valence;
    } cases[] = {{"HERAGRID10", true},  {"HERAGRID10_EIG", true}, {"HERAGRID1", false},
                 {"heragrid10", false}, {"XHERAGRID10", false}};
    const Densities plain[2] = {xf(1, 0.003, 40.0), xf(1, 0.3, 2.0)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        load(2, renamed(dir, *path, "renamed.set", c.name));
        const Densities f[2] = {xf(2, 0.003, 40.0), xf(2, 0.3, 2.0)};
        for (int p = 0; p < 2; ++p) {
            const Densities& g = plain[p];
            EXPECT_EQ(at(f[p], 2), c.valence ? at(g, 2) + at(g, -2) : at(g, 2));
            EXPECT_EQ(at(f[p], 1), c.valence ? at(g, 1) + at(g, -1) : at(g, 1));
            for (int fl : {-6, -5, -4, -3, -2, -1, 0, 3, 4, 5, 6})
                EXPECT_EQ(at(f[p], fl), at(g, fl)) << "flavour " << fl;
        }
    }
}

// The writer stores valence for a "HERAGRID10" set, so the assembled quarks
// are the model's again, within the interpolation's error. (Up to x = 0.1: at
// large x the quartics in x itself follow the steep (1 - x)^b shapes less
// closely.)
TEST(HeraGridModel, AgreesWithTheModelBetweenNodes) {
    testing::TempDir dir;
    const std::string path = write_model_set(dir, "valence.set", 0, "HERAGRID10TEST");
    load(1, path);
    const tools::ReferenceModel model;
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> lnx(std::log(1e-6), std::log(0.1)),
        lnq2(std::log(1.0), std::log(1e8));
    for (int n = 0; n < 300; ++n) {
        const double x = std::exp(lnx(rng)), Q = std::sqrt(std::exp(lnq2(rng)));
        const Densities f = xf(1, x, Q);
        for (int fl : {-3, -2, -1, 0, 1, 2}) {
            const double want = model.xf(fl, x, Q * Q);
            EXPECT_NEAR(at(f, fl), want, 1e-4 * std::fabs(want)) << "flavour " << fl << " x " << x
                                                                 << " Q " << Q;
        }
    }
}

TEST_F(HeraModelSet, AssemblesTheThirteenDensities) {
    const Densities f = xf(1, 0.02, 30.0);
    EXPECT_EQ(at(f, 6), 0.0);
    EXPECT_EQ(at(f, -6), 0.0);
    for (int q : {3, 4, 5}) EXPECT_EQ(at(f, q), at(f, -q)) << "flavour " << q;
    EXPECT_GT(at(f, 5), 0.0);
}

// NaN in, NaN out; other inputs outside any range stay inside the tables
// (the sanitizers watch) and follow the arithmetic.
TEST_F(HeraModelSet, GuardsAgainstNonFiniteAndOutOfRangeInputs) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (auto [x, Q] : {std::pair{nan, 10.0}, std::pair{0.1, nan}})
        for (double v : xf(1, x, Q)) EXPECT_TRUE(std::isnan(v)) << "x " << x << " Q " << Q;
    for (auto [x, Q] : {std::pair{-0.5, 10.0}, std::pair{0.0, 10.0}, std::pair{5.0, 10.0},
                        std::pair{0.1, 0.0}, std::pair{0.1, 1e150}, std::pair{1e300, 1e150}}) {
        const Densities f = xf(1, x, Q);
        for (double v : f) EXPECT_TRUE(std::isfinite(v)) << "x " << x << " Q " << Q;
    }
    for (auto [x, Q] : {std::pair{inf, 10.0}, std::pair{0.1, inf}, std::pair{-inf, 1.0}}) {
        const Densities f = xf(1, x, Q);
        EXPECT_EQ(at(f, 6), 0.0) << "x " << x << " Q " << Q;
    }
    EXPECT_EQ(xf(1, 0.01, -10.0), xf(1, 0.01, 10.0));
}

TEST_F(HeraModelSet, HeragridGivesNaNForAFlavourOutsideZeroToSeven) {
    xf(1, 0.1, 10.0);  // slot 1 current
    std::vector<double> grid = x_nodes();
    grid.insert(grid.end(), q2_nodes().begin(), q2_nodes().end());
    double x = 0.1, q2 = 100.0;
    for (std::int32_t k : {-1, 8, 1000}) EXPECT_TRUE(std::isnan(heragrid(&x, &q2, grid.data(), &k)));
}

TEST_F(HeraModelSet, StopsOnAMemberTheSlotsSetDoesNotHold) {
    xf(1, 0.1, 10.0);  // slot 1 current
    std::int32_t slot = 1, member = 2;
    setnmem(&slot, &member);
    double x = 0.1, Q = 10.0, f[13];
    testing::CapturedOutput out;
    testing::StopsThrow throws;
    EXPECT_THROW(heragridevolve(&x, &Q, f), frame::Stopped);
    EXPECT_EQ(out.text(), " heragridevolve: slot 1 holds no HERA grid member 2\n");
}

}  // namespace
}  // namespace kelvor::heratest
