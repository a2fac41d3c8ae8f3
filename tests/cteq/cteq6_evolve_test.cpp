// cteq6evolve and the routines under it: the table interpolation against a
// plain evaluation of the same table, values at nodes, the polynomials each
// branch reproduces, the edges of x, and the stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>

#include "cteq/engine.hpp"
#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/cteq.h"
#include "kelvor/kelvor.h"
#include "kelvor/set.h"
#include "tests/cteq/cteq_sets.hpp"

namespace kelvor::cteqtest {
namespace {

// The codes of cteq6evolve and where each lands in the density array.
struct Entry {
    int code, flavour;
};
// Codes 3, 4 and 5 appear twice because quark and antiquark share one column. The light codes have
// separate entries for each sign, so flavours -5 to 5 are each covered once.
constexpr Entry cteq6_entries[] = {{5, -5}, {4, -4}, {3, -3}, {-1, -2}, {-2, -1}, {0, 0},
                                   {2, 1},  {1, 2},  {3, 3},  {4, 4},   {5, 5}};

// Reads the current slot, so a call to evolve must come first. The result is the density itself,
// without the factor x that the evolve array carries. The arguments are copied to locals because
// the routine takes addresses.
double pdf(int code, double x, double Q) {
    std::int32_t imem = -1, c = code;
    return CtQxCtq6Pdf(&imem, &c, &x, &Q);
}

// A small table: x nodes 0, 1e-4 .. 1 (or a last node below 1), Q nodes 1.3 .. 1000 GeV.
HandTable small_table(std::function<double(int, int, int, int)> value, double last_x = 1.0) {
    HandTable t;
    t.x = {0.0, 1e-4, 1e-3, 0.01, 0.05, 0.1, 0.3, 0.6, last_x};
    t.t_nodes = {1.3, 2.0, 4.0, 10.0, 30.0, 100.0, 1000.0};
    t.qlow = 1.3;
    t.qhigh = 1000.0;
    t.xlow = 1e-4;
    t.value = std::move(value);
    return t;
}

// Each index has its own step, so a mixed-up member, column or node changes the value. The
// smallest is 0.5, at column -5 with the other indices 0, so the clipping at zero does not touch
// the nodes.
double node_value(int m, int k, int ix, int it) { return 1.0 + 0.1 * k + 0.37 * ix + 0.11 * it + 0.01 * m; }

TEST(Cteq6Evolve, IsThePlainTableInterpolationBitForBit) {
    testing::TempDir dir;
    const std::string path = write_model_set(dir, "model.cteq6", "cteq6", 2);
    const ParsedTable table = parse_cteq_file(path, "cteq6");
    testing::load_set(1, path);
    testing::select_member(1, 2);

    std::vector<std::pair<double, double>> points;
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> lx(std::log(1e-7), std::log(0.9999)), lq(std::log(0.5), std::log(4e5));
    // Fixed seed, with points even in ln x and ln Q. The ranges pass beyond the table, so edge
    // intervals and extrapolation are compared too.
    for (int n = 0; n < 3000; ++n) points.emplace_back(std::exp(lx(rng)), std::exp(lq(rng)));
    for (double x : table.x)  // on the nodes and next to them
        if (x > 0 && x < 1)
            for (double v : {x, std::nextafter(x, 0.0), std::nextafter(x, 1.0)}) points.emplace_back(v, 7.0);
    // Turns each t node back into Q = Lambda * exp(exp(t)). Rounding may put the point on either
    // side of the node, and both evaluations must still agree.
    for (double t : table.t) points.emplace_back(0.02, table.lambda * std::exp(std::exp(t)));

    testing::CapturedOutput quiet;  // x below xlow and Q outside the range warn
    // with four columns at a time where the processor allows it, and two
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide vectors" : "two columns at a time");
        const bool before = cteq::use_wide_vectors(wide);
        for (const auto& [x, Q] : points) {
            const Densities f = evolve(1, x, Q);
            for (const Entry& e : cteq6_entries) {
                // The first argument after the table is the member, 2, matching the selection
                // above; a plain value below zero counts as zero before the factor x.
                const double expected = x * std::max(0.0, plain_value(table, 2, e.code, x, Q, 3));
                ASSERT_EQ(at(f, e.flavour), expected) << "flavour " << e.flavour << " at x = " << x << ", Q = " << Q;
                // The direct call depends on the evolve just before it having made slot 1 current.
                ASSERT_EQ(pdf(e.code, x, Q), std::max(0.0, plain_value(table, 2, e.code, x, Q, 3)));
            }
            ASSERT_EQ(at(f, 6), 0.0);
            ASSERT_EQ(at(f, -6), 0.0);
        }
        cteq::use_wide_vectors(before);
    }
}

TEST(Cteq6Evolve, GivesTheTableValueAtANode) {
    testing::TempDir dir;
    // With the last node at 0.9 its stored value can be checked as well; at x = 1 the result would
    // be zero whatever the table holds.
    HandTable t = small_table(node_value, 0.9);
    t.nmem = 1;
    testing::load_set(1, write_hand_table(dir, "nodes.cteq6", t));
    testing::select_member(1, 1);
    evolve(1, 0.1, 10.0);  // slot 1 current for the direct calls
    // Starts at 1, since node 0 is x = 0, where the density is zero.
    for (int ix = 1; ix < static_cast<int>(t.x.size()); ++ix)
        for (int it = 0; it < static_cast<int>(t.t_nodes.size()); ++it)
            for (int code : {0, 1, 2, -1, -2, 3, 4, 5}) {
                // Codes from 3 up read the column of the negative code. For code 4 at x node 2 and
                // t node 3 the value is 1 - 0.4 + 0.74 + 0.33 + 0.01 = 1.68.
                const int k = code < 3 ? code : -code;
                EXPECT_DOUBLE_EQ(pdf(code, t.x[ix], t.t_nodes[it]), node_value(1, k, ix, it))
                    << "x node " << ix << ", t node " << it << ", code " << code;
            }
}

// f = p(s) q(t), s = x^0.3, t = ln ln(Q/Lambda).
struct PolynomialCase {
    const char* what;
    std::function<double(double s)> p;  // in s
    std::function<double(double t)> q;  // in t
    bool times_x2;                      // the table holds p / x^2
    double x_lo, x_hi, Q_lo, Q_hi;      // where the points lie
};

TEST(Cteq6Evolve, EachBranchReproducesItsPolynomials) {
    const double lambda = 0.2;
    auto t_of = [&](double Q) { return std::log(std::log(Q / lambda)); };
    // The ranges pick the branch. Q from 1.0 to 1.9 covers the extrapolation below 1.3 and the
    // first interval up to 2.0; Q from 101 covers the last interval and, above 1000, the
    // extrapolation past the last node. x from 2e-5 to 1e-3 spans the first two intervals.
    const std::vector<PolynomialCase> cases = {
        // interior in x and t: the four-point formula takes quadratics
        {"interior quadratic", [](double s) { return 2 - s + 3 * s * s; },
         [](double t) { return 1 + 0.5 * t - 0.2 * t * t; }, false, 1e-3, 0.3, 2.0, 100.0},
        // the first two x intervals: x^2 f a cubic in s through 0
        {"small-x cubic", [](double s) { return s * (1 + s * (2 - 0.5 * s)); },
         [](double t) { return 1 + 0.5 * t - 0.2 * t * t; }, true, 2e-5, 1e-3, 2.0, 100.0},
        // the last x intervals and the t edges: cubics through four nodes
        {"top and t-edge cubic", [](double s) { return 1 + s * (1 - s * (2 - s)); },
         [](double t) { return 2 + t * (0.3 + t * (0.1 - 0.05 * t)); }, false, 0.61, 0.999, 1.0, 1.9},
        {"t above the nodes", [](double s) { return 2 - s + 3 * s * s; },
         [](double t) { return 2 + t * (0.3 + t * (0.1 - 0.05 * t)); }, false, 1e-3, 0.3, 101.0, 5e4},
    };
    testing::TempDir dir;
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (const PolynomialCase& c : cases) {
        SCOPED_TRACE(c.what);
        HandTable t = small_table(nullptr);
        t.lambda = lambda;
        // The function reads the nodes of the table it belongs to, so it is set after the table
        // exists and before the table is written. Every column gets the same value.
        t.value = [&](int, int, int ix, int it) {
            const double x = t.x[static_cast<std::size_t>(ix)];
            // Node 0 would otherwise divide by zero in the cases that store p / x^2.
            if (x == 0) return 0.0;
            const double v = c.p(std::pow(x, 0.3)) * c.q(t_of(t.t_nodes[static_cast<std::size_t>(it)]));
            return c.times_x2 ? v / (x * x) : v;
        };
        testing::load_set(1, write_hand_table(dir, "poly.cteq6", t));
        evolve(1, 0.1, 10.0);
        testing::CapturedOutput quiet;
        for (int n = 0; n < 100; ++n) {
            // Even in the logarithm: a range of 2 to 100 with u = 0.5 gives sqrt(200), about 14.1.
            const double x = std::exp(std::log(c.x_lo) + u(rng) * (std::log(c.x_hi) - std::log(c.x_lo)));
            const double Q = std::exp(std::log(c.Q_lo) + u(rng) * (std::log(c.Q_hi) - std::log(c.Q_lo)));
            double expected = c.p(std::pow(x, 0.3)) * c.q(t_of(Q));
            if (c.times_x2) expected /= x * x;
            // The tolerance is relative because p / x^2 grows very large at small x.
            EXPECT_NEAR(pdf(0, x, Q), expected, 1e-11 * std::fabs(expected)) << "x = " << x << ", Q = " << Q;
        }
    }
}

TEST(Cteq6Evolve, WhereXSquaredUnderflowsTheSmallXBranchStillGivesItsCubic) {
    // x^2 f = p(s) on the nodes, a cubic in s through 0: f = p(s) / x^2 at
    // every x where that is a double, also where x*x is no normal number
    auto p = [](long double s) { return s * (1 + s * (2 - 0.5L * s)); };
    HandTable t = small_table(nullptr);
    t.value = [&](int, int, int ix, int) {
        const long double x = t.x[static_cast<std::size_t>(ix)];
        return x == 0 ? 0.0 : static_cast<double>(p(std::pow(x, 0.3L)) / (x * x));
    };
    testing::TempDir dir;
    const std::string path = write_hand_table(dir, "small.cteq6", t);
    const ParsedTable parsed = parse_cteq_file(path, "cteq6");
    testing::load_set(1, path);
    struct Case {
        double x;
        const char* where;
    };
    const Case cases[] = {
        {1e-100, "x*x a normal number"},       {1.5e-154, "x*x just above the least normal number"},
        {1e-156, "x*x subnormal"},             {2.3e-162, "x*x the least subnormal numbers"},
        {1e-163, "x*x zero"},                  {1e-180, "f near the largest double"},
    };
    const double Q = 10.0;
    testing::CapturedOutput warnings;  // all below xlow
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + ", x = " + std::to_string(c.x));
        const long double x = c.x;
        const double expected = static_cast<double>(p(std::pow(x, 0.3L)) / (x * x));
        const double f = pdf(0, c.x, Q);
        ASSERT_TRUE(std::isfinite(f));
        EXPECT_NEAR(f, expected, 1e-12 * expected);
        EXPECT_EQ(f, plain_value(parsed, 0, 0, c.x, Q, 3));
        EXPECT_EQ(at(evolve(1, c.x, Q), 0), c.x * f);
    }
}

