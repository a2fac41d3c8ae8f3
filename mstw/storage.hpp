// The MSTW backend's storage: the fixed lattice, and per slot the members'
// parameters, Q^2 nodes and bicubic coefficients, allocated when a set is read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "frame/locate.hpp"
#include "frame/page_array.hpp"
#include "frame/slot_stores.hpp"
#include "kelvor/mstw.h"

namespace kelvor::mstw {

constexpr int np = 12;          // stored parton combinations
constexpr int nx = 64;          // x nodes
constexpr int nq = 48;          // Q^2 nodes
constexpr int x_cells = nx - 1;
constexpr int q_cells = nq - 1;
constexpr int cells_per_member = x_cells * q_cells;

// The x nodes; 0.1 .. 1.0 in steps of 0.025 are the quarters of tenths k/40.
constexpr std::array<double, nx> xx = [] {
    std::array<double, nx> t{1e-6, 2e-6, 4e-6, 6e-6, 8e-6, 1e-5, 2e-5, 4e-5, 6e-5, 8e-5,
                             1e-4, 2e-4, 4e-4, 6e-4, 8e-4, 1e-3, 2e-3, 4e-3, 6e-3, 8e-3,
                             0.01, 0.014, 0.02, 0.03, 0.04, 0.06, 0.08};
    for (int k = 0; k < 37; ++k) t[27 + k] = (4 + k) / 40.0;
    return t;
}();

// The base Q^2 nodes (GeV^2); places 4, 5, 14, 15 (counted from 1) take the
// threshold pairs of each member.
constexpr std::array<double, nq> qqorig{
    1.0,   1.25,  1.5,   0,     0,     2.5,   3.2,   4.0,   5.0,   6.4,   8.0,   10.0,
    12.0,  0,     0,     26.0,  40,    64,    100,   160,   240,   400,   640,   1000,
    1800,  3200,  5600,  1e4,   1.8e4, 3.2e4, 5.6e4, 1e5,   1.8e5, 3.2e5, 5.6e5, 1e6,
    1.8e6, 3.2e6, 5.6e6, 1e7,   1.8e7, 3.2e7, 5.6e7, 1e8,   1.8e8, 3.2e8, 5.6e8, 1e9};

// log10 of the x nodes, the same for every set.
const std::array<double, nx>& xxl();

// log10 evaluated at run time even for a constant argument: a value the
// compiler folds may differ in the last bit from the library function.
double runtime_log10(double v);

// The header values of one member.
struct MemberParameters {
    double scales[2] = {};      // the two reals of the first labelled line, kept
    double mCharm = 0;          // GeV
    double mBottom = 0;         // GeV
    double alphas_q0 = 0;       // alpha_s at Q0 = 1 GeV
    double alphas_mz = 0;       // kept
    std::int32_t alphas_order = 0;  // 2 also selects the wide grid layout
    std::int32_t max_flavours = 0;  // 3, 4 or 5
    std::int32_t extra_flavours = 0;  // nExtraFlavours: 1 if the photon is stored
};

// A start for the walk to the cell of a value (frame/locate.hpp).
using frame::CellIndex;

// A member's Q^2 lattice: log10 of its nodes and the threshold places
// (counted from 1, as nqc0 and nqb0).
struct MemberLattice {
    std::array<double, nq> qql{};
    std::int32_t nqc0 = 0, nqb0 = 0;
    CellIndex q_index;
};

// The 16 coefficients of all 12 combinations of one cell, side by side:
// c[k][ip - 1] multiplies t^(i-1) u^(j-1), k = 4(i-1) + (j-1).
struct Cell {
    double c[16][np];
};

// The last alpha_s preparation of a slot (the contents of the state blocks).
struct AlphasState {
    mstw_colour_block colour;
    mstw_rzeta_block rzeta;
    mstw_betacom_block betacom;
    mstw_aspar_block aspar;
    mstw_frrat_block frrat;
    mstw_asinp_block asinp;
    mstw_asfthr_block asfthr;
    mstw_varflv_block varflv;
    mstw_nffix_block nffix;
    mstw_dzerox_block dzerox;
};

// The coefficient store of a slot, in pages of its own (page-aligned, so a
// cell is 24 cache lines and no vector load of its coefficients straddles two).
constexpr std::size_t cache_line = 64;
static_assert(sizeof(Cell) % cache_line == 0);

struct SlotStore {
    std::int32_t nmem = 0;
    std::vector<MemberParameters> members;    // 0..nmem
    std::vector<MemberLattice> lattices;      // 0..nmem
    frame::PageArray<Cell> cells;             // member-major, then x cell, then Q^2 cell

    // selection state: the masses handed to the alpha_s evolution, and the state
    // it left
    double mcharmsave = 0, mbottomsave = 0, mtopsave = 0;
    AlphasState alphas{};

    const Cell* member_cells(int member) const {
        return cells.data() + static_cast<std::size_t>(member) * cells_per_member;
    }
    std::size_t bytes() const;  // what the slot holds
};

// The stores of the three slots; get(nset) is nullptr before a set is read
// into slot nset.
extern frame::SlotStores<SlotStore> slot_stores;
inline SlotStore* slot_store(int nset) { return slot_stores.get(nset); }

// The store and member of the current call (getnset, getnmem); a slot without an
// MSTW set or a member outside it is a fatal stop naming the routine.
struct Current {
    int iset;
    int imem;
    SlotStore& store;
};
Current current(const char* routine);

}  // namespace kelvor::mstw
