// The grid store both NNPDF backends share: per slot, the x and Q^2 nodes and
// the member grids of the set read into it (of either format), and the values
// its init put into the alpha_s blocks. The operations both formats have in
// common (read, init, pdf, alfa, the slot transactions) are here too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "frame/page_array.hpp"
#include "frame/slot_stores.hpp"

namespace kelvor::nnpdf {

constexpr int x_places = 100;   // x node places of a slot
constexpr int q2_places = 50;   // Q^2 node places of a slot (and of every grid)
constexpr int flavours = 13;    // -6..6

// The two section formats.
struct Format {
    const char* name;        // "NNPDF 1.x", "NNPDF 2.0"
    const char* prefix;      // operation prefix in messages: "nnpdfint", "nnpdfint20"
    int x_nodes;             // nodes per grid column and the expected NX: 60, 100
};
extern const Format nnpdf10;
extern const Format nnpdf20;

// What init puts into the alpha_s blocks for a slot.
struct AlphasParameters {
    std::int32_t order = 0;      // nnpdf10evflags position 1
    double q2fit = 0.0;          // nnpdf10evscale position 1
    double mass2[3] = {};        // nnpdf10vfns positions 1..3
    double alphas = 0.0;         // position 4
    double scale2 = 0.0;         // position 5
};

// One slot's set. The grids lie as the file holds them: member, then x node,
// then Q^2 node, then the thirteen flavours, so the values of all flavours at
// a window's Q^2 nodes are one run for each of its x nodes.
struct GridSet {
    const Format* format = nullptr;
    std::int32_t nx = 0, nq2 = 0;              // node counts as read
    std::array<double, x_places> x{};          // x nodes; places beyond nx zero
    std::array<double, q2_places> q2{};        // Q^2 nodes
    std::array<double, x_places> ln_x{};       // their natural logarithms
    std::array<double, q2_places> ln_q2{};
    std::int32_t nrep = -1;                    // last member held; -1: none
    frame::PageArray<double> grid;             // grows member by member as read

    AlphasParameters alphas;                   // from init
    bool initialised = false;
    bool selected = false;                     // a member has been selected
    // The process-wide blocks as they were before this set's read, for a load
    // that stops after the read has published its count.
    struct Blocks {
        std::int32_t nrep10 = 0, nrep20 = 0;
        std::int32_t evflags[4] = {};
        double evscale[2] = {};
        double vfns[5] = {};
    } blocks_before;

    std::size_t member_values() const {
        return static_cast<std::size_t>(format->x_nodes) * q2_places * flavours;
    }
    // The thirteen values at x node i, Q^2 node j (from 0) of member m.
    const double* at(std::int32_t m, int i, int j) const {
        return grid.data() + static_cast<std::size_t>(m) * member_values() +
               (static_cast<std::size_t>(i) * q2_places + static_cast<std::size_t>(j)) * flavours;
    }
};

extern frame::SlotStores<GridSet> grid_store;

// The set of the format in slot nset holding member m, or nullptr.
const GridSet* evaluation_set(std::int32_t nset, std::int32_t m, const Format& format);

// The entry operations both formats share.
void read_section(std::int32_t nset, const Format& format);
void init_slot(std::int32_t nset, double* q2fit);
void check_member(std::int32_t mem, const Format& format);
double slot_alphas(double* Q);

// The slot transactions of the core: what a slot holds, with the blocks.
std::shared_ptr<void> set_aside(std::int32_t nset);
void put_back(std::int32_t nset, std::shared_ptr<void> kept);

// The x and Q^2 range warnings of the evolve operations.
void check_range(double x, double q2, std::int32_t nset, std::int32_t m);

}  // namespace kelvor::nnpdf
