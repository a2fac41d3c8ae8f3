// The HKN numeric routines on their own: lspline's cubic spline (through the
// nodes, twice continuously differentiable, ends matching the cubic through
// the four nearest points, exact for cubics) and iserch's cell search.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "kelvor/hkn.h"
#include "tests/fits/hkn/hkn_sets.hpp"

namespace kelvor::hkntest {
namespace {

constexpr std::size_t table_size = 117 * 33 * 7 * 20;
constexpr double sentinel = -777.0;

// The four tables lspline works on, every entry a sentinel at first.
struct Tables {
    std::vector<double> y, b, c, d;
    Tables() : y(table_size, sentinel), b(table_size, sentinel), c(table_size, sentinel),
               d(table_size, sentinel) {}
    // first entry of the slice (density l 1..7, Q^2 node j 1..33, member m 0..19)
    static std::size_t slice(int l, int j, int m) {
        return 117 * (static_cast<std::size_t>(j - 1) +
                      33 * (static_cast<std::size_t>(l - 1) + 7 * static_cast<std::size_t>(m)));
    }
    void spline(int n, std::vector<double>& x, int l, int j, int m) {
        std::int32_t nn = n, slot = 2, ll = l, jj = j, mm = m;
        lspline(&nn, x.data(), y.data(), b.data(), c.data(), d.data(), &slot, &ll, &jj, &mm);
    }
    // the spline of the slice on piece k (from 0) at x
    double at(std::size_t s, const std::vector<double>& x, std::size_t k, double v) const {
        const double dx = v - x[k];
        return ((d[s + k] * dx + c[s + k]) * dx + b[s + k]) * dx + y[s + k];
    }
    // entries outside [s, s + n) still hold the sentinel
    bool untouched_outside(std::size_t s, std::size_t n) const {
        for (const auto* t : {&b, &c, &d})
            for (std::size_t i = 0; i < table_size; ++i)
                if ((i < s || i >= s + n) && (*t)[i] != sentinel) return false;
        return true;
    }
};

TEST(HknSpline, PassesThroughTheNodesWithContinuousSecondDerivative) {
    // uneven nodes and rough values
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> step(0.05, 0.6), value(-2.0, 2.0);
    std::vector<double> x{0.1};
    for (int i = 1; i < 25; ++i) x.push_back(x.back() + step(rng));
    Tables t;
    const std::size_t s = Tables::slice(4, 17, 11);
    for (std::size_t i = 0; i < x.size(); ++i) t.y[s + i] = value(rng);
    t.spline(25, x, 4, 17, 11);
    EXPECT_TRUE(t.untouched_outside(s, 25));
    for (std::size_t k = 0; k + 1 < x.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "node " << k + 1);
        const double h = x[k + 1] - x[k];
        const double scale = 1.0 + std::fabs(t.y[s + k + 1]);
        EXPECT_NEAR(t.at(s, x, k, x[k + 1]), t.y[s + k + 1], 1e-12 * scale);
        if (k + 2 < x.size()) {
            // first and second derivative at node k + 1 from both sides
            const double left1 = t.b[s + k] + 2 * t.c[s + k] * h + 3 * t.d[s + k] * h * h;
            const double left2 = 2 * t.c[s + k] + 6 * t.d[s + k] * h;
            EXPECT_NEAR(left1, t.b[s + k + 1], 1e-10 * (1 + std::fabs(left1)));
            EXPECT_NEAR(left2, 2 * t.c[s + k + 1], 1e-9 * (1 + std::fabs(left2)));
        }
    }
    // the third derivative on the end pieces is that of the cubic through the
    // four end points: 6 times their third divided difference
    auto third_difference = [&](std::size_t i) {
        auto dd = [&](std::size_t a, std::size_t b) {
            return (t.y[s + b] - t.y[s + a]) / (x[b] - x[a]);
        };
        auto dd2 = [&](std::size_t a) { return (dd(a + 1, a + 2) - dd(a, a + 1)) / (x[a + 2] - x[a]); };
        return (dd2(i + 1) - dd2(i)) / (x[i + 3] - x[i]);
    };
    EXPECT_NEAR(t.d[s], third_difference(0), 1e-9 * (1 + std::fabs(t.d[s])));
    EXPECT_NEAR(t.d[s + 23], third_difference(21), 1e-9 * (1 + std::fabs(t.d[s + 23])));
    EXPECT_EQ(t.d[s + 24], t.d[s + 23]);
}

double cubic(double v) { return 1.0 + 2.0 * v - 3.0 * v * v + 0.5 * v * v * v; }

TEST(HknSpline, ReproducesACubicExactly) {
    // on uneven nodes: the coefficients are the cubic's Taylor coefficients
    std::vector<double> x = {0.0, 0.3, 0.5, 1.1, 1.2, 1.9, 2.4, 3.0, 3.1, 4.0};
    Tables t;
    const std::size_t s = Tables::slice(1, 1, 0);
    for (std::size_t i = 0; i < x.size(); ++i) t.y[s + i] = cubic(x[i]);
    t.spline(10, x, 1, 1, 0);
    for (std::size_t k = 0; k < x.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "node " << k + 1);
        const double v = x[k];
        EXPECT_NEAR(t.b[s + k], 2.0 - 6.0 * v + 1.5 * v * v, 1e-12);
        EXPECT_NEAR(t.c[s + k], -3.0 + 1.5 * v, 1e-12);
        EXPECT_NEAR(t.d[s + k], 0.5, 1e-12);
    }
    // on the format's own x nodes, 1e-9 to 1: values between the nodes
    std::vector<double> xg = x_nodes();
    Tables u;
    const std::size_t s2 = Tables::slice(7, 33, 19);
    for (std::size_t i = 0; i < xg.size(); ++i) u.y[s2 + i] = cubic(xg[i]);
    u.spline(117, xg, 7, 33, 19);
    EXPECT_TRUE(u.untouched_outside(s2, 117));
    for (std::size_t k = 0; k + 1 < xg.size(); ++k) {
        const double mid = 0.5 * (xg[k] + xg[k + 1]);
        EXPECT_NEAR(u.at(s2, xg, k, mid), cubic(mid), 1e-13) << "between nodes " << k + 1;
    }
}

