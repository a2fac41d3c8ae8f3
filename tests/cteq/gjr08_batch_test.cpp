// The batch path of GJR08 (kelvor_xfx_points, and the slot's
// kelvor_evolve_points_photon) at points all over and beyond the fixed
// lattice give what the single calls give, bit for bit, for the three kinds
// of sets the name picks: with charm and bottom, without, and leading order
// (defined below 0.5 GeV^2 too).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cteq/gjr08.hpp"
#include "tests/cteq/cteq_sets.hpp"
#include "tests/support/batch_points.hpp"

namespace kelvor::cteqtest {
namespace {

using testing::XQ;

// Every few nodes of the lattice exactly, its ends an ulp either side, and
// points far outside.
std::vector<XQ> lattice_edges() {
    const auto l = cteq::gjr08_lattice();
    const std::vector<double> x(l.begin(), l.begin() + 118), q2(l.begin() + 118, l.end());
    std::vector<XQ> p;
    for (std::size_t i = 0; i < x.size(); i += 5)
        for (std::size_t j = 0; j < q2.size(); j += 7) p.push_back({x[i], std::sqrt(q2[j])});
    const double x0 = x.front(), x1 = x.back(), q0 = std::sqrt(q2.front()), q1 = std::sqrt(q2.back());
    for (double xe : {x0, std::nextafter(x0, 0.0), x1, std::nextafter(x1, 2.0), 1e-12, 1.0})
        for (double Q : {q0, std::nextafter(q0, 0.0), q1, std::nextafter(q1, 1e30), 0.6, 1e-3, 1e6})
            p.push_back({xe, Q});
    return p;
}

struct Case {
    const char* what;
    std::string name;
    int member;
};

class Gjr08Batch : public ::testing::TestWithParam<Case> {};

TEST_P(Gjr08Batch, EveryPointAsItsSingleCall) {
    const Case& c = GetParam();
    testing::TempDir dir;
    const std::string path = write_model_set(dir, "model.gjr08", "gjr08", 2, {}, c.name);
    const auto points = testing::mixed_points(3000, 1e-10, 1.5, 0.2, 2e4, lattice_edges());
    testing::expect_batch_as_single_calls(path, c.member, points);
}

INSTANTIATE_TEST_SUITE_P(Sets, Gjr08Batch,
                         ::testing::Values(Case{"with charm and bottom", "GJR08VFnloE", 1},
                                           Case{"without charm and bottom", "GJR08FFnloE", 2},
                                           Case{"leading order", "GJR08LOE", 0}),
                         testing::CaseName{});

}  // namespace
}  // namespace kelvor::cteqtest