TEST(Cteq6Evolve, AtXOneEveryDensityIsZero) {
    testing::TempDir dir;
    testing::load_set(1, write_model_set(dir, "m.cteq6", "cteq6", 0));
    for (double Q : {1.0, 10.0, 1e6}) {
        Densities zero{};
        EXPECT_EQ(evolve(1, 1.0, Q), zero) << "Q = " << Q;
    }
}

TEST(CteqEvolve, AtXOneANaNScaleGivesNaNAsAtAnyOtherX) {
    testing::TempDir dir;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* key;
        double (*pdf)(std::int32_t*, std::int32_t*, double*, double*);
    };
    for (const Case& c : {Case{"cteq6", CtQxCtq6Pdf}, Case{"cteq65", CtQxCtq65Pdf}, Case{"cteq66", CtQxCtq65Pdf},
                          Case{"cteq65s", CtQxCtq65Pdf}, Case{"cteq65c", CtQxCtq65Pdf}}) {
        SCOPED_TRACE(c.key);
        const std::string path = write_model_set(dir, std::string(c.key) + ".set", c.key, 0);
        testing::load_set(1, path);
        kelvor_set* handle = kelvor_open(path.c_str());
        ASSERT_NE(handle, nullptr) << kelvor_error();
        Densities through_handle{};
        EXPECT_EQ(kelvor_xfx(handle, 0, 1.0, nan, through_handle.data()), 0) << kelvor_error();
        kelvor_close(handle);
        for (const Densities& f : {evolve(1, 1.0, nan), through_handle}) {
            for (int flavour = -5; flavour <= 5; ++flavour) EXPECT_TRUE(std::isnan(at(f, flavour))) << flavour;
            EXPECT_EQ(at(f, 6), 0.0);
            EXPECT_EQ(at(f, -6), 0.0);
        }
        std::int32_t imem = 0, code = 0;
        double x = 1.0, Q = nan;
        EXPECT_TRUE(std::isnan(c.pdf(&imem, &code, &x, &Q)));
        Q = 10.0;  // at a scale, 0
        EXPECT_EQ(c.pdf(&imem, &code, &x, &Q), 0.0);
    }
}

