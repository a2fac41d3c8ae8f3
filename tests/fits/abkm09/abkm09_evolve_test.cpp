// abkm09evolve through the public interface: the plain algorithm bit for
// bit, the table at the nodes, the edges in x, the continuation below
// Q^2 = 1, the last node, the assembly, the warnings and odd inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "kelvor/abkm09.h"
#include "tests/fits/abkm09/spline_sets.hpp"

namespace kelvor::splinetest {
namespace {

// s with Lambda^2 = 0.04, and its step between nodes
double s_of(double q2) { return std::log(std::log(q2 / 0.04)); }
constexpr double dels = 0.1057296547175951;

// The model set with all 26 members, written once for the suite; held by
// pointer, so a death test's child does not remove the directory.
class Abkm09ModelSet : public testing::SetSuite<Abkm09ModelSet, Reference> {
public:
    static std::string write(const testing::TempDir& dir) {
        return write_model_set(dir, "model.abkm09", abkm09_format);
    }
    static Reference parse(const std::string& path) { return Reference(path, abkm09_format); }
};

TEST_F(Abkm09ModelSet, MatchesThePlainAlgorithmBitForBit) {
    std::mt19937 rng(5);
    // inside and outside the lattice on every side, below Q^2 = 1 included
    std::uniform_real_distribution<double> lnx(std::log(1e-9), std::log(1.3));
    std::uniform_real_distribution<double> lnQ(std::log(0.05), std::log(1e5));
    std::uniform_real_distribution<double> near_one(std::log(0.85), std::log(1.2));
    testing::CapturedOutput warnings;
    for (int m : {0, 1, 13, 25}) {
        select(1, m);
        for (int n = 0; n < 600; ++n) {
            const double x = std::exp(lnx(rng));
            const double Q = std::exp(n % 3 == 0 ? near_one(rng) / 2 : lnQ(rng));
            const Densities want = reference->evolve(m, x, Q), got = xf(1, x, Q);
            for (int k = 0; k < 13; ++k)
                ASSERT_EQ(got[k], want[k])
                    << "member " << m << " x " << x << " Q " << Q << " flavour " << k - 6;
        }
    }
}

TEST_F(Abkm09ModelSet, ReturnsTheTableAtTheNodes) {
    const Reference& r = *reference;
    for (int m : {0, 25}) {
        select(1, m);
        for (int i : {1, 2, 30, 48, 49, 50, 77, 97, 98})
            for (int j : {2, 3, 11, 19, 20})
                expect_close(xf(1, node_x(i), node_q(j)), assembled(r, m, i, j), 1e-11,
                             "member " + std::to_string(m) + " node (" + std::to_string(i) + ", " +
                                 std::to_string(j) + ")");
    }
}

TEST_F(Abkm09ModelSet, TakesTheNodeValuesAtTheEdgesOfX) {
    const Reference& r = *reference;
    testing::CapturedOutput warnings;
    for (int j : {2, 12, 20}) {
        const double Q = node_q(j);
        const std::string at = "Q^2 node " + std::to_string(j);
        // 1e-7 and anything below evaluate at the first node
        expect_close(xf(1, 1e-7, Q), assembled(r, 0, 1, j), 1e-11, at + " x = 1e-7");
        expect_close(xf(1, 1e-12, Q), xf(1, 1e-7, Q), 0.0, at + " x below 1e-7");
        // 0.3 ends interval 48 and just above it interval 49 begins: both at node 49
        expect_close(xf(1, 0.3, Q), assembled(r, 0, 49, j), 1e-12, at + " x = 0.3");
        expect_close(xf(1, std::nextafter(0.3, 1.0), Q), assembled(r, 0, 49, j), 1e-12,
                     at + " x just above 0.3");
        // x = 1 and above: every density is zero
        for (double x : {1.0, 1.5, std::numeric_limits<double>::infinity()})
            EXPECT_EQ(xf(1, x, Q), Densities{}) << at << " x " << x;
    }
    EXPECT_EQ(xf(1, 1.0, 0.5), Densities{}) << "below Q^2 = 1";
}

TEST_F(Abkm09ModelSet, TakesTheLastNodeAtAndAbove2e8) {
    const Reference& r = *reference;
    testing::CapturedOutput warnings;
    for (int i : {5, 60}) {
        const Densities last = assembled(r, 0, i, 20);
        for (double Q : {node_q(20), 2e4, 1e9, std::numeric_limits<double>::infinity()})
            expect_close(xf(1, node_x(i), Q), last, 1e-11, "Q " + std::to_string(Q));
    }
}

// Between Q^2 = 0.8 and 1 the densities follow the cubic in Q^2 through 0
// that meets the linear interpolation between the first two nodes at
// Q^2 = 0.9, 1.0, 1.1 (its value and central differences at 1), not the
// nodes themselves; it vanishes at Q^2 = 0.
TEST_F(Abkm09ModelSet, ContinuesBelowQ2OfOneByTheCubicThroughZero) {
    const Reference& r = *reference;
    testing::CapturedOutput warnings;
    for (int i : {3, 40, 70}) {
        auto grid = [&](int k, double q2) {  // linear between nodes 1 and 2, at a node of x
            const double ds = (s_of(q2) - s_of(0.8)) / dels;
            return (1 - ds) * r.file_value(0, i, 1, k) + ds * r.file_value(0, i, 2, k);
        };
        const double f11 = grid(3, 1.1), f10 = grid(3, 1.0), f09 = grid(3, 0.9);  // gluon
        const double d1 = (f11 - f09) * 0.5 / 0.10000000149011612;
        const double d2 = (f11 + f09 - 2 * f10) / 0.010000000298023226;
        const double c3 = (2 * f10 - 2 * d1 + d2) / 2, c2 = d2 / 2 - 3 * c3,
                     c1 = d1 - 2 * c2 - 3 * c3;
        auto cubic = [&](double q2) { return c1 * q2 + c2 * q2 * q2 + c3 * q2 * q2 * q2; };
        for (double q2 : {0.99, 0.9, 0.85, 0.8, 0.5, 0.1, 1e-4}) {
            const double g = at(xf(1, node_x(i), std::sqrt(q2)), 0);
            EXPECT_NEAR(g, cubic(q2), 1e-10 * std::fabs(f10)) << "x node " << i << " Q^2 " << q2;
            if (q2 >= 0.8 && q2 < 0.99) {
                EXPECT_GT(std::fabs(g - grid(3, q2)), 1e-8 * std::fabs(f10))
                    << "x node " << i << " Q^2 " << q2 << " gave the grid value";
            }
        }
        // it meets the grid at Q^2 = 1 and vanishes at 0
        EXPECT_NEAR(at(xf(1, node_x(i), std::sqrt(1 - 1e-12)), 0), f10, 1e-9 * std::fabs(f10));
        EXPECT_EQ(xf(1, node_x(i), 0.0), Densities{});
        const Densities tiny = xf(1, node_x(i), 1e-5);  // Q^2 = 1e-10
        for (int k = 0; k < 13; ++k) EXPECT_LT(std::fabs(tiny[k]), 1e-8) << k - 6;
    }
}

// NaN in, NaN out, without a warning; other inputs are clamped. Q enters
// only squared.
TEST_F(Abkm09ModelSet, GuardsAgainstNonFiniteAndOutOfRangeInputs) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (auto [x, Q] : {std::pair{nan, 10.0}, {0.1, nan}, {nan, nan}}) {
        testing::CapturedOutput out;
        const Densities f = xf(1, x, Q);
        for (int k = 0; k < 13; ++k) EXPECT_TRUE(std::isnan(f[k])) << x << " " << Q << " " << k;
        EXPECT_EQ(out.text(), "");
    }
    testing::CapturedOutput warnings;
    EXPECT_EQ(xf(1, -0.5, 10.0), xf(1, 1e-7, 10.0));
    EXPECT_EQ(xf(1, -inf, 10.0), xf(1, 1e-7, 10.0));
    EXPECT_EQ(xf(1, 0.0, 10.0), xf(1, 1e-7, 10.0));
    EXPECT_EQ(xf(1, 0.01, -10.0), xf(1, 0.01, 10.0));
    EXPECT_EQ(xf(1, 0.01, -inf), xf(1, 0.01, 1e6));
}

// The largest Q whose square does not pass the limit.
double q_of_square_at_most(double q2) {
    double Q = std::sqrt(q2);
    while (Q * Q > q2) Q = std::nextafter(Q, 0.0);
    while (std::nextafter(Q, 1e300) * std::nextafter(Q, 1e300) <= q2) Q = std::nextafter(Q, 1e300);
    return Q;
}

TEST_F(Abkm09ModelSet, WarnsOfQ2AndXOutsideTheLatticeInThatOrder) {
    const std::string q2_warning = "  WARNING:  Q^2 VALUE IS OUT OF RANGE   ";
    const std::string x_warning = "  WARNING:   X  VALUE IS OUT OF RANGE   ";
    const double q_last = q_of_square_at_most(2e8);
    struct Case {
        double x, Q;
        std::string output;
    } cases[] = {
        {0.1, 10.0, ""},
        {1e-7, 1.0, ""},
        {1.0, q_last, ""},
        {0.1, 0.5, q2_warning + "   0.250    \n"},
        {0.1, std::nextafter(1.0, 0.0), q2_warning + "    1.00    \n"},
        {0.1, std::nextafter(q_last, 1e300), q2_warning + "   0.200E+09\n"},
        {0.1, 2e4, q2_warning + "   0.400E+09\n"},
        {2.0, 10.0, x_warning + "    2.00    \n"},
        {1e-8, 10.0, x_warning + "   0.100E-07\n"},
        {-0.25, 10.0, x_warning + "  -0.250    \n"},
        {std::nextafter(1e-7, 0.0), 10.0, x_warning + "   0.100E-06\n"},
        {2.0, 0.5, q2_warning + "   0.250    \n" + x_warning + "    2.00    \n"},
        {0.1, 0.0, q2_warning + "    0.00    \n"},
    };
    for (const Case& c : cases) {
        testing::CapturedOutput out;
        xf(1, c.x, c.Q);
        EXPECT_EQ(out.text(), c.output) << "x " << c.x << " Q " << c.Q;
    }
}

// A hand-made table whose columns are constants 100 k + m plus a small
// smooth part, so each entry of the density array shows which columns made it.
TEST(Abkm09Assembly, BuildsTheThirteenDensitiesFromTheNineColumns) {
    testing::TempDir dir;
    const std::string path = write_table_file(
        dir, "columns.abkm09", abkm09_format,
        [](int m, int i, int j, int k) { return 100.0 * k + m + 0.001 * i + 0.01 * j; });
    load(2, path);
    for (int m : {0, 9}) {
        select(2, m);
        const int i = 33, j = 7;
        const Densities f = xf(2, node_x(i), node_q(j));
        auto c = [&](int k) { return 100.0 * k + m + 0.001 * i + 0.01 * j; };
        const Densities want = {c(9),        c(8),        c(7), c(5), c(4), c(6), c(3),
                                c(6) + c(2), c(4) + c(1), c(5), c(7), c(8), c(9)};
        expect_close(f, want, 1e-12, "member " + std::to_string(m));
    }
}

}  // namespace
}  // namespace kelvor::splinetest
