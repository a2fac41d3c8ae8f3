// The interpolation routines as a C caller sees them: cell search,
// three-point derivative, the weight matrix, the coefficients of bcub1 and the
// evaluation and continuation of bcub3 and bcub2 over the literal table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "kelvor/mrst.h"
#include "mrst/bicubic.hpp"
#include "mrst/grid.hpp"
#include "mrst/mrst2006.hpp"
#include "tests/support/testing.hpp"

namespace kelvor::testing {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Cells count from one, and 0 and n stand for below and above the table. The nextafter cases shift
// an end node by one ulp and must already fall outside, so the range test can have no tolerance.
TEST(Locx, FollowsTheNodeConventions) {
    double t[5] = {-1.0, 0.5, 2.0, 3.0, 7.5};
    int32_t n = 5;
    struct Case {
        double x;
        int32_t cell;
    };
    const Case cases[] = {
        {-1.0, 1},  // first node
        {7.5, 4},   // last node: the last cell
        {0.5, 2},   // inner nodes: the cell that starts there
        {3.0, 4},
        {1.0, 2},   // between nodes
        {6.0, 4},
        {-1.5, 0},  // below
        {8.0, 5},   // above
        {std::nextafter(-1.0, -2.0), 0},
        {std::nextafter(7.5, 8.0), 5},
        {nan, 0},
    };
    for (const Case& c : cases) {
        double x = c.x;
        EXPECT_EQ(locx(t, &n, &x), c.cell) << "x = " << c.x;
    }
}

// The bin tables find the cell of the bisection, and a sub-lattice's cells
// follow from the main lattice's, for every value: on and beside the nodes
// (inside the threshold pairs too) and at random.
TEST(Locate, BinTablesAndSubAxesGiveTheCellsOfTheBisection) {
    struct Axis {
        const char* what;
        const double* t;
        int n;
        const mrst::CellIndex& index;
        const double* main;  // the main axis of a sub-axis, or null
        int main_n;
        const mrst::CellIndex* main_index;
        int offset;
    };
    const auto& a6 = mrst2006::axes();
    const auto& a49 = mrst::grid::axes();
    // The offset is the number of main nodes that come before the sub-axis, so the two lengths
    // differ by it: 48 - 4 = 44 for charm and 48 - 14 = 34 for bottom, and likewise 37 - 2 = 35
    // and 37 - 11 = 26.
    const Axis axes[] = {
        {"MRST2006 x", a6.xxl.data(), 64, a6.x_index, nullptr, 0, nullptr, 0},
        {"MRST2006 Q2", a6.qql.data(), 48, a6.q_index, nullptr, 0, nullptr, 0},
        {"MRST2006 charm", a6.qqlc.data(), 44, a6.qc_index, a6.qql.data(), 48, &a6.q_index, 4},
        {"MRST2006 bottom", a6.qqlb.data(), 34, a6.qb_index, a6.qql.data(), 48, &a6.q_index, 14},
        {"MRST x", a49.xxl.data(), 49, a49.x_index, nullptr, 0, nullptr, 0},
        {"MRST Q2", a49.qql.data(), 37, a49.q_index, nullptr, 0, nullptr, 0},
        {"MRST charm", a49.qqlc.data(), 35, a49.qc_index, a49.qql.data(), 37, &a49.q_index, 2},
        {"MRST bottom", a49.qqlb.data(), 26, a49.qb_index, a49.qql.data(), 37, &a49.q_index, 11},
    };
    std::mt19937_64 random(3);
    for (const Axis& a : axes) {
        SCOPED_TRACE(a.what);
        std::vector<double> values{nan, -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::infinity()};
        const double* nodes[] = {a.t, a.main};
        const int counts[] = {a.n, a.main_n};
        // From each node the inner loop takes three upward steps of an ulp and adds the lower
        // neighbour every time, which covers the node less one ulp up to the node plus two. A main
        // axis has main_n = 0, so its null pointer is not read on the second pass.
        for (int which = 0; which < 2; ++which)
            for (int k = 0; k < counts[which]; ++k)
                for (double v = nodes[which][k], s = 0; s < 3; ++s) {
                    values.push_back(v);
                    values.push_back(std::nextafter(v, -1e300));
                    v = std::nextafter(v, 1e300);
                }
        // The range runs two units past both ends, so the results for points outside the table are
        // compared as well.
        std::uniform_real_distribution<double> any(a.t[0] - 2, a.t[a.n - 1] + 2);
        for (int i = 0; i < 20000; ++i) values.push_back(any(random));
        for (double v : values) {
            // The plain bisection is the reference, both for the bin table and for the cell
            // derived from the main axis.
            const int want = mrst::locate(a.t, a.n, v);
            ASSERT_EQ(mrst::locate(a.t, a.n, a.index, v), want) << "value " << v;
            if (a.main) {
                ASSERT_EQ(mrst::sub_cell(mrst::locate(a.main, a.main_n, *a.main_index, v), a.offset, a.t, v), want)
                    << "value " << v;
            }
        }
    }
}

TEST(Polderiv, IsExactForQuadratics) {
    struct Quadratic {
        double a, b, c;  // a + b x + c x^2
    };
    const Quadratic quadratics[] = {{3, -2, 0.5}, {0, 0, 1}, {-1, 4, 0}, {2.5, 0.3, -7}};
    const double spacings[][3] = {{-1.5, 0.25, 2.0}, {-11.5, -9.2, -8.1}, {0.0, 1e-3, 5.0}, {1, 2, 3}};
    for (const Quadratic& q : quadratics)
        for (const auto& s : spacings) {
            auto y = [&](double x) { return q.a + q.b * x + q.c * x * x; };
            double x1 = s[0], x2 = s[1], x3 = s[2], y1 = y(x1), y2 = y(x2), y3 = y(x3);
            // The derivative belongs to the middle point. For x^2 at 1, 2, 3 that is 0 + 2 * 1 * 2
            // = 4. The uneven spacings matter, since a plain central difference would be right for
            // the even one alone.
            const double want = q.b + 2 * q.c * x2;
            EXPECT_NEAR(polderiv(&x1, &x2, &x3, &y1, &y2, &y3), want, 1e-9 * (1 + std::fabs(want)))
                << q.a << " + " << q.b << " x + " << q.c << " x^2 at " << x2;
        }
}

// p(t, u) = sum c(k, l) t^(k-1) u^(l-1) and its derivatives.
double poly(const double (&c)[4][4], double t, double u, int dt, int du) {
    double s = 0;
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 4; ++l) {
            // These terms vanish under the derivative. Skipping them also keeps negative exponents
            // from pow, which at t = 0 would give infinity, and zero times infinity is NaN.
            if (k < dt || l < du) continue;
            double term = c[k][l];
            // Each round brings down one power: for k = 3 and dt = 1 the factor is 3 and t^2
            // remains. At t = 0 the constant term survives because pow(0, 0) is 1.
            for (int d = 0; d < dt; ++d) term *= k - d;
            for (int d = 0; d < du; ++d) term *= l - d;
            s += term * std::pow(t, k - dt) * std::pow(u, l - du);
        }
    return s;
}