// Tables of fewer flavours leave fewer columns to a request (codes beyond
// nflmax give 0): 3 to 10 columns side by side, so that every count of pairs
// and fours, with and without a last odd column, meets every branch.
TEST(CteqEvolve, EveryCountOfColumnsGivesThePlainInterpolation) {
    testing::TempDir dir;
    struct Case {
        const char* key;
        int nflmax, columns, own_below;
    };
    const Case cases[] = {
        {"cteq6", 1, 3, 3},   {"cteq6", 2, 5, 3},   {"cteq6", 3, 6, 3},   {"cteq6", 4, 7, 3},
        {"cteq65c", 1, 3, 5}, {"cteq65c", 2, 5, 5}, {"cteq65c", 3, 7, 5}, {"cteq65c", 4, 9, 5},
        {"cteq65c", 5, 10, 5},
    };
    // codes of the density array's flavours -5..5 (cteq6evolve and cteq65cevolve)
    const std::map<std::string, std::vector<int>> codes = {
        {"cteq6", {5, 4, 3, -1, -2, 0, 2, 1, 3, 4, 5}}, {"cteq65c", {-5, -4, -3, -1, -2, 0, 2, 1, 3, 4, 5}}};
    std::mt19937_64 rng(23);
    std::uniform_real_distribution<double> lx(std::log(1e-7), std::log(0.9999)), lq(std::log(0.5), std::log(4e5));
    testing::CapturedOutput quiet;  // codes beyond nflmax, x and Q beyond the table warn
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " with nflmax " + std::to_string(c.nflmax));
        Options options = {{"nflmax", std::to_string(c.nflmax)}};
        if (c.key == std::string("cteq65c")) options.push_back({"asymmetry", "0.1"});
        const std::string path = write_model_set(dir, "few.set", c.key, 0, options);
        const ParsedTable table = parse_cteq_file(path, c.key);
        testing::load_set(1, path);
        int lowest = 99, highest = -99;
        for (int code : codes.at(c.key))
            if (std::abs(code) <= c.nflmax) {
                const int k = code < c.own_below ? code : -code;
                lowest = std::min(lowest, k);
                highest = std::max(highest, k);
            }
        ASSERT_EQ(highest - lowest + 1, c.columns);
        for (int n = 0; n < 300; ++n) {
            const double x = std::exp(lx(rng)), Q = std::exp(lq(rng));
            for (bool wide : {true, false}) {
                const bool before = cteq::use_wide_vectors(wide);
                const Densities f = evolve(1, x, Q);
                cteq::use_wide_vectors(before);
                for (int flavour = -5; flavour <= 5; ++flavour) {
                    const int code = codes.at(c.key)[static_cast<std::size_t>(flavour + 5)];
                    const double expected = std::abs(code) > c.nflmax
                                                ? 0.0
                                                : x * std::max(0.0, plain_value(table, 0, code, x, Q, c.own_below));
                    ASSERT_EQ(at(f, flavour), expected) << "flavour " << flavour << " at x = " << x << ", Q = " << Q
                                                        << (wide ? "" : ", two columns at a time");
                }
            }
        }
    }
}

