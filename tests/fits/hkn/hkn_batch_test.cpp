// The batch path of the set form: kelvor_xfx_points (and the slot's
// kelvor_evolve_points) at points all over and beyond the lattice give what
// the single calls give, bit for bit, and stop where they stop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/fits/hkn/hkn_sets.hpp"
#include "tests/support/batch_points.hpp"

namespace kelvor::hkntest {
namespace {

using testing::XQ;

// Every seventh node pair exactly, and the ends of the range (x in
// [1e-9, 1], Q^2 in [1, 1e8]) with an ulp on either side.
std::vector<XQ> hkn_edges() {
    std::vector<XQ> p;
    const auto& xs = x_nodes();
    const auto& qs = q2_nodes();
    for (std::size_t i = 0; i < xs.size(); i += 7)
        for (std::size_t j = 0; j < qs.size(); j += 4) p.push_back({xs[i], std::sqrt(qs[j])});
    for (double x : {1e-9, std::nextafter(1e-9, 0.0), std::nextafter(1e-9, 1.0), std::nextafter(1.0, 0.0), 1.0})
        for (double q2 : {1.0, std::nextafter(1.0, 0.0), std::nextafter(1.0, 2.0), 1e8, std::nextafter(1e8, 2e8)})
            p.push_back({x, std::sqrt(q2)});
    return p;
}

class HknBatch : public ::testing::TestWithParam<int> {};

TEST_P(HknBatch, EveryPointAsItsSingleCall) {
    testing::TempDir dir;
    const std::string path = write_model_set(dir, "batch.hkn", 2);
    // inside mostly: a point outside the range stops, and the batch is
    // called again after it
    const auto points = testing::mixed_points(3000, 1e-9, 1.0, 1.0, 1e4, hkn_edges());
    testing::expect_batch_as_single_calls(path, GetParam(), points);
}

INSTANTIATE_TEST_SUITE_P(Members, HknBatch, ::testing::Values(0, 2));

}  // namespace
}  // namespace kelvor::hkntest
