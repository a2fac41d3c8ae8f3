// The numeric pieces: the weight matrix, the three-point derivatives and the
// location of a value in a node table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "mstw/bicubic.hpp"
#include "mstw/locate.hpp"
#include "kelvor/mstw.h"
#include "mstw/q2_nodes.hpp"

namespace kelvor::mstw {
namespace {

// p(t, u) = sum c(i, j) t^(i-1) u^(j-1) and its derivatives at a corner.
struct Poly {
    double c[4][4];
    double value(double t, double u, int dt, int du) const {
        double s = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                if (i < dt || j < du) continue;
                double term = c[i][j];
                for (int k = 0; k < dt; ++k) term *= i - k;
                for (int k = 0; k < du; ++k) term *= j - k;
                s += term * std::pow(t, i - dt) * std::pow(u, j - du);
            }
        return s;
    }
};

TEST(WeightMatrix, TurnsCornerValuesAndDerivativesIntoTheBicubicThroughThem) {
    int nonzero = 0;
    for (const auto& row : iwt)
        for (int w : row) {
            EXPECT_LE(std::abs(w), 9);
            nonzero += w != 0;
        }
    EXPECT_EQ(nonzero, 100);

    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-2, 2);
    const double corner_t[4] = {0, 1, 1, 0}, corner_u[4] = {0, 0, 1, 1};
    for (int trial = 0; trial < 20; ++trial) {
        double in[16];
        for (double& v : in) v = value(random);
        Poly p{};
        for (int k = 0; k < 16; ++k) {
            double c = 0;
            for (int l = 0; l < 16; ++l) c += iwt[k][l] * in[l];
            p.c[k / 4][k % 4] = c;
        }
        for (int corner = 0; corner < 4; ++corner) {
            const double t = corner_t[corner], u = corner_u[corner];
            EXPECT_NEAR(p.value(t, u, 0, 0), in[corner], 1e-12);
            EXPECT_NEAR(p.value(t, u, 1, 0), in[4 + corner], 1e-12);
            EXPECT_NEAR(p.value(t, u, 0, 1), in[8 + corner], 1e-12);
            EXPECT_NEAR(p.value(t, u, 1, 1), in[12 + corner], 1e-12);
        }
    }
}

TEST(ThreePointDerivatives, AreExactForAParabola) {
    // y = 3 - 2x + 0.5 x^2 through unevenly spaced points; y' = -2 + x
    double x1 = -1.5, x2 = 0.25, x3 = 2.0;
    auto y = [](double x) { return 3 - 2 * x + 0.5 * x * x; };
    double y1 = y(x1), y2 = y(x2), y3 = y(x3);
    EXPECT_NEAR(polderiv1(&x1, &x2, &x3, &y1, &y2, &y3), -2 + x1, 1e-14);
    EXPECT_NEAR(polderiv2(&x1, &x2, &x3, &y1, &y2, &y3), -2 + x2, 1e-14);
    EXPECT_NEAR(polderiv3(&x1, &x2, &x3, &y1, &y2, &y3), -2 + x3, 1e-14);
}

// Grid values that are a biquadratic in (log10 x, log10 Q^2) on each side of the
// two thresholds, a different one on each side, with a jump across each pair.
// Parabolas through three nodes of one side give exact derivatives, so the
// bicubic cells reproduce each side's function everywhere, unless a derivative
// reaches across a pair, the weights, corner order or coefficient places are
// wrong. With the charm pair at nodes 2, 3 only a chord fits below it: there the
// function is linear in log10 Q^2.
struct Sides {
    double mcharm, mbottom;
};

class Coefficients : public ::testing::TestWithParam<Sides> {};

