// A member's Q^2 nodes: the base nodes with the charm and bottom threshold
// pairs (mq^2, mq^2 + 1e-6) moved into places 4..6 and 14..16.
#pragma once

#include <array>
#include <cstdint>

#include "mstw/storage.hpp"

namespace kelvor::mstw {

constexpr double threshold_gap = 1e-6;  // GeV^2 between the two nodes of a pair

struct Q2Nodes {
    std::array<double, nq> qq{};
    std::int32_t nqc0 = 0, nqb0 = 0;  // places of the lower threshold nodes, from 1
};

enum class NodeFault { none, charm, bottom };

// Builds the nodes for the masses (GeV); a mass outside its window leaves
// them incomplete and says which.
NodeFault place_threshold_nodes(double mCharm, double mBottom, Q2Nodes& nodes);

}  // namespace kelvor::mstw