TEST(WeightMatrix, IsTheInverseOfTheBicubicCornerSystem) {
    // The size and the count of the weights catch a mistyped entry before the algebra is tried:
    // 100 of the 256 are not zero, and none is larger than 9 in magnitude.
    int nonzero = 0;
    for (const auto& row : mrst::iwt)
        for (int w : row) {
            EXPECT_LE(std::abs(w), 9);
            nonzero += w != 0;
        }
    EXPECT_EQ(nonzero, 100);

    std::mt19937 random(5);
    std::uniform_real_distribution<double> value(-3, 3);
    // The corners go round the unit cell: (0, 0), (1, 0), (1, 1), (0, 1). The input vector holds
    // four values, four t derivatives, four u derivatives and four cross derivatives, each group
    // in this corner order.
    const double corner_t[4] = {0, 1, 1, 0}, corner_u[4] = {0, 0, 1, 1};
    for (int trial = 0; trial < 20; ++trial) {
        double in[16];
        for (double& v : in) v = value(random);
        double c[4][4];
        for (int r = 0; r < 16; ++r) {
            double sum = 0;
            for (int s = 0; s < 16; ++s) sum += mrst::iwt[r][s] * in[s];
            // Row r gives the coefficient of t^(r / 4) u^(r % 4): row 6 is c[1][2], the factor of
            // t u^2.
            c[r / 4][r % 4] = sum;
        }
        for (int k = 0; k < 4; ++k) {
            const double t = corner_t[k], u = corner_u[k];
            EXPECT_NEAR(poly(c, t, u, 0, 0), in[k], 1e-12);
            EXPECT_NEAR(poly(c, t, u, 1, 0), in[4 + k], 1e-12);
            EXPECT_NEAR(poly(c, t, u, 0, 1), in[8 + k], 1e-12);
            EXPECT_NEAR(poly(c, t, u, 1, 1), in[12 + k], 1e-12);
        }
    }
}

