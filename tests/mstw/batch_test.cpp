// The batch path of the set form: kelvor_xfx_points (and the slot's
// kelvor_evolve_points_photon) at points all over and beyond the lattice give
// what the single calls give, bit for bit, and stop where they stop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/mstw/mstw_sets.hpp"
#include "tests/support/batch_points.hpp"

namespace kelvor::testing {
namespace {

// The lattice's edges and the places where the evaluation changes its rule:
// the first x node and an ulp below it, x = 1 and an ulp below, Q^2 = 1 and
// just below (the power law), the last Q^2 node and just above
// (extrapolation), and both threshold pairs at and inside their gaps.
std::vector<XQ> mstw_edges(const MstwSetRecipe& r) {
    std::vector<XQ> p;
    const double mc2 = r.mcharm * r.mcharm, mb2 = r.mbottom * r.mbottom;
    for (double x : {1e-6, std::nextafter(1e-6, 0.0), 3e-7, 0.0123, std::nextafter(1.0, 0.0), 1.0})
        for (double q2 : {1.0, std::nextafter(1.0, 0.0), 0.3, 1e9, std::nextafter(1e9, 2e9), 4e9, mc2,
                          mc2 + 5e-7, mc2 + 1e-6, mb2, mb2 + 5e-7, mb2 + 1e-6, 17.3})
            p.push_back({x, std::sqrt(q2)});
    return p;
}

struct Case {
    const char* what;
    int order;  // 2: the wide layout
    int member;
};

class MstwBatch : public ::testing::TestWithParam<Case> {};

TEST_P(MstwBatch, EveryPointAsItsSingleCall) {
    TempDir dir;
    MstwSetRecipe recipe;
    recipe.order = GetParam().order;
    recipe.members = 2;
    recipe.asymmetry = 0.05;  // quark and antiquark differ
    const std::string path = write_mstw_set(dir, "batch", recipe);
    // 3000 points: blocks of the batch end inside and after the edges
    const auto points = mixed_points(3000, 1e-8, 1.0, 0.4, 1e5, mstw_edges(recipe));
    expect_batch_as_single_calls(path, GetParam().member, points);
}

INSTANTIATE_TEST_SUITE_P(Sets, MstwBatch,
                         ::testing::Values(Case{"member 0", 1, 0}, Case{"last member", 1, 2},
                                           Case{"wide layout", 2, 1}),
                         CaseName{});

}  // namespace
}  // namespace kelvor::testing
