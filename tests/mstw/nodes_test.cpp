// A member's Q^2 nodes: each threshold pair, mq^2 and mq^2 + 1e-6, takes its
// place among the base nodes; masses outside their windows are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mstw/q2_nodes.hpp"

namespace kelvor::mstw {
namespace {

struct NodeCase {
    double mcharm, mbottom;
    int nqc0, nqb0;
    std::vector<double> low;   // nodes 1..8
    std::vector<double> mid;   // nodes 12..17
};

class ThresholdNodes : public ::testing::TestWithParam<NodeCase> {};

TEST_P(ThresholdNodes, PlacesEachPairAmongTheBaseNodes) {
    const NodeCase& c = GetParam();
    Q2Nodes nodes;
    ASSERT_EQ(place_threshold_nodes(c.mcharm, c.mbottom, nodes), NodeFault::none);
    EXPECT_EQ(nodes.nqc0, c.nqc0);
    EXPECT_EQ(nodes.nqb0, c.nqb0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(nodes.qq[i], c.low[i]) << "node " << i + 1;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(nodes.qq[11 + i], c.mid[i]) << "node " << i + 12;
    for (int i = 1; i < nq; ++i) EXPECT_LT(nodes.qq[i - 1], nodes.qq[i]) << "node " << i + 1;
    EXPECT_EQ(nodes.qq[nq - 1], 1e9);
}

const double c14 = 1.4 * 1.4, c12 = 1.2 * 1.2, c11 = 1.1 * 1.1, c17 = 1.7 * 1.7, c19 = 1.9 * 1.9;
const double b475 = 4.75 * 4.75, b34 = 3.4 * 3.4, b55 = 5.5 * 5.5;
INSTANTIATE_TEST_SUITE_P(
    Masses, ThresholdNodes,
    ::testing::Values(
        NodeCase{1.4, 4.75, 4, 14, {1, 1.25, 1.5, c14, c14 + 1e-6, 2.5, 3.2, 4},
                 {10, 12, b475, b475 + 1e-6, 26, 40}},
        NodeCase{1.2, 4.75, 3, 14, {1, 1.25, c12, c12 + 1e-6, 1.5, 2.5, 3.2, 4},
                 {10, 12, b475, b475 + 1e-6, 26, 40}},
        NodeCase{1.1, 3.4, 2, 13, {1, c11, c11 + 1e-6, 1.25, 1.5, 2.5, 3.2, 4},
                 {10, b34, b34 + 1e-6, 12, 26, 40}},
        NodeCase{1.7, 5.5, 5, 15, {1, 1.25, 1.5, 2.5, c17, c17 + 1e-6, 3.2, 4},
                 {10, 12, 26, b55, b55 + 1e-6, 40}},
        NodeCase{1.9, 4.75, 6, 14, {1, 1.25, 1.5, 2.5, 3.2, c19, c19 + 1e-6, 4},
                 {10, 12, b475, b475 + 1e-6, 26, 40}}));

TEST(ThresholdNodes, RefusesMassesOutsideTheirWindows) {
    Q2Nodes nodes;
    // mc^2 must lie above node 1 (1 GeV^2), and its pair below node 8 (4 GeV^2)
    EXPECT_EQ(place_threshold_nodes(1.0, 4.75, nodes), NodeFault::charm);
    EXPECT_EQ(place_threshold_nodes(2.0, 4.75, nodes), NodeFault::charm);
    EXPECT_EQ(place_threshold_nodes(std::nextafter(1.0, 2.0), 4.75, nodes), NodeFault::none);
    // mb^2 above node 12 (10 GeV^2), its pair below node 17 (40 GeV^2)
    EXPECT_EQ(place_threshold_nodes(1.4, 3.0, nodes), NodeFault::bottom);
    EXPECT_EQ(place_threshold_nodes(1.4, 6.4, nodes), NodeFault::bottom);
    EXPECT_EQ(place_threshold_nodes(1.4, 6.3, nodes), NodeFault::none);
    // masses whose upper threshold node mq^2 + 1e-6 lands exactly on the base
    // node 1.25, 12 or 26 GeV^2: the pair would leave a cell of no width
    for (double mc : {1.1180335415362099, 1.7888541024913127}) {
        ASSERT_TRUE(mc * mc + 1e-6 == 1.25 || mc * mc + 1e-6 == 3.2);
        EXPECT_EQ(place_threshold_nodes(mc, 4.75, nodes), NodeFault::charm) << mc;
    }
    for (double mb : {3.4641014708001845, 5.0990194155347162}) {
        ASSERT_TRUE(mb * mb + 1e-6 == 12.0 || mb * mb + 1e-6 == 26.0);
        EXPECT_EQ(place_threshold_nodes(1.4, mb, nodes), NodeFault::bottom) << mb;
    }
    // masses whose lower threshold node mq^2 lies an ulp or so above the base
    // node 3.2 or 12 GeV^2: the nodes differ, their log10 do not, and the lattice
    // (in log10 Q^2) would again have a cell of no width
    struct SameLog { double mc, mb, node; NodeFault fault; };
    for (SameLog c : {SameLog{1.7888543819998319, 4.75, 3.2, NodeFault::charm},
                      SameLog{1.4, 3.4641016151377548, 12.0, NodeFault::bottom}}) {
        const double m2 = c.fault == NodeFault::charm ? c.mc * c.mc : c.mb * c.mb;
        ASSERT_GT(m2, c.node);
        ASSERT_EQ(runtime_log10(m2), runtime_log10(c.node));
        EXPECT_EQ(place_threshold_nodes(c.mc, c.mb, nodes), c.fault) << c.mc << " " << c.mb;
    }
}

}  // namespace
}  // namespace kelvor::mstw