TEST(Cteq6Evolve, AtXZeroEveryDensityIsZero) {
    testing::TempDir dir;
    // The table holds values of 1 and more in the gluon column at node 0, so the zero is not read
    // from it.
    testing::load_set(1, write_hand_table(dir, "t.cteq6", small_table(node_value)));
    testing::CapturedOutput warnings;  // x = 0 lies below xlow
    Densities zero{};
    EXPECT_EQ(evolve(1, 0.0, 10.0), zero);
    // Zero even without the factor x, which alone would already make the density array vanish.
    EXPECT_EQ(pdf(0, 0.0, 10.0), 0.0);
}

TEST(Cteq6Evolve, BetweenTheLastNodeAndOneTakesTheCubicOfTheLastFourNodes) {
    testing::TempDir dir;
    const HandTable t = small_table(node_value, 0.9);
    const std::string path = write_hand_table(dir, "t.cteq6", t);
    const ParsedTable parsed = parse_cteq_file(path, "cteq6");
    testing::load_set(1, path);
    evolve(1, 0.1, 10.0);
    // These points lie at or beyond node 8, so the cubic runs through x = 0.1, 0.3, 0.6 and 0.9.
    // The last point, just short of 1, must still give a finite number.
    for (double x : {0.9, 0.92, 0.97, 0.999999}) {
        const double v = pdf(0, x, 10.0);
        EXPECT_EQ(v, std::max(0.0, plain_value(parsed, 0, 0, x, 10.0, 3))) << x;
        EXPECT_TRUE(std::isfinite(v)) << x;
    }
    // continuous at the last node from below
    EXPECT_NEAR(pdf(0, std::nextafter(0.9, 0.0), 10.0), pdf(0, 0.9, 10.0), 1e-12);
}

