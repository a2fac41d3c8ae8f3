// The batch path of the CTEQ tables (kelvor_xfx_points, and the slot's
// kelvor_evolve_points_photon) at points all over and beyond each table give
// what the single calls give, bit for bit, with the same stops; on model sets
// of every read variant and on hand tables that take the other paths (codes
// outside +-nflmax, an x node 0 above xlow, a last x node below 1, a Q range
// reaching below Lambda).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kelvor/batch.h"
#include "kelvor/set.h"
#include "tests/cteq/cteq_sets.hpp"
#include "tests/support/batch_points.hpp"

namespace kelvor::cteqtest {
namespace {

using testing::XQ;

// Every x node and the Q of every t node, exactly and an ulp either side,
// crossed with a few points inside.
std::vector<XQ> table_edges(const std::string& path, const std::string& key) {
    const ParsedTable t = parse_cteq_file(path, key);
    std::vector<double> xs{t.xlow, std::nextafter(t.xlow, 0.0)}, qs{t.qlow, t.qhigh, std::nextafter(t.qhigh, 1e30)};
    for (double x : t.x)
        for (double v : {x, std::nextafter(x, 0.0), std::nextafter(x, 2.0)}) xs.push_back(v);
    for (double tt : t.t) qs.push_back(t.lambda * std::exp(std::exp(tt)));
    qs.push_back(std::nextafter(t.lambda, 0.0));
    qs.push_back(t.lambda);
    std::vector<XQ> p;
    for (double x : xs)
        for (double Q : {qs[0], 7.0, qs.back()}) p.push_back({x, Q});
    for (double Q : qs)
        for (double x : {1e-3, 0.3}) p.push_back({x, Q});
    return p;
}

// The range warnings (and the code warning) count for the whole process:
// spent here, so that the single calls and the batch print alike (nothing but
// what stops).
void spend_warnings(const std::string& path) {
    testing::CapturedOutput quiet;
    kelvor_set* set = kelvor_open(path.c_str());
    ASSERT_NE(set, nullptr) << kelvor_error();
    double f[13];
    for (int i = 0; i < 11; ++i) {
        kelvor_xfx(set, 0, 1e-12, 10.0, f);
        kelvor_xfx(set, 0, 0.1, 1e9, f);
    }
    kelvor_close(set);
}

struct Case {
    const char* what;
    std::string key;
    int member;
    Options options;    // for a model set
    bool hand = false;  // else a hand table
    int nflmax = 5;
    double x0 = 0.0, last_x = 1.0;
    double lowest_x = 1e-8;  // of the random points
    double qlow = 1.3;       // of a hand table (Lambda 0.2)
};

class CteqBatch : public ::testing::TestWithParam<Case> {};

TEST_P(CteqBatch, EveryPointAsItsSingleCall) {
    const Case& c = GetParam();
    testing::TempDir dir;
    std::string path;
    if (!c.hand) {
        path = write_model_set(dir, "model.set", c.key, 2, c.options);
    } else {
        HandTable t;
        t.key = c.key;
        t.nmem = 2;
        t.nflmax = c.nflmax;
        t.x = {c.x0, 2e-4, 1e-3, 0.01, 0.05, 0.1, 0.3, 0.6, c.last_x};
        t.xlow = 1e-4;
        t.t_nodes = {1.3, 2.0, 4.0, 10.0, 30.0, 100.0, 1000.0};
        t.qlow = c.qlow;
        t.qhigh = 1000.0;
        t.value = [](int m, int k, int ix, int it) { return 0.5 + 0.1 * k - 0.07 * ix + 0.11 * it * it + 0.01 * m; };
        path = write_hand_table(dir, "hand.set", t);
    }
    spend_warnings(path);
    const auto points = testing::mixed_points(3000, c.lowest_x, 1.2, 0.1, 4e5, table_edges(path, c.key));
    testing::expect_batch_as_single_calls(path, c.member, points);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, CteqBatch,
    ::testing::Values(Case{"cteq6 model member 1", "cteq6", 1, {}},
                      Case{"cteq6 model small lattice", "cteq6", 2, {{"nxtop", "5"}, {"nttop", "3"}}},
                      Case{"cteq65 model", "cteq65", 1, {}},
                      Case{"cteq66 model", "cteq66", 2, {}},
                      Case{"cteq65s model", "cteq65s", 1, {{"asymmetry", "0.1"}}},
                      Case{"cteq65c model", "cteq65c", 0, {{"asymmetry", "0.1"}}},
                      Case{"cteq6 codes beyond nflmax", "cteq6", 1, {}, true, 3},
                      Case{"cteq6 x node 0 above xlow", "cteq6", 1, {}, true, 5, 1.5e-4, 1.0, 1e-4},
                      Case{"cteq6 last x node below 1", "cteq6", 2, {}, true, 5, 0.0, 0.9},
                      Case{"cteq65c codes beyond nflmax", "cteq65c", 1, {}, true, 3},
                      Case{"cteq6 Q range below Lambda", "cteq6", 1, {}, true, 5, 0.0, 1.0, 1e-8, 0.12}),
    testing::CaseName{});

// In a fresh process, where no warning has been printed yet: the batch prints
// the warnings of its points where their single calls print them, and a stop
// leaves the points before it written and the points after it unevaluated.
TEST(CteqBatchDeathTest, WarningsAndStopInThePointsOrder) {
    expect_in_fresh_process([] {
        testing::TempDir dir;
        const std::string path = write_model_set(dir, "m.cteq6", "cteq6", 0);
        kelvor_set* set = kelvor_open(path.c_str());
        if (set == nullptr) return std::string("cannot open the set: ") + kelvor_error();
        const std::vector<double> x{0.1, 1e-8, 0.2, 1.5, 0.1}, Q{10.0, 10.0, 20.0, 10.0, 10.0};
        std::vector<double> f(13 * x.size(), -1.0);
        std::string printed;
        int status = 0;
        {
            testing::CapturedOutput captured;
            status = kelvor_xfx_points(set, 0, x.size(), x.data(), Q.data(), f.data());
            printed = captured.text();
        }
        const std::string error = kelvor_error();
        std::string problems;
        const std::string x_warning = " WARNING:  X= 0.10000E-07 OUT OF RANGE\n";
        std::string eight;
        for (int i = 0; i < 8; ++i) eight += x_warning;
        if (printed != eight) problems += "the batch printed\n" + printed + "instead of eight X warnings\n";
        if (status == 0 || error.find("X out of range in CtQxCtq6Pdf") == std::string::npos)
            problems += "no stop at x = 1.5: " + error + "\n";
        testing::CapturedOutput quiet;
        for (std::size_t i = 0; i < 3; ++i) {
            double single[13];
            kelvor_xfx(set, 0, x[i], Q[i], single);
            if (std::memcmp(single, &f[13 * i], sizeof single) != 0)
                problems += "point " + std::to_string(i) + " differs from its single call\n";
        }
        // the call's densities start at 0; the point after the stop, which
        // has densities far from 0, is not evaluated
        for (std::size_t i = 4 * 13; i < f.size(); ++i)
            if (f[i] != 0.0) problems += "the point after the stop was evaluated\n";
        kelvor_close(set);
        return problems;
    });
}

}  // namespace
}  // namespace kelvor::cteqtest