TEST(HknSpline, TwoNodesGiveTheLineAndFewerNothing) {
    std::vector<double> x = {1.0, 3.0, 4.0};
    Tables t;
    const std::size_t s = Tables::slice(2, 3, 4);
    t.y[s] = 5.0;
    t.y[s + 1] = 9.0;
    t.spline(2, x, 2, 3, 4);
    for (std::size_t k : {0u, 1u}) {
        EXPECT_EQ(t.b[s + k], 2.0);
        EXPECT_EQ(t.c[s + k], 0.0);
        EXPECT_EQ(t.d[s + k], 0.0);
    }
    EXPECT_TRUE(t.untouched_outside(s, 2));

    // three nodes: the ends have no four points and take c = 0 conditions
    t.y[s + 2] = 4.0;
    t.spline(3, x, 2, 3, 4);
    EXPECT_NEAR(t.at(s, x, 0, 3.0), 9.0, 1e-13);
    EXPECT_NEAR(t.at(s, x, 1, 4.0), 4.0, 1e-13);
    EXPECT_TRUE(t.untouched_outside(s, 3));

    Tables none;
    for (int n : {1, 0, -5}) none.spline(n, x, 2, 3, 4);
    EXPECT_TRUE(none.untouched_outside(0, 0));
}

TEST(HknSpline, IndicesOutsideTheTablesChangeNothing) {
    std::vector<double> x = x_nodes();
    x.push_back(2.0);
    struct Case {
        int n, l, j, m;
    } cases[] = {{117, 0, 1, 0},  {117, 8, 1, 0},  {117, 1, 0, 0}, {117, 1, 34, 0},
                 {117, 1, 1, -1}, {117, 1, 1, 20}, {118, 1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "n " << c.n << " density " << c.l << " node " << c.j
                                          << " member " << c.m);
        Tables t;
        for (double& v : t.y) v = 1.0;
        t.spline(c.n, x, c.l, c.j, c.m);
        EXPECT_TRUE(t.untouched_outside(0, 0));
    }
}

TEST(HknCellSearch, ReturnsTheLastNodeNotAboveTheValue) {
    std::vector<double> nodes = {1.0, 2.0, 4.0, 8.0, 16.0};
    struct Case {
        double value;
        int n, cell;
    } cases[] = {{0.5, 5, 1},  {1.0, 5, 1},  {1.5, 5, 1}, {2.0, 5, 2},  {7.99, 5, 3},
                 {8.0, 5, 4},  {16.0, 5, 5}, {99.0, 5, 5}, {3.0, 2, 2}, {0.0, 1, 1},
                 {5.0, 1, 1}};
    for (const Case& c : cases) {
        std::int32_t n = c.n;
        double v = c.value;
        EXPECT_EQ(iserch(&n, nodes.data(), &v), c.cell) << "value " << c.value << " n " << c.n;
    }
    // no nodes: cell 1, and the table is not read
    std::int32_t zero = 0;
    double v = 3.0;
    EXPECT_EQ(iserch(&zero, nullptr, &v), 1);
}

}  // namespace
}  // namespace kelvor::hkntest
