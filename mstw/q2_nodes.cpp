#include "mstw/q2_nodes.hpp"

namespace kelvor::mstw {

NodeFault place_threshold_nodes(double mCharm, double mBottom, Q2Nodes& nodes) {
    auto& q = nodes.qq;
    auto qq = [&q](int i) -> double& { return q[i - 1]; };  // places counted from 1
    // A node that lands on its neighbour would leave a cell of no width (and
    // derivatives that divide by zero): such a mass is refused too. The lattice
    // is in log10 Q^2, so the nodes must differ there: an mq^2 an ulp above a
    // base node can share its log10.
    auto increasing = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (!(runtime_log10(qq(i)) < runtime_log10(qq(i + 1)))) return false;
        return true;
    };
    q = qqorig;

    const double mc2 = mCharm * mCharm;
    if (qq(1) >= mc2 || mc2 + threshold_gap >= qq(8)) return NodeFault::charm;
    if (qq(2) > mc2) {
        nodes.nqc0 = 2;
        qq(4) = qq(2);
        qq(5) = qq(3);
    } else if (qq(3) > mc2) {
        nodes.nqc0 = 3;
        qq(5) = qq(3);
    } else if (qq(6) > mc2) {
        nodes.nqc0 = 4;
    } else if (qq(7) > mc2) {
        nodes.nqc0 = 5;
        qq(4) = qq(6);
    } else {
        nodes.nqc0 = 6;
        qq(4) = qq(6);
        qq(5) = qq(7);
    }
    qq(nodes.nqc0) = mc2;
    qq(nodes.nqc0 + 1) = mc2 + threshold_gap;
    if (!increasing(1, 8)) return NodeFault::charm;

    const double mb2 = mBottom * mBottom;
    if (qq(12) >= mb2 || mb2 + threshold_gap >= qq(17)) return NodeFault::bottom;
    if (qq(13) > mb2) {
        nodes.nqb0 = 13;
        qq(15) = qq(13);
    } else if (qq(16) > mb2) {
        nodes.nqb0 = 14;
    } else {
        nodes.nqb0 = 15;
        qq(14) = qq(16);
    }
    qq(nodes.nqb0) = mb2;
    qq(nodes.nqb0 + 1) = mb2 + threshold_gap;
    if (!increasing(12, 17)) return NodeFault::bottom;
    return NodeFault::none;
}

}  // namespace kelvor::mstw
