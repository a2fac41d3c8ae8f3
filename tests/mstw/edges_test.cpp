// The edges of the lattice: x = 1 and above, the first x node and below, the
// last Q^2 node and above, Q^2 = 1 and below, and the threshold pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "frame/stop.hpp"
#include "kelvor/mstw.h"
#include "mstw/storage.hpp"
#include "tests/mstw/mstw_sets.hpp"
#include "tests/mstw/reference_grid.hpp"

namespace kelvor::testing {
namespace {

class EdgesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        recipe_.mcharm = 1.4;
        recipe_.mbottom = 4.75;
        path_ = write_mstw_set(*dir_, "edges", recipe_);
        reference_ = std::make_unique<ReferenceGrid>(path_, 0, recipe_);
    }
    static void TearDownTestSuite() {
        reference_.reset();
        delete dir_;
    }
    void SetUp() override { load_set(1, path_); }

    static double file(int ip, int n, int m) { return reference_->ff(ip, n, m); }

    static TempDir* dir_;  // not a static object: a death test's exit must not remove it
    static MstwSetRecipe recipe_;
    static std::string path_;
    static std::unique_ptr<ReferenceGrid> reference_;
};
TempDir* EdgesTest::dir_ = nullptr;
MstwSetRecipe EdgesTest::recipe_;
std::string EdgesTest::path_;
std::unique_ptr<ReferenceGrid> EdgesTest::reference_;

// The last cell at t = 1 sums to the zero column up to rounding (about 1e-20
// here; the densities at x = 0.975 are of order 1e-8).
TEST_F(EdgesTest, GivesZeroAtXEqualOne) {
    for (double Q : {0.5, 1.0, 1.4, 10.0, 1e3, 1e5}) {
        const Densities d = evolve(1, 1.0, Q);
        for (int k = -6; k <= 6; ++k) EXPECT_NEAR(d(k), 0.0, 1e-16) << "flavour " << k << ", Q " << Q;
        EXPECT_NEAR(d.photon, 0.0, 1e-16) << "Q " << Q;
    }
}

TEST_F(EdgesTest, StopsOutsideTheDomain) {
    struct Point { double x, Q; };
    for (Point p : {Point{std::nextafter(1.0, 2.0), 10.0}, Point{0.0, 10.0}, Point{-0.1, 10.0},
                    Point{0.1, 0.0}, Point{0.1, -3.0}})
        EXPECT_EXIT({ messages_to_stderr(); evolve(1, p.x, p.Q); }, ::testing::ExitedWithCode(1),
                    "Error in MSTWevolve: x,qsq = ")
            << "x = " << p.x << ", Q = " << p.Q;
}

TEST_F(EdgesTest, ContinuesBelowTheFirstXNodeFromTheFirstTwo) {
    // at a Q^2 node the values at the first two x nodes are the file's
    const int m_node = 19;  // 100 GeV^2
    const double Q = 10.0, X1 = std::log10(1e-6), X2 = std::log10(2e-6);
    for (double x : {9e-7, 1e-8}) {
        const double lx = std::log10(x);
        const Densities d = evolve(1, x, Q);
        // the gluon is large: log-linear, a power of x
        const double a = file(1, 1, m_node), b = file(1, 2, m_node);
        ASSERT_GT(b, 0.001);
        EXPECT_NEAR(d(0), std::exp(std::log(a) + (std::log(a) - std::log(b)) * (lx - X1) / (X1 - X2)),
                    1e-13 * std::fabs(d(0)));
        // d is large (log-linear), d - dbar is small (linear)
        const double da = file(2, 1, m_node), db = file(2, 2, m_node);
        const double va = file(7, 1, m_node), vb = file(7, 2, m_node);
        ASSERT_GT(db, 0.001);
        ASSERT_LT(va, 0.001);
        const double down = std::exp(std::log(da) + (std::log(da) - std::log(db)) * (lx - X1) / (X1 - X2));
        const double valence = va + (va - vb) * (lx - X1) / (X1 - X2);
        EXPECT_NEAR(d(1), down, 1e-13 * down);
        EXPECT_NEAR(d(-1), down - valence, 1e-13 * down);
    }
}

TEST_F(EdgesTest, ContinuesAboveTheLastQ2NodeFromTheLastTwo) {
    const double LN = 9.0, LN1 = std::log10(5.6e8);
    for (double q2 : {2e9, 1e11}) {
        const double lq = std::log10(q2);
        const int n = 36;  // x = 0.3
        const Densities d = evolve(1, 0.3, std::sqrt(q2));
        const double a = file(3, n, 48), b = file(3, n, 47);
        EXPECT_NEAR(d(2), std::exp(std::log(a) + (std::log(a) - std::log(b)) * (lq - LN) / (LN - LN1)),
                    1e-12 * d(2));
    }
}

TEST_F(EdgesTest, InterpolatesOnTheFirstXNode) {
    // x = 1e-6 is a node: interpolation there gives the file values. (No double
    // Q has Q * Q = 1e9 exactly; the values around it are the cases below.)
    const Densities d = evolve(1, 1e-6, 10.0);
    EXPECT_EQ(d(0), file(1, 1, 19));
    EXPECT_EQ(d(2), file(3, 1, 19));
}

