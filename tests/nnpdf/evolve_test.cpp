// The evolve operations of both formats: values at nodes, agreement bit for
// bit with the algorithm as written (13 qx_polin2 calls over a work table),
// the windows at the ends of the lattices and beyond, ln x below 0.1, the
// range warnings, odd inputs, and the guards that stop.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <ostream>
#include <string>

#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/nnpdf.h"
#include "nnpdf/evaluate.hpp"
#include "tests/nnpdf/nnpdf_sets.hpp"

namespace kelvor::nnpdftest {
namespace {

const char* kind_name(Kind k) { return k == Kind::nnpdf10 ? "nnpdf10" : "nnpdf20"; }

// Expected values come from parsed_, the test's own reading of the written file, while the library
// loads the same file into slot 1. Both therefore start from the numbers as the text gives them,
// not from the doubles in the Section.
class NnpdfEvolve : public ::testing::TestWithParam<Kind> {
protected:
    // The standard section with two replicas in slot 1, member 2 selected,
    // core limits wide enough that nothing in these tests warns.
    void SetUp() override {
        Section s = standard_section(GetParam(), 2);
        s.xmin = 1e-12;
        s.xmax = 10.0;
        s.q2min = 0.01;
        s.q2max = 1e12;
        path_ = write_section(dir_, "set.QXgrid", s);
        parsed_ = parse_section(path_, GetParam());
        load(1, path_);
        // The selection has to follow the load. Member 2 is the last replica, so a mix-up of
        // members would show against parsed_.value(2, ...).
        select(1, 2);
    }
    int xn() const { return grid_x_nodes(GetParam()); }