TEST(Cteq6Evolve, ANegativeInterpolationIsZero) {
    testing::TempDir dir;
    // the gluon column changes sign between x nodes 6 and 7
    const HandTable t = small_table([](int, int k, int ix, int) { return k == 0 ? 1.0 - 0.3 * ix : 1.0; });
    const std::string path = write_hand_table(dir, "t.cteq6", t);
    const ParsedTable parsed = parse_cteq_file(path, "cteq6");
    testing::load_set(1, path);
    int negative = 0;
    for (double x = 0.3; x < 0.95; x += 0.01) {
        // The plain value is kept unclipped here, so that the test can tell where the library has
        // to clip.
        const double plain = plain_value(parsed, 0, 0, x, 10.0, 3);
        negative += plain < 0 ? 1 : 0;
        EXPECT_EQ(at(evolve(1, x, 10.0), 0), plain < 0 ? 0.0 : x * plain) << x;
    }
    // Without a negative point the loop would never exercise the clipping, and the test would pass
    // without showing anything.
    EXPECT_GT(negative, 0);
}

// A NaN in x or Q must survive the clipping at zero. Clipping with std::max(0.0, v) would turn it
// into 0, because a comparison with NaN is false. Flavours 6 and -6 do not come from the table and
// stay 0.
TEST(Cteq6Evolve, NaNGivesNaNForEveryDensityTheTableGives) {
    testing::TempDir dir;
    testing::load_set(1, write_model_set(dir, "m.cteq6", "cteq6", 0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (auto [x, Q] : {std::pair{nan, 10.0}, std::pair{0.1, nan}, std::pair{nan, nan}}) {
        const Densities f = evolve(1, x, Q);
        for (int flavour = -5; flavour <= 5; ++flavour) EXPECT_TRUE(std::isnan(at(f, flavour))) << flavour;
        EXPECT_EQ(at(f, 6), 0.0);
    }
}

struct StopCase {
    const char* what;
    std::function<void()> call;
    std::string message;
};

TEST(Cteq6Evolve, StopsWithTheMessageOfEachCheck) {
    testing::TempDir dir;
    HandTable t = small_table(node_value);
    t.x[0] = 1e-7;  // a first node above 0: x below it has no bin
    testing::load_set(1, write_hand_table(dir, "t.cteq6", t));
    // Both helpers return the call instead of making it, so that it runs inside EXPECT_THROW. They
    // capture by value because their parameters are gone by then.
    auto eval = [](double x, double Q) { return [=] { evolve(1, x, Q); }; };
    // Calls the interpolation directly: through evolve, an x above 1 is stopped earlier, with a
    // different message.
    auto parton = [](double x) {
        return [=] {
            std::int32_t imem = 0, code = 0;
            double xx = x, Q = 10.0;
            CtQxPartonX6(&imem, &code, &xx, &Q);
        };
    };
    // The case at x = 1 fixes the order of the checks: Q is tested before the shortcut that
    // answers zero there.
    const std::vector<StopCase> cases = {
        {"x below 0", eval(-0.5, 10.0), " X out of range in CtQxCtq6Pdf:  " + frame::free_real(-0.5)},
        {"x above 1", eval(1.5, 10.0), " X out of range in CtQxCtq6Pdf:  " + frame::free_real(1.5)},
        {"Q below Lambda", eval(0.1, 0.19), " Q out of range in CtQxCtq6Pdf:  " + frame::free_real(0.19)},
        {"Q below Lambda at x = 1", eval(1.0, 0.19), " Q out of range in CtQxCtq6Pdf:  " + frame::free_real(0.19)},
        {"x below the first node", eval(5e-8, 10.0), "Severe error: x <= 0 in CtQxPartonX6 x=  5.0000E-08"},
        {"x above 1 in the interpolation", parton(2.0), "Severe error: x > 1 in CtQxPartonX6 x=  2.0000E+00"},
    };
    // The direct interpolation calls need a current slot, and this sets it while stops still
    // behave normally.
    evolve(1, 0.1, 10.0);
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        testing::StopsThrow throws;
        testing::CapturedOutput out;
        EXPECT_THROW(c.call(), frame::Stopped);
        const auto lines = testing::split_lines(out.text());
        ASSERT_FALSE(lines.empty());
        // Only the last line is compared, since a range warning may come before the stop: x = 5e-8
        // also lies below xlow.
        EXPECT_EQ(lines.back(), c.message);
    }
    // and the process ends with status 1
    KELVOR_EXPECT_STOP(evolve(1, -0.5, 10.0), "X out of range in CtQxCtq6Pdf");
}

TEST(Cteq6Evolve, LightQuarkCodesAreSwappedAgainstTheDensityArray) {
    testing::TempDir dir;
    // constant columns: column k holds 10 + k
    testing::load_set(1, write_hand_table(dir, "t.cteq6", small_table([](int, int k, int, int) { return 10.0 + k; })));
    const double x = 0.02;
    const Densities f = evolve(1, x, 10.0);
    for (const Entry& e : cteq6_entries) {
        // Flavours 3 and -3 both expect 10 - 3 = 7 times x. Constant columns make the check
        // independent of the interpolation.
        const int k = e.code < 3 ? e.code : -e.code;
        EXPECT_DOUBLE_EQ(at(f, e.flavour), x * (10.0 + k)) << "flavour " << e.flavour;
    }
    EXPECT_DOUBLE_EQ(pdf(1, x, 10.0), 11.0);  // code 1 is u
    EXPECT_DOUBLE_EQ(pdf(2, x, 10.0), 12.0);  // code 2 is d
}

}  // namespace
}  // namespace kelvor::cteqtest