// Just outside the lattice, where log10 rounds onto the edge node, the point is
// evaluated at the edge instead of reaching an extrapolation without a rule.
TEST_F(EdgesTest, EvaluatesPointsThatRoundOntoAnEdgeNodeAtTheEdge) {
    int rounded = 0;
    double x = 1e-6;
    for (int ulp = 1; ulp <= 4; ++ulp) {
        x = std::nextafter(x, 0.0);
        if (std::log10(x) != std::log10(1e-6)) continue;
        ++rounded;
        for (double Q : {0.7, 3.0, 1e5})
            EXPECT_EQ(evolve(1, x, Q).f, evolve(1, 1e-6, Q).f) << ulp << " ulps below, Q = " << Q;
    }
    double Q = std::sqrt(1e9);
    for (int ulp = 1; ulp <= 16; ++ulp) {
        Q = std::nextafter(Q, 1e300);
        if (!(Q * Q > 1e9) || std::log10(Q * Q) != 9.0) continue;
        ++rounded;
        for (double xv : {1e-7, 0.01, 0.5}) {
            const Densities d = evolve(1, xv, Q);
            const Densities want = reference_->evolve(xv, Q);  // evaluated at the last node
            EXPECT_EQ(d.f, want.f) << "Q^2 - 1e9 = " << Q * Q - 1e9 << ", x = " << xv;
        }
    }
    EXPECT_GT(rounded, 0) << "no value rounded onto an edge node";
}

TEST_F(EdgesTest, IsContinuousAtQ2EqualOne) {
    for (double x : {1e-7, 1e-4, 0.05, 0.6}) {
        const Densities at = evolve(1, x, 1.0), below = evolve(1, x, std::nextafter(1.0, 0.0));
        for (int k = -5; k <= 5; ++k)
            EXPECT_NEAR(below(k), at(k), 1e-12 * std::fabs(at(k)) + 1e-300) << "x " << x << " flavour " << k;
        EXPECT_NEAR(below.photon, at.photon, 1e-12 * std::fabs(at.photon));
    }
    // and falls off as a power of Q^2 further down
    const Densities d = evolve(1, 0.1, 0.5);
    EXPECT_GT(d(0), 0.0);
    EXPECT_LT(d(2), evolve(1, 0.1, 1.0)(2));
}

TEST_F(EdgesTest, TakesAValueInsideAThresholdPairAtItsUpperNode) {
    const int n = 30;  // x = 0.15
    const double x = grid_x_nodes[n - 1];
    for (auto [mass, lower] : {std::pair{recipe_.mcharm, reference_->nqc0()}, std::pair{recipe_.mbottom, reference_->nqb0()}}) {
        const double m2 = mass * mass;
        const Densities at_mass = evolve(1, x, mass);               // Q^2 = m^2: the lower node
        const Densities inside = evolve(1, x, std::sqrt(m2 + 5e-7));  // the upper node
        ASSERT_EQ(mass * mass, reference_->qq(lower));
        for (int ip : {1, 3, 5, 6}) {
            const int flavour = ip - 1;
            EXPECT_EQ(at_mass(flavour), file(ip, n, lower)) << "mass " << mass << " ip " << ip;
            EXPECT_EQ(inside(flavour), file(ip, n, lower + 1)) << "mass " << mass << " ip " << ip;
        }
    }
}

TEST_F(EdgesTest, AnswersNaNForNaNAndNeverLeavesItsTables) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(evolve(1, nan, 10.0)(0)));
    EXPECT_TRUE(std::isnan(evolve(1, 0.1, nan)(0)));
    // huge and tiny arguments evaluate without touching memory outside the store
    evolve(1, 0.1, inf);
    evolve(1, std::numeric_limits<double>::denorm_min(), 10.0);
    evolve(1, 1e-300, 1e-300);
    evolve(1, 1e-12, 1e150);
}

TEST_F(EdgesTest, ExtrapolationStopsWhereItHasNoRule) {
    mstw::SlotStore& store = *mstw::slot_store(1);
    int32_t ip = 1, np = 12, member = 0, nmem = 0, nx = 64, nq = 48;
    double* cc = reinterpret_cast<double*>(store.cells.data());
    double* xxl = const_cast<double*>(mstw::xxl().data());
    double* qql = store.lattices[0].qql.data();
    double lx = 0.01, lq = 2.0;  // above x = 1
    EXPECT_EXIT({
                    messages_to_stderr();
                    extrapolatemstwpdf(&ip, &np, &member, &nmem, &lx, &lq, &nx, &nq, xxl, qql, cc);
                },
                ::testing::ExitedWithCode(1), "Error in ExtrapolateMSTWPDF");
    lx = -2.0, lq = -0.5;  // below the first Q^2 node
    EXPECT_EXIT({
                    messages_to_stderr();
                    extrapolatemstwpdf(&ip, &np, &member, &nmem, &lx, &lq, &nx, &nq, xxl, qql, cc);
                },
                ::testing::ExitedWithCode(1), "Error in ExtrapolateMSTWPDF");
}

}  // namespace
}  // namespace kelvor::testing