// Leaving out the zero weights gives the full product bit for bit for finite
// inputs, signed zeros included, and the full product's NaN where an input is
// not finite.
TEST(WeightMatrix, ShortProductEqualsTheFullOneForAnyInputs) {
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> value(-1e3, 1e3);
    // The two values that are not finite stand last, so that drawing from the first five gives
    // finite extremes alone. Keep this order when adding one.
    const double special[] = {0.0, -0.0, 1e-310, -1e-310, 1e300, std::numeric_limits<double>::infinity(), nan};
    for (int trial = 0; trial < 2000; ++trial) {
        double in[16][3], full[16][3], fast[16][3];
        // Every eighth trial draws from all seven special values, the other multiples of four from
        // the five finite ones, and the remaining three quarters are ordinary random numbers.
        for (auto& row : in)
            for (double& v : row)
                v = trial % 4 == 0 ? special[random() % (trial % 8 == 0 ? 7 : 5)] : value(random);
        mrst::weigh_all<3>(in, full);
        mrst::weigh<3>(in, fast);
        for (int r = 0; r < 16; ++r)
            for (int p = 0; p < 3; ++p) {
                // NaN is unequal to itself, so it needs its own branch. In the full product a zero
                // weight times infinity makes NaN, and the short product has to show it although
                // it leaves that term out.
                if (std::isnan(full[r][p])) {
                    EXPECT_TRUE(std::isnan(fast[r][p]));
                    continue;
                }
                EXPECT_EQ(full[r][p], fast[r][p]);
                // EXPECT_EQ takes 0.0 and -0.0 as equal, so the sign is compared separately.
                EXPECT_EQ(std::signbit(full[r][p]), std::signbit(fast[r][p]));
            }
    }
}

// A literal coefficient table over an uneven lattice, filled by bcub1 from
// values of a given function.
struct Lattice {
    int32_t nx = 9, nq = 7;
    std::vector<double> xx{-11.5, -9.2, -8.1, -5.0, -4.2, -2.3, -1.0, -0.4, 0.0};
    std::vector<double> qq{0.2, 0.5, 1.1, 2.0, 4.4, 9.0, 16.1};
    // The values keep the full 49 x 37 shape that bcub1 expects, while the coefficient table below
    // is sized by this lattice's own 9 x 7 nodes.
    std::vector<double> f = std::vector<double>(49 * 37, 0.0);
    std::vector<double> cc;

    Lattice() : cc(std::size_t{31} * 9 * 7 * 16, 0.0) {}
    // Takes node numbers from one and steps by 49 in j, not by nx.
    double& value(int i, int j) { return f[std::size_t(i - 1) + 49 * std::size_t(j - 1)]; }
    void fill(const std::function<double(double, double)>& g, int32_t member) {
        for (int i = 1; i <= nx; ++i)
            for (int j = 1; j <= nq; ++j) value(i, j) = g(xx[i - 1], qq[j - 1]);
        // Every fill overwrites f, but bcub1 writes just the given member's part of cc, so
        // functions filled in for different members can be evaluated side by side.
        bcub1(&member, &nx, &nq, xx.data(), qq.data(), f.data(), cc.data());
    }
    double bcub3_at(int32_t member, double x, double q) {
        double r = 0;
        bcub3(&member, &x, &q, &nx, &nq, xx.data(), qq.data(), cc.data(), &r);
        return r;
    }
    double bcub2_at(int32_t member, double x, double q) {
        double r = 0;
        bcub2(&member, &x, &q, &nx, &nq, xx.data(), qq.data(), cc.data(), &r);
        return r;
    }
};

