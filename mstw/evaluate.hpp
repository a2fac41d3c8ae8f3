// Evaluating all twelve combinations of a member at (log10 x, log10 Q^2): the
// bicubic value inside the lattice, the extrapolation rules outside it.
#pragma once

#include "mstw/locate.hpp"
#include "mstw/storage.hpp"

namespace kelvor::mstw {

struct MemberView {
    const double* xxl;
    const CellIndex* x_index;  // nullptr: locate by bisection
    const double* qql;
    const CellIndex* q_index;  // nullptr: locate by bisection
    const Cell* cells;
};

// inline: every evolve call makes one
inline MemberView member_view(const MstwSet& set, int member) {
    static const double* const x_nodes = xxl().data();
    static const CellIndex* const x_nodes_index = &x_index();
    const MemberLattice& lattice = set.lattices[static_cast<std::size_t>(member)];
    return {x_nodes, x_nodes_index, lattice.qql.data(), &lattice.q_index, set.member_cells(member)};
}

// out[ip - 1] for ip = 1..12. Inside the lattice (cells 1..63 in x, 1..47 in
// Q^2 as located) the bicubic value; below the first x node, above the last Q^2
// node, or both, the continuation from the two edge nodes. A point in no case
// (above x = 1, below the first Q^2 node) stops with "Error in ExtrapolateMSTWPDF".
void evaluate_all(const MemberView& v, double lx, double lq, double* out);

}  // namespace kelvor::mstw
