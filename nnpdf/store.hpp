// The sets both NNPDF backends read: the x and Q^2 nodes and the member grids
// of one section (of either format), with what evaluation needs of the
// header; the slot stores that hold them; and the operations both formats
// have in common (open and attach, read, init, pdf, alpha_s, the range
// warnings, the slot transactions).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/backend.hpp"
#include "frame/page_array.hpp"
#include "frame/slot_stores.hpp"

namespace kelvor::nnpdf {

constexpr int x_places = 100;   // x node places of a set
constexpr int q2_places = 50;   // Q^2 node places of a set (and of every grid)
constexpr int flavours = 13;    // -6..6

// The two section formats.
struct Format {
    const char* name;        // "NNPDF 1.x", "NNPDF 2.0"
    const char* prefix;      // operation prefix in messages: "nnpdfint", "nnpdfint20"
    int x_nodes;             // nodes per grid column and the expected NX: 60, 100
};
extern const Format nnpdf10;
extern const Format nnpdf20;

// What init puts into the alpha_s blocks for a set: its order, fit scale,
// masses and reference alpha_s, as the core answers them from the header.
struct AlphasParameters {
    std::int32_t order = 0;      // nnpdf10evflags position 1
    double q2fit = 0.0;          // nnpdf10evscale position 1
    double mass2[3] = {};        // nnpdf10vfns positions 1..3
    double alphas = 0.0;         // position 4
    double scale2 = 0.0;         // position 5
};

// The core's x and Q^2 limits of a set, outside which evaluation warns.
struct Limits {
    double xmin = 0.0, xmax = 0.0, q2min = 0.0, q2max = 0.0;
};

// One section as read. The grids lie as the file holds them: member, then x
// node, then Q^2 node, then the thirteen flavours, so the values of all
// flavours at a window's Q^2 nodes are one run for each of its x nodes.
// SetData::nmem is the first record's, a replica the set holds (0..nrep).
struct GridSet : core::SetData {
    const Format* format = nullptr;
    std::int32_t nx = 0, nq2 = 0;              // node counts as read
    std::array<double, x_places> x{};          // x nodes; places beyond nx zero
    std::array<double, q2_places> q2{};        // Q^2 nodes
    std::array<double, x_places> ln_x{};       // their natural logarithms
    std::array<double, q2_places> ln_q2{};
    std::int32_t nrep = 0;                     // NREP: the last member held
    frame::PageArray<double> grid;             // grows member by member as read

    Limits limits;
    AlphasParameters alphas;
    // Set once when a slot takes the set, before it is evaluated: the
    // evaluations of a slot's set keep the latest Q^2 in nnpdf10evscale, as
    // the slot interface always has; those of a set no slot holds touch no
    // shared block.
    mutable std::atomic<bool> held_by_slot{false};

    std::size_t member_values() const {
        return static_cast<std::size_t>(format->x_nodes) * q2_places * flavours;
    }
    // The thirteen values at x node i, Q^2 node j (from 0) of member m.
    const double* at(std::int32_t m, int i, int j) const {
        return grid.data() + static_cast<std::size_t>(m) * member_values() +
               (static_cast<std::size_t>(i) * q2_places + static_cast<std::size_t>(j)) * flavours;
    }
};

extern frame::SlotStores<const GridSet> grid_store;

// The set form both formats share: open reads the section into a new set,
// attach makes it slot nset's (its store, NAME's counts, the replica count).
std::shared_ptr<const core::SetData> open_section(const core::SetSource& source, const Format& format);
void attach_set(std::int32_t nset, std::shared_ptr<const core::SetData> set, const Format& format);
// alpha_s of the set at Q: alphannpdf's running from the set's parameters.
double set_alphas(const GridSet& set, double Q);

// The entry operations both formats share.
void read_section(std::int32_t nset, const Format& format);
void init_slot(std::int32_t nset, double* q2fit);
void check_member(std::int32_t mem, const Format& format);
double slot_alphas(double* Q);

// The slot transactions of the core: what a slot holds, with the blocks.
std::shared_ptr<void> set_aside(std::int32_t nset);
void put_back(std::int32_t nset, std::shared_ptr<void> kept);

// The x and Q^2 range warnings of the evolve operations.
void check_range(const Limits& limits, double x, double q2);
// The core's limits for slot nset and member m.
Limits slot_limits(std::int32_t nset, std::int32_t m);
// "PREFIXevolve: slot S holds no NAME member M", and the stop.
[[noreturn]] void no_member(const Format& format, std::int32_t nset, std::int32_t m);

}  // namespace kelvor::nnpdf