TEST(Bcub3, GivesTheNodeValuesExactly) {
    Lattice g;
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> any(-5, 5);
    for (int i = 1; i <= g.nx; ++i)
        for (int j = 1; j <= g.nq; ++j) g.value(i, j) = any(random);
    int32_t member = 12;
    bcub1(&member, &g.nx, &g.nq, g.xx.data(), g.qq.data(), g.f.data(), g.cc.data());
    for (int i = 1; i <= g.nx; ++i)
        for (int j = 1; j <= g.nq; ++j) {
            const double got = g.bcub3_at(12, g.xx[i - 1], g.qq[j - 1]);
            // A node with a cell above it in both directions is that cell's corner t = u = 0,
            // where the constant coefficient alone is left and the result is exact. On the last
            // row or column the coefficients are summed, which rounds.
            if (i < g.nx && j < g.nq)
                EXPECT_EQ(got, g.value(i, j)) << "node " << i << ", " << j;
            else  // the last cell at t = 1 or u = 1
                EXPECT_NEAR(got, g.value(i, j), 1e-13) << "node " << i << ", " << j;
        }
}

// Where every derivative rule is exact, the cells reproduce the function: a
// bilinear function everywhere (the one-sided differences at the edges are
// exact for it), a biquadratic in the cells whose corners all take the
// three-point rule. Wrong weights, corners or coefficient places show here.
TEST(Bcub1, ReproducesFunctionsItsDerivativesAreExactFor) {
    Lattice g;
    struct Case {
        const char* what;
        std::function<double(double, double)> f;
        // With 2 and 2 the cells run from 2 to 7 in x and from 2 to 5 in Q^2. Their corners are
        // then nodes 2..8 and 2..6, none on an edge, where a one-sided difference would be wrong
        // for a quadratic.
        int first_cell, last_cell_from_end;  // cells tested: first .. n - last
    };
    const Case cases[] = {
        {"bilinear", [](double x, double q) { return (1.5 - 0.3 * x) * (2.0 + 0.7 * q); }, 1, 1},
        {"biquadratic",
         [](double x, double q) { return (1.0 - 0.3 * x + 0.05 * x * x) * (2.0 + 0.7 * q - 0.04 * q * q); }, 2, 2},
    };
    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> fraction(0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.fill(c.f, 30);
        for (int i = c.first_cell; i <= g.nx - c.last_cell_from_end; ++i)
            for (int j = c.first_cell; j <= g.nq - c.last_cell_from_end; ++j)
                for (int k = 0; k < 4; ++k) {
                    const double x = g.xx[i - 1] + fraction(random) * (g.xx[i] - g.xx[i - 1]);
                    const double q = g.qq[j - 1] + fraction(random) * (g.qq[j] - g.qq[j - 1]);
                    const double want = c.f(x, q);
                    EXPECT_NEAR(g.bcub3_at(30, x, q), want, 1e-11 * (1 + std::fabs(want)))
                        << "cell " << i << ", " << j;
                }
    }
}

