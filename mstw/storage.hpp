// The MSTW backend's storage: the fixed lattice, and per set the members'
// parameters, Q^2 nodes and bicubic coefficients, allocated when a set is
// read, with each member's alpha_s preparation made on its first use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/backend.hpp"
#include "frame/locate.hpp"
#include "frame/member_state.hpp"
#include "frame/page_array.hpp"
#include "frame/prefetch.hpp"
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

// The cell index of the x nodes (locate.cpp).
const CellIndex& x_index();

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

// An alpha_s preparation: the contents of the state blocks it fills.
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

// The masses handed to the alpha_s evolution.
struct AlphasMasses {
    double charm, bottom, top;
};

// A member's alpha_s preparation, as selecting it makes it: the masses
// handed to the evolution and the state it left.
struct MemberAlphas {
    AlphasMasses masses;
    AlphasState state;
};

// The coefficient store of a set, in pages of its own (page-aligned, so a
// cell is 24 cache lines and no vector load of its coefficients straddles two).
static_assert(sizeof(Cell) % frame::cache_line_bytes == 0);

// One set as read: members 0..nmem (SetData::nmem). Each member's grid lines
// are kept as read; its coefficients are computed on the member's first use
// (selection, or evaluation through a handle), once per set.
struct CellsBuilt {};
struct MstwSet : core::SetData {
    // log10 of the x nodes and their cell index, the same for every set: held
    // here so that a call reaches them without a guard
    const double* x_nodes = xxl().data();
    const CellIndex* x_nodes_index = &x_index();
    std::vector<MemberParameters> members;    // 0..nmem
    std::vector<MemberLattice> lattices;      // 0..nmem
    // member m's 63 x 48 grid lines (x node outer), of line_values(m) values
    // each, from grid_start[m] on
    frame::PageArray<double> grid;
    std::vector<std::size_t> grid_start;
    // member-major, then x cell, then Q^2 cell: address space for every
    // member, whose pages take memory once the member's cells are written
    mutable frame::PageArray<Cell> cells;
    frame::MemberState<CellsBuilt> coefficients;
    // each member's alpha_s preparation, made on its first use
    frame::MemberState<MemberAlphas> alphas;

    // The member's cells, computed if they are not yet.
    const Cell* member_cells(int member) const {
        if (coefficients.built(static_cast<std::size_t>(member)) == nullptr) build_cells(member);
        return cells.data() + static_cast<std::size_t>(member) * cells_per_member;
    }
    // The member's cells if they are computed, else nullptr.
    const Cell* built_cells(int member) const {
        if (coefficients.built(static_cast<std::size_t>(member)) == nullptr) return nullptr;
        return cells.data() + static_cast<std::size_t>(member) * cells_per_member;
    }
    void build_cells(int member) const;  // read.cpp
    // The member's charm and bottom mass, and the top mass its evolution
    // uses, as selecting it publishes them (select.cpp).
    bool masses(std::int32_t member, double (&charm_bottom_top)[3]) const override;
    std::size_t bytes() const;  // what the set holds, every member's cells counted
};

// Every member's cells at once: what a caller who wants all members up front
// asks for (the memory and load time of a set whose cells are all computed).
void prepare_all_members(const MstwSet& set);

// What a slot holds: its set (the name the tests and benches know).
using SlotStore = MstwSet;

// The sets of the three slots.
extern frame::SlotStores<const MstwSet> slot_stores;
// The set of slot nset, nullptr before a set is read into it. For the tests
// and benches, which only read it.
inline SlotStore* slot_store(int nset) { return const_cast<SlotStore*>(slot_stores.get(nset)); }

// The set and member of the current call (getnset, getnmem); a slot without an
// MSTW set or a member outside it is a fatal stop naming the routine.
struct Current {
    int imem;
    const MstwSet& set;
};
Current current(const char* routine);

// The set form (read.cpp): the section into a new set, and the set made
// slot nset's.
std::shared_ptr<const core::SetData> open_set(const core::SetSource& source);
void attach_set(std::int32_t nset, std::shared_ptr<const core::SetData> set);

// A slot's member may have been set without a selection (initevolvepdf):
// one outside the set stops as the slot's own routine stops, naming it.
[[noreturn, gnu::cold]] void member_out_of_range(std::int32_t member, const char* routine);
inline const MstwSet& checked(const core::SetData& data, std::int32_t member, const char* routine) {
    const auto& set = static_cast<const MstwSet&>(data);
    if (member < 0 || member > set.nmem) member_out_of_range(member, routine);
    return set;
}

// x*f of flavours -6..6 into f[0..12] and x*photon of member `member` at
// (x, Q) (evolve.cpp).
void evolve(const MstwSet& set, int member, double x, double Q, double* f, double* photon);
// The set form's evolve (photon may be null) and its batch: f[13 i ..] and
// photon[i] at (x[i], Q[i]), i < n, each bit for bit as evolve gives it.
void set_xfx(const core::SetData& set, std::int32_t member, double x, double Q, double* f, double* photon);
void set_xfx_points(const core::SetData& set, std::int32_t member, std::size_t n, const double* x,
                    const double* Q, double* f, double* photon);

// The member's alpha_s preparation, made on its first use (select.cpp); a
// preparation that stops leaves the member unprepared.
const MemberAlphas& member_alphas(const MstwSet& set, int member);

// alpha_s of the member at Q (alfa.cpp).
double member_alphas_at(const MstwSet& set, int member, double Q);

}  // namespace kelvor::mstw
