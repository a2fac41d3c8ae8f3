// The MRST2006 backend's lattice and set: 31 members of seven
// densities on 64 x nodes by 48 Q^2 nodes in (log10 x, log10 Q^2), charm and
// bottom on sub-lattices that start at their thresholds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "frame/page_array.hpp"
#include "mrst/family.hpp"
#include "mrst/lattice.hpp"
#include "mrst/bicubic.hpp"

namespace kelvor::mrst2006 {

constexpr int nx = 64;             // x nodes
constexpr int nq = 48;             // Q^2 nodes of the main lattice
constexpr int np = 30;             // highest member number held
constexpr int members = np + 1;
constexpr int nqc = 44;            // charm sub-lattice: main nodes 5..48
constexpr int nqb = 34;            // bottom sub-lattice: main nodes 15..48
constexpr int charm_index = 4;     // last main Q^2 node below the charm threshold
constexpr int bottom_index = 14;   // last main Q^2 node below the bottom threshold
constexpr int light = 7;           // densities on the main lattice

// The threshold pair values: the squares formed as products, and each less
// 0.000001 (2.0449 typed as a decimal is another double).
constexpr double mc2 = 1.43 * 1.43;
constexpr double mb2 = 4.3 * 4.3;
constexpr double mc2_below = mc2 - 0.000001;
constexpr double mb2_below = mb2 - 0.000001;

// The x nodes; 0.1 .. 1.0 in steps of 0.025 are the decimals k/40, and the
// quotient is the double nearest that decimal, as the literal is.
constexpr std::array<double, nx> xx = [] {
    std::array<double, nx> t{1e-6, 2e-6, 4e-6, 6e-6, 8e-6, 1e-5, 2e-5, 4e-5, 6e-5, 8e-5,
                             1e-4, 2e-4, 4e-4, 6e-4, 8e-4, 0.001, 0.002, 0.004, 0.006, 0.008,
                             0.01, 0.014, 0.02, 0.03, 0.04, 0.06, 0.08};
    for (int k = 0; k < 37; ++k) t[static_cast<std::size_t>(27 + k)] = (4 + k) / 40.0;
    return t;
}();

// The Q^2 nodes (GeV^2), with the threshold pairs at places 4, 5 and 14, 15.
constexpr std::array<double, nq> qq{
    1.0,    1.25,   1.5,    mc2_below, mc2,    2.5,    3.2,    4.0,    5.0,    6.4,
    8.0,    10.0,   12.0,   mb2_below, mb2,    26.0,   40.0,   64.0,   100.0,  160.0,
    240.0,  400.0,  640.0,  1000.0,    1800.0, 3200.0, 5600.0, 1e4,    1.8e4,  3.2e4,
    5.6e4,  1e5,    1.8e5,  3.2e5,     5.6e5,  1e6,    1.8e6,  3.2e6,  5.6e6,  1e7,
    1.8e7,  3.2e7,  5.6e7,  1e8,       1.8e8,  3.2e8,  5.6e8,  1e9};

// log10 of the nodes, by the same function as the log10 x and log10 Q^2 of
// an evolve call (computed at run time, never folded by the compiler), so a
// point on a node lands on it exactly. The charm and bottom axes start at
// main nodes 5 and 15. Each axis has its bin table for locating.
using Axes = mrst::LatticeAxes<nx, nq, nqc, nqb>;
const Axes& axes();

double runtime_log10(double v);

// The densities of a cell, in the order of its columns: the seven of the
// main lattice, then charm and bottom.
enum Density : int { upv, dnv, glu, usea, str, dsea, sbar, chm, bot };
constexpr int columns = 9;

// Cells per member, x cell outer: the main lattice's; each holds the seven
// main densities, and charm and bottom where their sub-lattices cover it
// (sub-lattice cell (i, j) in main cell (i, j + 4) for charm, (i, j + 14) for
// bottom; zero below).
constexpr std::size_t member_cells = std::size_t{nx - 1} * (nq - 1);

// A set as read: the lines of its 31 members (63 x 48 of nine fields each),
// and their cells, member-major, each member's computed on its first use.
// nmem is 30 whatever the file's first record says.
constexpr int fields = 9;
constexpr std::size_t lines_per_member = std::size_t{nx - 1} * nq;

struct Store : mrst::MemberCells<columns> {
    Store() {
        cells_per_member = member_cells;
        values_per_member = lines_per_member * fields;
    }

private:
    void fill(const double* lines, mrst::Cell<columns>* cells) const override;
};

// The store of slot nset, nullptr while the slot holds no MRST2006 set.
const Store* slot_store(int nset);

}  // namespace kelvor::mrst2006