TEST(Bcub1, WritesTheCellsOfItsMemberOnly) {
    Lattice g;
    // NaN marks an untouched element. The test function is finite, so whatever bcub1 writes can be
    // told apart.
    std::fill(g.cc.begin(), g.cc.end(), nan);
    g.fill([](double x, double q) { return std::sin(x) + q; }, 7);
    const std::size_t nx = 9, nq = 7;
    for (std::size_t l = 0; l < 4; ++l)
        for (std::size_t k = 0; k < 4; ++k)
            for (std::size_t j = 0; j < nq; ++j)
                for (std::size_t i = 0; i < nx; ++i)
                    for (std::size_t m = 0; m < 31; ++m) {
                        // The member index runs fastest, then the x cell, the Q^2 cell, and the
                        // powers of t and u; 124 is 4 * 31.
                        const double v = g.cc[m + 31 * i + 31 * nx * j + 31 * nx * nq * k + 124 * nx * nq * l];
                        // 9 x 7 nodes bound 8 x 6 cells, so the places of the last node in each
                        // direction stay unwritten.
                        const bool written = m == 7 && i < nx - 1 && j < nq - 1;
                        EXPECT_EQ(std::isnan(v), !written) << "member " << m << ", cell " << i + 1 << ", " << j + 1;
                    }
}

// bcub2 in each region of its case table, against the continuation formulas
// over the bcub3 values at the edge nodes.
TEST(Bcub2, FollowsItsCaseTable) {
    Lattice g;
    // positive everywhere, except where a case needs a zero or negative anchor
    g.fill([](double x, double q) { return std::exp(0.3 * x) * (1.0 + 0.1 * q); }, 0);
    // Only the first x node, -11.5, is below -10, so one anchor of the continuation in x is zero
    // and the other positive.
    g.fill([](double x, double q) { return x < -10.0 ? 0.0 : std::exp(0.3 * x) * (1.0 + 0.1 * q); }, 1);
    g.fill([](double x, double q) { return q > 8.0 ? -0.5 + 0.01 * x : 1.0 + 0.01 * x * q; }, 2);
    // The zeros begin at 4.4, one node before the two anchors at 9.0 and 16.1, because the
    // three-point derivative at 9.0 reads 4.4 too. The last cell is then zero throughout, and so
    // is its continuation.
    g.fill([](double x, double q) { return q > 4.0 ? 0.0 : 1.0 + 0.01 * x * q; }, 3);
    const double X1 = g.xx[0], X2 = g.xx[1], QN = g.qq[6], QN1 = g.qq[5];

    // A straight line in log(value) through the first two x nodes, or in the value itself where a
    // logarithm does not exist. For member 0 at q = 3 the log slope is 0.3, so x = -14 gives about
    // exp(-4.2) * 1.3 = 0.0195.
    auto below_x = [&](int m, double x, double q) {  // the continuation in x
        const double a = g.bcub3_at(m, X1, q), b = g.bcub3_at(m, X2, q);
        if (a > 0 && b > 0) return std::exp(std::log(a) + (std::log(b) - std::log(a)) * (x - X1) / (X2 - X1));
        return a + (b - a) * (x - X1) / (X2 - X1);
    };
    // The line starts at the last Q^2 node with value a, and b at the node before it sets the
    // slope. The operations are written in the order that the exact comparison below relies on.
    auto above_q_from = [&](double a, double b, double q) {
        if (a > 0 && b > 0) return std::exp(std::log(a) + (std::log(a) - std::log(b)) * (q - QN) / (QN - QN1));
        return a + (a - b) * (q - QN) / (QN - QN1);
    };
    auto above_q = [&](int m, double x, double q) {
        return above_q_from(g.bcub3_at(m, x, QN), g.bcub3_at(m, x, QN1), q);
    };
    // Both edge columns are first carried up in Q^2, and the line in x is then drawn through the
    // results. The other order would agree on paper for positive values but may round differently.
    auto corner = [&](int m, double x, double q) {
        const double a = above_q(m, X1, q), b = above_q(m, X2, q);
        if (a > 0 && b > 0) return std::exp(std::log(a) + (std::log(b) - std::log(a)) * (x - X1) / (X2 - X1));
        return a + (b - a) * (x - X1) / (X2 - X1);
    };

    struct Case {
        const char* what;
        int member;
        double x, q;
        double want;
    };
    // The zero regions win over the continuations: a point above x stays zero for a large Q^2, and
    // one below Q^2 stays zero for a small x.
    const Case cases[] = {
        {"inside", 0, -3.3, 3.0, g.bcub3_at(0, -3.3, 3.0)},
        {"on the last nodes", 0, 0.0, 16.1, g.bcub3_at(0, 0.0, 16.1)},
        {"below x, log-linear", 0, -14.0, 3.0, below_x(0, -14.0, 3.0)},
        {"below x, a zero anchor: linear", 1, -14.0, 3.0, below_x(1, -14.0, 3.0)},
        {"above Q2, log-linear", 0, -3.3, 25.0, above_q(0, -3.3, 25.0)},
        {"above Q2, negative anchors: linear", 2, -3.3, 25.0, above_q(2, -3.3, 25.0)},
        {"above Q2, zero anchors: linear", 3, -3.3, 25.0, 0.0},
        {"below x and above Q2", 0, -14.0, 25.0, corner(0, -14.0, 25.0)},
        {"above x", 0, 0.5, 3.0, 0.0},
        {"above x and above Q2", 0, 0.5, 25.0, 0.0},
        {"below Q2", 0, -3.3, 0.1, 0.0},
        {"below Q2 and below x", 0, -14.0, 0.1, 0.0},
        {"NaN x", 0, nan, 3.0, nan},
        {"NaN Q2", 0, -3.3, nan, nan},
    };
    for (const Case& c : cases) {
        const double got = g.bcub2_at(c.member, c.x, c.q);
        if (std::isnan(c.want))
            EXPECT_TRUE(std::isnan(got)) << c.what;
        else
            EXPECT_EQ(got, c.want) << c.what;
    }

    // the log-linear forms are straight lines in the logarithm of the value
    const double l1 = std::log(g.bcub2_at(0, -13.0, 3.0)), l2 = std::log(g.bcub2_at(0, -14.0, 3.0)),
                 l3 = std::log(g.bcub2_at(0, -15.0, 3.0));
    EXPECT_NEAR(l1 - l2, l2 - l3, 1e-12);
    const double m1 = std::log(g.bcub2_at(0, -3.3, 20.0)), m2 = std::log(g.bcub2_at(0, -3.3, 24.0)),
                 m3 = std::log(g.bcub2_at(0, -3.3, 28.0));
    EXPECT_NEAR(m1 - m2, m2 - m3, 1e-12);
    // a zero anchor at the first x node: a straight line in the value
    const double v1 = g.bcub2_at(1, -13.0, 3.0), v2 = g.bcub2_at(1, -14.0, 3.0), v3 = g.bcub2_at(1, -15.0, 3.0);
    EXPECT_NEAR(v1 - v2, v2 - v3, 1e-12);
    // The premise of the linear case: the edge value is exactly zero between Q^2 nodes too, not
    // just at them.
    EXPECT_EQ(g.bcub3_at(1, X1, 3.0), 0.0);
}