    testing::TempDir dir_;
    std::string path_;
    Parsed parsed_;
};

TEST_P(NnpdfEvolve, ReturnsTheStoredValuesAtNodes) {
    const int n = xn();
    // The four corners of the lattice, nodes next to the edges and some inside, so that a node is
    // met at different places within its window.
    const std::pair<int, int> nodes[] = {{0, 0},     {0, 49},      {n - 1, 0}, {n - 1, 49},
                                         {1, 1},     {n / 2, 25},  {n / 2 - 1, 48},
                                         {n - 2, 3}, {n - 3, 47},  {7, 49}};
    for (auto [i, j] : nodes) {
        SCOPED_TRACE(std::to_string(i) + ", " + std::to_string(j));
        const double x = parsed_.x[static_cast<std::size_t>(i)];
        const double Q = std::sqrt(parsed_.q2[static_cast<std::size_t>(j)]);
        // The library squares Q again. If the square missed the node by one rounding, the point
        // would lie beside it and exact equality could not be asked for.
        ASSERT_EQ(Q * Q, parsed_.q2[static_cast<std::size_t>(j)]);
        const Densities f = xf(1, x, Q);
        for (int p = 0; p < 13; ++p) EXPECT_EQ(f[p], parsed_.value(2, i, j, p)) << "flavour place " << p;
    }
}

TEST_P(NnpdfEvolve, IsTheAlgorithmAsWrittenBitForBit) {
    // A fixed seed keeps the points the same from run to run, so a failure can be repeated.
    std::mt19937_64 random(7);
    // x from below the lattice to above 1, Q^2 from below the lattice to above it
    std::uniform_real_distribution<double> lx(std::log(GetParam() == Kind::nnpdf10 ? 1e-7 : 1e-11),
                                              std::log(1.3));
    // Drawing the logarithms evenly gives each decade the same share of points, the small x region
    // included.
    std::uniform_real_distribution<double> lq(std::log(0.5), std::log(1e10));
    for (int k = 0; k < 3000; ++k) {
        const double x = std::exp(lx(random)), Q = std::sqrt(std::exp(lq(random)));
        const Densities f = xf(1, x, Q);
        const int x0 = x_window(parsed_, x), q0 = q2_window(parsed_, Q, GetParam());
        // The first difference ends the test; otherwise one wrong rule could report up to 3000 *
        // 13 = 39000 failures.
        for (int p = 0; p < 13; ++p)
            ASSERT_EQ(f[p], as_written(parsed_, 2, p, x, Q, x0, q0))
                << "x = " << x << ", Q = " << Q << ", flavour place " << p;
    }
}

// Positions given by the nodes around them: x between nodes a and a + 1 (from
// 1; 0: below the first, n: above the last), likewise Q^2.
struct WindowCase {
    const char* what;
    Kind kind;
    int x_between;   // 0 .. n
    int q2_between;  // 0 .. 50
    int x0, q0;      // the expected windows
    // GoogleTest finds this function through the argument's type and prints the name of the case
    // in place of its raw bytes.
    friend void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.what; }
};

class NnpdfWindows : public ::testing::TestWithParam<WindowCase> {};

double between(const std::vector<double>& nodes, int a, double frac) {
    const int n = static_cast<int>(nodes.size());
    if (a == 0) return nodes.front() * 0.5;
    if (a == n) return nodes.back() * 1.3;
    const double lo = nodes[static_cast<std::size_t>(a - 1)], hi = nodes[static_cast<std::size_t>(a)];
    return lo + (hi - lo) * frac;
}

TEST_P(NnpdfWindows, AreTheEdgeWindowsAtTheEndsAndBeyond) {
    const WindowCase& c = GetParam();
    testing::TempDir dir;
    // Zero replicas leave member 0 alone, which is the member compared below.
    Section s = standard_section(c.kind, 0);
    s.xmin = 1e-12;
    s.xmax = 10.0;
    s.q2min = 0.01;
    s.q2max = 1e12;
    const std::string path = write_section(dir, "set.QXgrid", s);
    const Parsed parsed = parse_section(path, c.kind);
    load(1, path);
    const double x = between(parsed.x, c.x_between, 0.37);
    const double Q = std::sqrt(between(parsed.q2, c.q2_between, 0.61));
    // The test's own window rules are checked against the table first, so the comparison below
    // rests on the windows listed in the case.
    ASSERT_EQ(x_window(parsed, x), c.x0);
    ASSERT_EQ(q2_window(parsed, Q, c.kind), c.q0);
    const Densities f = xf(1, x, Q);
    for (int p = 0; p < 13; ++p)
        EXPECT_EQ(f[p], as_written(parsed, 0, p, x, Q, c.x0, c.q0)) << "flavour place " << p;
    // the neighbouring windows give other values
    const int other_x = c.x0 > 1 ? c.x0 - 1 : c.x0 + 1;
    // If the neighbour gave the same value, the equality above could not tell which window was
    // used.
    EXPECT_NE(f[6], as_written(parsed, 0, 6, x, Q, other_x, c.q0));
}

// A window is named by its first node. In x it spans four nodes and starts one before the
// interval, held to 1 .. n - 3: for n = 60, interval 3 gives 2 and interval 59 gives 57. The Q^2
// windows of nnpdf10 follow the same rule over 50 nodes, ending at 47. Those of nnpdf20 span two
// nodes and start at the interval itself, held to 1 .. 49.
INSTANTIATE_TEST_SUITE_P(
    Cases, NnpdfWindows,
    ::testing::Values(
        WindowCase{"nnpdf10 below both lattices", Kind::nnpdf10, 0, 0, 1, 1},
        WindowCase{"nnpdf10 first intervals", Kind::nnpdf10, 1, 1, 1, 1},
        WindowCase{"nnpdf10 second intervals", Kind::nnpdf10, 2, 2, 1, 1},
        WindowCase{"nnpdf10 third intervals", Kind::nnpdf10, 3, 3, 2, 2},
        WindowCase{"nnpdf10 x nodes 58 59, Q2 nodes 48 49", Kind::nnpdf10, 58, 48, 57, 47},
        WindowCase{"nnpdf10 last intervals", Kind::nnpdf10, 59, 49, 57, 47},
        WindowCase{"nnpdf10 above both lattices", Kind::nnpdf10, 60, 50, 57, 47},
        WindowCase{"nnpdf20 below both lattices", Kind::nnpdf20, 0, 0, 1, 1},
        WindowCase{"nnpdf20 first intervals", Kind::nnpdf20, 1, 1, 1, 1},
        WindowCase{"nnpdf20 second intervals", Kind::nnpdf20, 2, 2, 1, 2},
        WindowCase{"nnpdf20 x nodes 98 99", Kind::nnpdf20, 98, 30, 97, 30},
        WindowCase{"nnpdf20 last intervals", Kind::nnpdf20, 99, 49, 97, 49},
        WindowCase{"nnpdf20 above both lattices", Kind::nnpdf20, 100, 50, 97, 49}),
    testing::CaseName{});

TEST(NnpdfEvolve20, OnTheLastQ2NodeGivesItsValuesExactly) {
    testing::TempDir dir;
    Section s = standard_section(Kind::nnpdf20, 0);
    const std::string path = write_section(dir, "set.QXgrid", s);
    const Parsed parsed = parse_section(path, Kind::nnpdf20);
    load(1, path);
    // x between nodes: only the Q^2 step is at a node
    const double x = 0.5 * (parsed.x[40] + parsed.x[41]), Q = std::sqrt(parsed.q2[49]);
    ASSERT_EQ(Q * Q, parsed.q2[49]);
    const Densities f = xf(1, x, Q);
    for (int p = 0; p < 13; ++p) {
        // the cubic in x through the four node-50 values
        std::vector<double> xa, ya;
        // x lies between the nodes with indices 40 and 41, so its window takes one more on each
        // side, 39 to 42.
        for (int i = 39; i <= 42; ++i) {
            xa.push_back(std::log(parsed.x[static_cast<std::size_t>(i)]));
            ya.push_back(parsed.value(0, i, 49, p));
        }
        std::int32_t four = 4;
        double u = std::log(x), y = 0, dy = 0;
        // The routine takes its arguments by address, the count included, and writes the value to
        // y and an error estimate to dy.
        qx_polint(xa.data(), ya.data(), &four, &u, &y, &dy);
        // Equality is exact because a linear step that ends on a node must return that node's
        // value without adding a rounding.
        EXPECT_EQ(f[p], y) << "flavour place " << p;
    }
}

TEST(NnpdfEvolve20, ContinuesTheEndIntervalsLinearlyInLnQ2) {
    testing::TempDir dir;
    Section s = standard_section(Kind::nnpdf20, 0);
    s.q2max = 1e12;
    s.q2min = 0.01;
    // values linear in ln Q^2 at every x node: the straight line is exact
    s.value = [q2 = s.q2](int, int i, int j, int p) {
        return 1.0 + 0.1 * p + 0.01 * i + 0.25 * std::log(q2[static_cast<std::size_t>(j)]);
    };
    load(1, write_section(dir, "linear.QXgrid", s));
    // in the linear part of the x lattice the node number is linear in x
    const double x = 0.5, node = 50 + (x - 0.1) * 49 / 0.9;
    // At x = 0.5 the node number is 50 + 0.4 * 49 / 0.9, about 71.78. The stored values are linear
    // in it, so the cubic in x reproduces them and only the Q^2 step is under test.
    for (double q2 : {0.5, 1.9, 2e8, 1e11}) {
        SCOPED_TRACE(q2);
        const Densities f = xf(1, x, std::sqrt(q2));
        const double expected = 1.0 + 0.1 * 6 + 0.01 * node + 0.25 * std::log(q2);
        // The exactness is mathematical only; logarithms and differences still round, so a small
        // relative tolerance remains.
        EXPECT_NEAR(f[6], expected, 1e-13 * expected);
    }
}

TEST(NnpdfEvolveInputs, TakesLnXBelowPointOneAndLinearXFromIt) {
    for (Kind kind : {Kind::nnpdf10, Kind::nnpdf20}) {
        SCOPED_TRACE(kind_name(kind));
        testing::TempDir dir;
        Section s = standard_section(kind, 0);
        // nodes even in ln x from 1e-5 to 1, none at 0.1
        const int n = grid_x_nodes(kind);
        s.x.clear();
        // The half step keeps 0.1 off the nodes: it would need i + 0.5 = 0.8 n, which is i = 47.5
        // for 60 nodes and 79.5 for 100.
        for (int i = 0; i < n; ++i) s.x.push_back(std::pow(10.0, -5.0 + 5.0 * (i + 0.5) / n));
        s.x.back() = 1.0;
        // This copies s.x and so has to come after the new nodes are in place, or the values would
        // belong to the old lattice.
        s.value = [x = s.x, q2 = s.q2](int m, int i, int j, int p) { return smooth(m, i, j, p, x, q2); };
        const std::string path = write_section(dir, "set.QXgrid", s);
        const Parsed parsed = parse_section(path, kind);
        load(1, path);
        const double Q = 10.0;
        // The second point is the largest double below 0.1. The pair pins the switch to a strict
        // comparison: 0.1 itself is taken linearly.
        for (double x : {0.1, std::nextafter(0.1, 0.0)}) {
            const int x0 = x_window(parsed, x), q0 = q2_window(parsed, Q, kind);
            const double f = xf(1, x, Q)[6];
            const double linear = as_written(parsed, 0, 6, x, Q, x0, q0, XAxis::linear);
            const double logarithmic = as_written(parsed, 0, 6, x, Q, x0, q0, XAxis::logarithmic);
            // The two axes must disagree at this point, or the check below would pass with either.
            ASSERT_NE(linear, logarithmic);
            EXPECT_EQ(f, x < 0.1 ? logarithmic : linear) << "x = " << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, NnpdfEvolve, ::testing::Values(Kind::nnpdf10, Kind::nnpdf20),
                         [](const auto& info) { return std::string(kind_name(info.param)); });

// The core's limits narrower than the lattice on both sides.
class NnpdfRangeWarnings : public ::testing::TestWithParam<Kind> {};

TEST_P(NnpdfRangeWarnings, AppearWhenTheCoresLimitsAreExceededAndNotOtherwise) {
    testing::TempDir dir;
    Section s = standard_section(GetParam(), 0);
    // These are the limits in the file's header, separate from the nodes. Exceeding them brings
    // the warning, while the interpolation still works from the lattice.
    s.xmin = 1e-4;
    s.xmax = 0.5;
    s.q2min = 4.0;
    s.q2max = 1e6;
    load(1, write_section(dir, "set.QXgrid", s));
    struct Case {
        double x, q2;
        bool x_warns, q2_warns;
    };
    // The second and third cases sit exactly on the limits and must stay silent, so the limits
    // count as inside. Their Q^2 values have exact square roots, so squaring Q brings them back
    // unchanged.
    const Case cases[] = {
        {1e-3, 100.0, false, false}, {1e-4, 4.0, false, false}, {0.5, 1e6, false, false},
        {5e-5, 100.0, true, false},  {0.6, 100.0, true, false}, {1e-3, 3.0, false, true},
        {1e-3, 2e6, false, true},    {1e-6, 1e9, true, true},   {1.5, 1.0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("x = " + std::to_string(c.x) + ", Q2 = " + std::to_string(c.q2));
        testing::CapturedOutput out;
        const Densities f = xf(1, c.x, std::sqrt(c.q2));
        std::string expected;
        // When both are out of range the x message comes first. Its line gives the maximum before
        // the minimum, the Q^2 line the other way round.
        if (c.x_warns)
            expected += "  PARTON INTERPOLATION: X OUT OF RANGE -- STOP\n" +
                        frame::Message().text("X= ").real(c.x).text(" XMAX, XMIN = ").real(0.5).real(1e-4).line() +
                        "\n";
        // The printed Q^2 is the square of the Q passed in, which need not equal c.q2: for 3.0 it
        // is 2.9999999999999996. The expected line has to repeat that rounding.
        if (c.q2_warns)
            expected += "  PARTON INTERPOLATION: Q2 OUT OF RANGE -- STOP\n" +
                        frame::Message()
                            .text("Q2 ,Q2MIN, Q2MAX = ")
                            .real(std::sqrt(c.q2) * std::sqrt(c.q2))
                            .real(4.0)
                            .real(1e6)
                            .line() +
                        "\n";
        EXPECT_EQ(out.text(), expected);
        EXPECT_TRUE(std::isfinite(f[6]));  // evaluation goes on
    }
}

// The previous test builds its expected lines with frame::Message; the literal text here pins the
// widths and digits themselves, so a change in that formatting cannot hide.
TEST(NnpdfRangeWarningLines, ReadAsFreeFormatLines) {
    testing::TempDir dir;
    Section s = standard_section(Kind::nnpdf10, 0);
    s.xmin = 1e-4;
    s.xmax = 0.5;
    load(1, write_section(dir, "set.QXgrid", s));
    testing::CapturedOutput out;
    xf(1, 2.0, 10.0);
    EXPECT_EQ(out.text(),
              "  PARTON INTERPOLATION: X OUT OF RANGE -- STOP\n"
              " X=    2.0000000000000000       XMAX, XMIN =   0.50000000000000000      "
              " 1.00000000000000005E-004\n");
}

INSTANTIATE_TEST_SUITE_P(Formats, NnpdfRangeWarnings, ::testing::Values(Kind::nnpdf10, Kind::nnpdf20),
                         [](const auto& info) { return std::string(kind_name(info.param)); });

TEST(NnpdfEvolveInputs, GivesNaNForInputsWithoutAValue) {
    for (Kind kind : {Kind::nnpdf10, Kind::nnpdf20}) {
        SCOPED_TRACE(kind_name(kind));
        testing::TempDir dir;
        load(1, write_section(dir, "set.QXgrid", standard_section(kind, 0)));
        testing::CapturedOutput out;  // the range warnings
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Besides NaN itself, the points take x and Q at zero and at infinity, and x negative.
        // Zero has no logarithm, and an infinite coordinate has no finite distance to the nodes.
        const std::pair<double, double> points[] = {{nan, 10.0},     {0.01, nan}, {-0.01, 10.0},
                                                    {0.0, 10.0},     {0.01, 0.0}, {INFINITY, 10.0},
                                                    {0.01, INFINITY}, {-INFINITY, 10.0}};
        for (auto [x, Q] : points) {
            const Densities f = xf(1, x, Q);
            // All 13 places must be NaN, so one bad coordinate leaves no flavour with a number
            // that looks usable.
            for (int p = 0; p < 13; ++p) EXPECT_TRUE(std::isnan(f[p])) << "x = " << x << ", Q = " << Q;
        }
    }
}

TEST(NnpdfEvolveDeathTest, StopsWhereTheAbscissaeCoincide) {
    testing::TempDir dir;
    Section s = standard_section(Kind::nnpdf10, 0);
    s.x[20] = s.x[21];  // two equal x nodes
    load(1, write_section(dir, "equal.QXgrid", s));
    // Whichever interval between nodes 19 and 22 this point falls in, its four-node window holds
    // both equal nodes, and the interpolation meets a zero difference of abscissae.
    const double x = 0.5 * (s.x[19] + s.x[22]);
    KELVOR_EXPECT_STOP(xf(1, x, 10.0), "^ failure in polint\n$");
    // x so large that its distance to every node of the window is the same
    KELVOR_EXPECT_STOP(xf(1, 1e20, 10.0), " failure in polint\n$");
}

TEST(NnpdfWindowGuardDeathTest, EndsWithStatusMinusTen) {
    struct Case {
        const char* heading;
        const char* label;
        int window[4];
        int nodes;
        std::string output;
    };
    // The message names the position within the window, counted from 1, and the node found there.
    // In {58, 59, 60, 61} over 60 nodes the fourth entry, 61, is outside; in {0, 1, 2, 3} the
    // first is, as nodes count from 1 too.
    const Case cases[] = {
        {"Error in grids", "I, IXIA(I) = ", {58, 59, 60, 61}, 60,
         "^ Error in grids\n I, IXIA\\(I\\) =            4          61\n$"},
        {"Error in grids", "J, IXIA(J) = ", {0, 1, 2, 3}, 50,
         "^ Error in grids\n J, IXIA\\(J\\) =            1           0\n$"},
        {"Error in grids! ", "I, IXIA(I) = ", {98, 99, 100, 101}, 100,
         "^ Error in grids! \n I, IXIA\\(I\\) =            4         101\n$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        // The output goes to stderr because that is the stream a death test matches. Both settings
        // are made inside the statement, so they apply in the child process and leave the other
        // tests alone.
        EXPECT_EXIT(
            {
                frame::set_output(stderr);
                frame::set_stop_handler(nullptr);
                nnpdf::check_window(c.window, 4, c.nodes, c.heading, c.label);
            },
            ::testing::ExitedWithCode(246), c.output);
    }
}

TEST(NnpdfMemberDeathTest, ANegativeMemberStopsWithTheThreeLines) {
    std::int32_t mem = -1;
    const char* lines = "^ NNPDF set:\n PDF member out of range:\n member =           -1\n$";
    // Both formats must print the same three lines; the check needs no loaded set.
    KELVOR_EXPECT_STOP(nnpdfintpdf(&mem), lines);
    KELVOR_EXPECT_STOP(nnpdfint20pdf(&mem), lines);
}

TEST(NnpdfMemberDeathTest, AMemberBeyondTheReplicasReadStops) {
    testing::TempDir dir;
    load(2, write_section(dir, "short.QXgrid", standard_section(Kind::nnpdf20, 2)));
    select(2, 2);  // slot 2 current
    std::int32_t mem = 3;
    KELVOR_EXPECT_STOP(nnpdfint20pdf(&mem),
                       "nnpdfint20pdf: member 3 is outside the replicas 0..2 of the set in slot 2");
}

TEST(NnpdfEvolveDeathTest, StopsOnASlotWithoutTheFormatsMember) {
    testing::TempDir dir;
    load(1, write_section(dir, "ten.QXgrid", standard_section(Kind::nnpdf10, 1)));
    // The entry points called below take no slot, so this evaluation first makes slot 1 the
    // current one.
    xf(1, 0.1, 10.0);  // slot 1 current
    double x = 0.1, Q = 10.0, f[13];
    // Slot 1 is filled, but with the other format, and the 2.0 entry point must not read it.
    KELVOR_EXPECT_STOP(nnpdfint20evolve(&x, &Q, f), "nnpdfint20evolve: slot 1 holds no NNPDF 2.0 member 0");
    // The member comes from this shared variable. The set has one replica, members 0 and 1, so 2
    // is just past the end.
    NAME.mem = 2;
    KELVOR_EXPECT_STOP(nnpdfintevolve(&x, &Q, f), "nnpdfintevolve: slot 1 holds no NNPDF 1.x member 2");
    // NAME outlives the test, so the member is put back to 0 for whatever runs next.
    NAME.mem = 0;
}

}  // namespace
}  // namespace kelvor::nnpdftest
