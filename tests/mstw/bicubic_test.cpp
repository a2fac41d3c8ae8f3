// The numeric pieces: the weight matrix, the three-point derivatives and the
// location of a value in a node table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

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