TEST(InterpolationRoutinesDeathTest, RefuseCallsOutsideTheirTables) {
    Lattice g;
    // The counts passed here replace the lattice's own while the arrays keep their size, so a
    // refusal has to come before the nodes are read.
    auto call = [&](int32_t member, int32_t nx, int32_t nq) {
        bcub1(&member, &nx, &nq, g.xx.data(), g.qq.data(), g.f.data(), g.cc.data());
    };
    KELVOR_EXPECT_STOP(call(31, 9, 7), "bcub1: member 31 is outside 0..30");
    KELVOR_EXPECT_STOP(call(-1, 9, 7), "bcub1: member -1 is outside 0..30");
    KELVOR_EXPECT_STOP(call(0, 50, 7), "bcub1: a lattice of 50 x 7 nodes exceeds 49 x 37");
    KELVOR_EXPECT_STOP(call(0, 9, 38), "bcub1: a lattice of 9 x 38 nodes exceeds 49 x 37");
    KELVOR_EXPECT_STOP(call(0, 1, 7), "bcub1: a lattice of 1 x 7 nodes has no cell");
    // bcub2 checks the member itself, since an evaluation need not follow a bcub1 call for that
    // member.
    KELVOR_EXPECT_STOP(g.bcub2_at(40, 0.0, 1.0), "bcub2: member 40 is outside 0..30");
}

}  // namespace
}  // namespace kelvor::testing