TEST_P(Coefficients, ReproduceAPiecewiseBiquadraticWithoutReachingAcrossAThreshold) {
    Q2Nodes nodes;
    ASSERT_EQ(place_threshold_nodes(GetParam().mcharm, GetParam().mbottom, nodes), NodeFault::none);
    int32_t nqc0 = nodes.nqc0, nqb0 = nodes.nqb0;
    double X[nx], L[nq];
    for (int n = 0; n < nx; ++n) X[n] = xxl()[n];
    for (int m = 0; m < nq; ++m) L[m] = std::log10(nodes.qq[m]);
    struct Biquadratic {
        double x0, x1, x2, l0, l1, l2;
        double operator()(double lx, double lq) const {
            return (x0 + x1 * lx + x2 * lx * lx) * (l0 + l1 * lq + l2 * lq * lq);
        }
    };
    const Biquadratic below{1.0, -0.3, 0.05, 2.0, 0.7, nqc0 == 2 ? 0.0 : -0.4},
        between{0.8, 0.2, -0.04, 1.5, -0.3, 0.12}, above{-0.5, 0.25, 0.03, 0.9, 0.4, -0.03};
    auto side = [&](int m) -> const Biquadratic& {  // of node m, from 1
        return m <= nqc0 ? below : m <= nqb0 ? between : above;
    };
    std::vector<double> ff(std::size_t{np} * nx * nq, 0.0);
    for (int m = 1; m <= nq; ++m)
        for (int n = 1; n <= nx; ++n)
            ff[(std::size_t(m - 1) * nx + (n - 1)) * np] = side(m)(X[n - 1], L[m - 1]);
    std::vector<Cell> cells(cells_per_member);
    int32_t ip = 1, np_ = np, member = 0, nmem = 0, nx_ = nx, nq_ = nq;
    double* cc = &cells[0].c[0][0];
    initialisemstwpdf(&ip, &np_, &member, &nmem, &nx_, &nq_, &nqc0, &nqb0, X, L, ff.data(), cc);

    std::mt19937 random(11);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    for (int m = 1; m < nq; ++m) {
        if (m == nqc0 || m == nqb0) continue;  // the cell inside a pair joins two sides
        for (int n = 1; n < nx; ++n)
            for (int k = 0; k < 3; ++k) {
                double lx = X[n - 1] + fraction(random) * (X[n] - X[n - 1]);
                double lq = L[m - 1] + fraction(random) * (L[m] - L[m - 1]);
                const double want = side(m)(lx, lq);
                EXPECT_NEAR(interpolatemstwpdf(&ip, &np_, &member, &nmem, &lx, &lq, &nx_, &nq_, X, L, cc),
                            want, 1e-11 * (1 + std::fabs(want)))
                    << "cell (" << n << ", " << m << "), nqc0 " << nqc0 << ", nqb0 " << nqb0;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(ThresholdPlaces, Coefficients,
                         ::testing::Values(Sides{1.1, 3.4}, Sides{1.2, 4.75}, Sides{1.4, 5.5},
                                           Sides{1.7, 4.75}, Sides{1.9, 3.4}));

TEST(Locate, FollowsTheNodeConventions) {
    double t[5] = {0, 1, 2, 3, 4};
    int32_t n = 5;
    auto at = [&](double v) { return mstwlocx(t, &n, &v); };
    EXPECT_EQ(at(0), 1);      // first node
    EXPECT_EQ(at(4), 4);      // last node: the last cell
    EXPECT_EQ(at(2), 3);      // inner node: the cell that starts there
    EXPECT_EQ(at(2.5), 3);
    EXPECT_EQ(at(-0.1), 0);   // below
    EXPECT_EQ(at(4.1), 5);    // above
    EXPECT_EQ(at(std::numeric_limits<double>::quiet_NaN()), 0);
}

// The bin table finds the cell of the bisection for every value, in particular
// on and beside the nodes and inside the threshold pairs.
TEST(Locate, TheBinTableFindsTheCellOfTheBisection) {
    Q2Nodes nodes;
    ASSERT_EQ(place_threshold_nodes(1.4, 4.75, nodes), NodeFault::none);
    double qql[nq];
    for (int m = 0; m < nq; ++m) qql[m] = std::log10(nodes.qq[m]);
    const CellIndex q_index = make_cell_index(qql, nq);
    struct Table { const double* t; int n; const CellIndex& index; };
    const Table tables[] = {{xxl().data(), nx, x_index()}, {qql, nq, q_index}};
    std::mt19937_64 random(3);
    for (const Table& table : tables) {
        std::vector<double> values;
        for (int k = 0; k < table.n; ++k)
            for (double v = table.t[k], s = 0; s < 3; ++s) {
                values.push_back(v);
                values.push_back(std::nextafter(v, -1e300));
                v = std::nextafter(v, 1e300);
            }
        std::uniform_real_distribution<double> any(table.t[0] - 1, table.t[table.n - 1] + 1);
        for (int i = 0; i < 20000; ++i) values.push_back(any(random));
        for (double v : values)
            ASSERT_EQ(locate(table.t, table.n, table.index, v), locate_by_bisection(table.t, table.n, v))
                << "value " << v;
    }
}

}  // namespace
}  // namespace kelvor::mstw
