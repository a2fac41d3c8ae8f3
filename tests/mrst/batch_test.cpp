// The batch paths of the set form: kelvor_xfx_points (and the slot's
// kelvor_evolve_points_photon) at points all over and beyond each lattice give
// what the single calls give, bit for bit, with the same messages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/mrst/mrst_sets.hpp"
#include "tests/support/batch_points.hpp"

namespace kelvor::testing {
namespace {

// The lattices' x ends (1e-6 for MRST2006, 1e-5 for MRST and MRST QED) and
// x = 1, and Q^2 across the places where the evaluation changes its rule:
// the lowest nodes (1 and 1.25) and below, the heavy-quark starts and
// threshold pairs (2.0449, 2.045, 18.49, 18.5), the last nodes (1e7, 1e9)
// and above.
std::vector<XQ> mrst_edges() {
    std::vector<XQ> p;
    for (double x : {1e-6, std::nextafter(1e-6, 0.0), 1e-5, std::nextafter(1e-5, 0.0), 3e-7, 0.02,
                     std::nextafter(1.0, 0.0), 1.0})
        for (double q2 : {1.0, std::nextafter(1.0, 0.0), 1.25, std::nextafter(1.25, 0.0), 1.2625, 0.9,
                          1.43 * 1.43 - 0.000001, 1.43 * 1.43, 2.04489999, 2.045, 2.0450001, 4.3 * 4.3 - 0.000001,
                          4.3 * 4.3, 18.5, 18.500001, 1e7, 2e7, 1e9, 3e9})
            p.push_back({x, std::sqrt(q2)});
    return p;
}

// Beside nodes of a lattice, where a cell guessed from a point's bits is most
// often wrong: every x node given and its neighbours, at each Q^2 given and
// its neighbours.
std::vector<XQ> beside(const std::vector<double>& x_nodes, const std::vector<double>& q2_nodes) {
    std::vector<XQ> p;
    for (double q2 : q2_nodes) {
        const double Q0 = std::sqrt(q2);
        for (double Q : {std::nextafter(Q0, 0.0), Q0, std::nextafter(Q0, 1e300)})
            for (double x0 : x_nodes)
                for (double x : {std::nextafter(x0, 0.0), x0, std::nextafter(x0, 2.0)}) p.push_back({x, Q});
    }
    return p;
}

struct Case {
    const char* what;
    const char* family;
    int member;
};

class MrstBatch : public ::testing::TestWithParam<Case> {};

TEST_P(MrstBatch, EveryPointAsItsSingleCall) {
    TempDir dir;
    const std::string path = write_family_set(dir, GetParam().family, "batch.set", 2);
    // 3000 points: blocks of the batch end inside and after the edges
    const auto points = mixed_points(3000, 1e-8, 1.0, 0.5, 1e5, mrst_edges());
    expect_batch_as_single_calls(path, GetParam().member, points);
}

TEST(MrstBatchNodes, EveryPointBesideTheNodesAsItsSingleCall) {
    const std::vector<double> x_nodes = {1e-6, 2e-6, 4e-6, 6e-6, 8e-6, 1e-5, 2e-5, 4e-5, 6e-5, 8e-5, 1e-4,
                                         2e-4, 4e-4, 6e-4, 8e-4, 1e-3, 2e-3, 4e-3, 6e-3, 8e-3, 0.01, 0.014,
                                         0.02, 0.03, 0.04, 0.06, 0.08, 0.1,  0.125, 0.575, 0.6, 0.65, 0.7,
                                         0.75, 0.8,  0.9,  0.975, 1.0};
    // MRST2006's and the MRST lattices' Q^2 nodes about the heavy quarks and
    // the ends
    const std::vector<double> q2_nodes = {1.0,  1.25, 1.5,  2.0,    1.43 * 1.43 - 0.000001, 1.43 * 1.43, 2.045, 2.5,
                                          12.0, 18.0, 18.5, 4.3 * 4.3 - 0.000001, 4.3 * 4.3, 26.0, 1e4, 1e7,
                                          5.6e8, 1e9};
    const std::vector<XQ> points = beside(x_nodes, q2_nodes);
    TempDir dir;
    for (const char* family : {"mrst2006", "mrst", "mrstqed"}) {
        SCOPED_TRACE(family);
        expect_batch_as_single_calls(write_family_set(dir, family, std::string(family) + ".set", 2), 1, points);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, MrstBatch,
                         ::testing::Values(Case{"MRST2006 member 0", "mrst2006", 0},
                                           Case{"MRST2006 member 2", "mrst2006", 2},
                                           Case{"MRST member 1", "mrst", 1},
                                           Case{"MRST QED member 2", "mrstqed", 2}),
                         CaseName{});

}  // namespace
}  // namespace kelvor::testing
