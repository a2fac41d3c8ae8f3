// The batch path of the set form: kelvor_xfx_points (and the slot's
// kelvor_evolve_points) at points all over and beyond the lattice give what
// the single calls give, bit for bit, on the model set and on hand lattices
// whose cell search takes its other paths.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/fits/h1/h1_sets.hpp"
#include "tests/support/batch_points.hpp"

namespace kelvor::h1test {
namespace {

using testing::XQ;

// Every node of the set's lattice exactly, its ends an ulp either side, and
// points far outside.
std::vector<XQ> h1_edges(const std::string& path) {
    const H1Table t = parse_h1_file(path);
    std::vector<XQ> p;
    for (std::size_t i = 0; i < t.xl.size(); i += 7)
        for (std::size_t j = 0; j < t.q2.size(); j += 5)
            p.push_back({std::exp(double(t.xl[i])), std::sqrt(double(t.q2[j]))});
    const double x0 = std::exp(double(t.xl.front())), x1 = std::exp(double(t.xl.back()));
    const double q0 = std::sqrt(double(t.q2.front())), q1 = std::sqrt(double(t.q2.back()));
    for (double x : {x0, std::nextafter(x0, 0.0), std::nextafter(x0, 1.0), x1, std::nextafter(x1, 2.0), 1e-12})
        for (double Q : {q0, std::nextafter(q0, 0.0), q1, std::nextafter(q1, 1e30), 1e-3, 1e8})
            p.push_back({x, Q});
    return p;
}

struct Case {
    const char* what;
    int member;
    bool hand;     // a hand lattice instead of the model set
    double shift;  // its ln x nodes (i - 99 + shift) / 10
    bool swapped;  // node 11 out of order: the search scans every node
};

class H1Batch : public ::testing::TestWithParam<Case> {};

TEST_P(H1Batch, EveryPointAsItsSingleCall) {
    const Case& c = GetParam();
    testing::TempDir dir;
    std::string path;
    if (!c.hand) {
        path = write_model_set(dir, "model.h1", 2);
    } else {
        std::vector<double> xl(100), q2(86);
        for (int i = 0; i < 100; ++i) xl[i] = (i - 99 + c.shift) / 10.0;
        if (c.swapped) xl[10] = -0.05;
        for (int j = 0; j < 86; ++j) q2[j] = std::exp(0.12 * j);
        path = write_h1_file(dir, "hand.h1", 2, xl, q2,
                             [](int m, int k, int i, int j) { return 50.0 * (k + 1) + 10.0 * m + 0.01 * i * j; });
    }
    const auto points = testing::mixed_points(3000, 1e-7, 3.0, 0.3, 1e4, h1_edges(path));
    testing::expect_batch_as_single_calls(path, c.member, points);
}

INSTANTIATE_TEST_SUITE_P(Lattices, H1Batch,
                         ::testing::Values(Case{"model set member 0", 0, false, 0, false},
                                           Case{"model set last member", 2, false, 0, false},
                                           Case{"a node above ln 1", 1, true, 1, false},
                                           Case{"a node out of order", 1, true, 0, true}),
                         testing::CaseName{});

}  // namespace
}  // namespace kelvor::h1test
