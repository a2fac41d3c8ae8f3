// The lattice of the MRST and MRST QED sets, 49 x nodes by 37 Q^2 nodes in
// (ln x, ln Q^2) with charm and bottom sub-lattices whose first node is moved
// to the heavy-quark start values, and what both backends do alike on it:
// read a member's lines, turn them into cells, evaluate the densities.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "core/backend.hpp"
#include "frame/fatal.hpp"
#include "frame/message.hpp"
#include "frame/page_array.hpp"
#include "frame/prefetch.hpp"
#include "frame/reader.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "mrst/bicubic.hpp"
#include "mrst/family.hpp"
#include "mrst/lattice.hpp"

namespace kelvor::mrst::grid {

constexpr int nx = 49;          // x nodes
constexpr int nq = 37;          // Q^2 nodes of the main lattice
constexpr int nqc = 35;         // charm sub-lattice: main nodes 3..37, the first moved
constexpr int nqb = 26;         // bottom sub-lattice: main nodes 12..37, the first moved
constexpr int charm_offset = 2;
constexpr int bottom_offset = 11;
constexpr int max_member = 30;  // members 0..30 per slot

// The x nodes; 0.1 .. 0.6 in steps of 0.025 are the decimals k/40, and the
// quotient is the double nearest that decimal, as the literal is.
constexpr std::array<double, nx> xx = [] {
    std::array<double, nx> t{1e-5, 2e-5, 4e-5, 6e-5, 8e-5, 1e-4, 2e-4, 4e-4, 6e-4, 8e-4, 0.001, 0.002,
                             0.004, 0.006, 0.008, 0.01, 0.014, 0.02, 0.03, 0.04, 0.06, 0.08};
    for (int k = 0; k < 21; ++k) t[static_cast<std::size_t>(22 + k)] = (4 + k) / 40.0;
    const double top[] = {0.65, 0.7, 0.75, 0.8, 0.9, 1.0};
    for (int k = 0; k < 6; ++k) t[static_cast<std::size_t>(43 + k)] = top[k];
    return t;
}();

// The Q^2 nodes (GeV^2).
constexpr std::array<double, nq> qq{
    1.25,  1.5,   2.0,   2.5,   3.2,   4.0,   5.0,   6.4,   8.0,   10.0,  12.0,  18.0,  26.0,
    40.0,  64.0,  100.0, 160.0, 240.0, 400.0, 640.0, 1000.0, 1800.0, 3200.0, 5600.0, 1e4,
    1.8e4, 3.2e4, 5.6e4, 1e5,   1.8e5, 3.2e5, 5.6e5, 1e6,   1.8e6, 3.2e6, 5.6e6, 1e7};

// Where charm and bottom start: 2.045 held in single precision and widened,
// and 18.5 GeV^2.
constexpr float emc2_single = 2.045f;
constexpr double emc2 = static_cast<double>(emc2_single);
constexpr double emb2 = 18.5;

// Below this the light densities of the MRST sets follow a power law.
constexpr double q2_lowest = 1.25;

// ln at run time (never folded by the compiler), the function of every
// evolve call's ln x and ln Q^2, so a point on a node lands on it exactly.
inline double runtime_log(double v) {
    volatile double at_run_time = v;
    return std::log(at_run_time);
}

// The axes: ln of the nodes; the charm axis is main nodes 3..37 with the
// first replaced by ln emc2, the bottom axis main nodes 12..37 with the first
// replaced by ln emb2. Each axis has its bin table for locating.
using Axes = mrst::LatticeAxes<nx, nq, nqc, nqb>;

// made when the library loads (grid.cpp)
extern const Axes grid_axes;
inline const Axes& axes() { return grid_axes; }

inline mrst::Axes main_axes() { return axes().lattices().main; }
inline mrst::Axes charm_axes() { return axes().lattices().charm; }
inline mrst::Axes bottom_axes() { return axes().lattices().bottom; }

// Cells per member, x cell outer: the main lattice's.
constexpr std::size_t member_cells = std::size_t{nx - 1} * (nq - 1);

// Densities of the main lattice, in the order of their columns; the MRST QED
// sets add the photon.
enum Light : int { upv, dnv, glu, usea, str, dsea, photon };

using frame::fatal;
using mrst::Rows;

// A set of the family as read: the lines of members 0..nmem, and their
// cells, member-major, each member's computed on its first use. Each cell of
// the main lattice holds its N densities, then charm and bottom where their
// sub-lattices cover it (sub-lattice cell (i, j) in main cell (i, j + 2) for
// charm, (i, j + 11) for bottom; zero below).
//
// A member's lines are 48 x 37 of N + 2 fields (u valence, d valence, gluon,
// ubar, charm, bottom, strange, dbar, then the photon of the MRST QED sets);
// x node 49 (x = 1) is zero and not in the file.
template <int N>
struct Store : mrst::MemberCells<N + 2> {
    static constexpr int columns = N + 2;
    static constexpr int charm = N, bottom = N + 1;  // their columns
    static constexpr int fields = N + 2;
    static constexpr std::size_t lines_per_member = std::size_t{nx - 1} * nq;

    Store() {
        this->cells_per_member = member_cells;
        this->values_per_member = lines_per_member * fields;
    }

private:
    void fill(const double* lines, mrst::Cell<columns>* cells) const override {
        // where each field of a line goes on the main lattice (-1: a sub-lattice)
        constexpr int main_density[9] = {upv, dnv, glu, usea, -1, -1, str, dsea, photon};
        constexpr int charm_field = 4, bottom_field = 5;
        mrst::BuildRows<N>& work = mrst::build_rows<N>(this->id, nx, nq, nqc, nqb);
        Rows<N>& main = *work.main;
        Rows<1>& charm_rows = *work.charm;
        Rows<1>& bottom_rows = *work.bottom;
        // the first node of each sub-lattice carries the values read at its
        // main node, moved to the start value
        mrst::rows_from_lines(lines, fields, main_density, charm_field, bottom_field, charm_offset, bottom_offset, main,
                              charm_rows, bottom_rows);
        mrst::fill_cells<N>(main_axes(), mrst::no_thresholds, main.rows, cells, 0, nq - 1, 0);
        mrst::fill_cells<1>(charm_axes(), mrst::no_thresholds, charm_rows.rows, cells, charm, nq - 1, charm_offset);
        mrst::fill_cells<1>(bottom_axes(), mrst::no_thresholds, bottom_rows.rows, cells, bottom, nq - 1,
                            bottom_offset);
    }
};

// The section after "nmem ndef": members 0..nmem, each 48 x 37 lines of N + 2
// fields 10 wide in fixed point with 5 digits after the point, kept as read.
// `routine` names the read in the refusal of a member count that does not
// fit.
template <int N>
std::shared_ptr<const core::SetData> open_section(const core::SetSource& source, const char* routine) {
    frame::Reader& in = source.reader;
    auto store = std::make_shared<Store<N>>();
    in.free_items(store->nmem, store->ndef);
    const std::int32_t nmem = store->nmem;
    if (nmem < 0 || nmem > max_member)
        fatal(std::string(routine) + ": " + in.path() + ": nmem = " + std::to_string(nmem) +
              ", but a set of this family holds members 0..30 only");
    store->header = source.header;

    const frame::Layout layout = frame::Layout::repeat(Store<N>::fields, {frame::Field::Kind::Real, 10, 5});
    for (int m = 0; m <= nmem; ++m)
        mrst::read_lines(in, layout, Store<N>::fields, Store<N>::lines_per_member, store->next_member_lines());
    store->reserve_cells(static_cast<std::size_t>(nmem) + 1);
    if (source.header.prepare_all) store->prepare_all();
    return store;
}

// What a lattice gives above x = 1 and below its first Q^2 node.
template <int N>
[[gnu::always_inline]] inline void zeros_outside(double* out) {
    for (int p = 0; p < N; ++p) out[p] = 0.0;
}

// The main lattice's N densities in a member's cells.
template <int N>
using MainTable = mrst::CellTable<N, N + 2, 0>;

// The main-lattice densities of member m at (ln x, ln Q^2).
template <int N>
[[gnu::always_inline]] inline void light_at(const Store<N>& store, int m, double lx, double lq, double* out) {
    mrst::evaluate(MainTable<N>{main_axes(), store.of(m)}, lx, lq, out, zeros_outside<N>);
}

// The N + 2 densities of member m at (ln x, ln Q^2), located at c, charm and
// bottom zero up to their start values and strictly above them their
// sub-lattice's value; beyond the cell of the point each lattice gives its
// continuation, and zero above x = 1 or below its first Q^2 node.
template <int N>
[[gnu::always_inline]] inline void densities_at(const Store<N>& store, int m, mrst::Located c, double lx, double lq,
                                                double qsq, double* v) {
    mrst::densities_located<N>(axes().lattices(), store.of(m), c, lx, lq, qsq > emc2, qsq > emb2, v,
                               [&](const auto& table, int ix, int iq, double* out) __attribute__((always_inline)) {
                                   constexpr int count = std::decay_t<decltype(table)>::count;
                                   mrst::evaluate_at(table, lx, ix, lq, iq, out, zeros_outside<count>);
                               });
}

// The density array from the densities (charm and bottom in their columns):
// f(+-6) = 0, f(+-5) = bottom, f(+-4) = charm, f(+-3) = strange, ubar, dbar,
// g, d = dv + dbar, u = uv + ubar.
template <int N>
[[gnu::always_inline]] inline void assemble(const double* v, double* f) {
    const double chm = v[Store<N>::charm], bot = v[Store<N>::bottom];
    f[0] = 0.0;
    f[1] = bot;
    f[2] = chm;
    f[3] = v[str];
    f[4] = v[usea];
    f[5] = v[dsea];
    f[6] = v[glu];
    f[7] = v[dnv] + v[dsea];
    f[8] = v[upv] + v[usea];
    f[9] = v[str];
    f[10] = chm;
    f[11] = bot;
    f[12] = 0.0;
}

// Whether a point (x, Q^2), at (ln x, ln Q^2), is one the backends evaluate
// in main cell c with neither a power law nor a continuation: Q^2 at least
// 1.25 (the MRST sets' power law lies below), (ln x, ln Q^2) in cell c (so
// neither is NaN), and c a cell of the charm (bottom) sub-lattice above its
// first wherever charm (bottom) is active. Such a cell is bounded by main
// nodes, so every density takes the main cell's u: the point's densities are
// those of densities_at.
[[gnu::always_inline]] inline bool in_usual_cell(double qsq, double lx, double lq, mrst::Cell2 c) {
    return qsq >= q2_lowest && mrst::lies_in(axes().lattices(), c, lx, lq) &&
           (!(qsq > emc2) || c.iq >= charm_offset + 2) && (!(qsq > emb2) || c.iq >= bottom_offset + 2);
}

// The N + 2 densities of such a point from cell c of the member's cells.
template <int N>
[[gnu::always_inline]] inline void densities_in_cell(const mrst::Cell<N + 2>* cells, mrst::Cell2 c, double lx,
                                                     double lq, double qsq, double* v) {
    const mrst::SubLattices a = axes().lattices();
    const double* xx = a.main.xx;
    const double* qq = a.main.qq;
    const double t = (lx - xx[c.ix - 1]) / (xx[c.ix] - xx[c.ix - 1]);
    const double u = (lq - qq[c.iq - 1]) / (qq[c.iq] - qq[c.iq - 1]);
    double us[N + 2];
#pragma GCC unroll 16
    for (double& each : us) each = u;  // unrolled, the u a register
    mrst::cell_sum<N + 2, N + 2>(mrst::cell_of(a, cells, c).c, 0, t, us, v);
    if (!(qsq > emc2)) v[Store<N>::charm] = 0.0;
    if (!(qsq > emb2)) v[Store<N>::bottom] = 0.0;
}

// x*f of member m at (x, Q) into f by the backend's evaluate(store, m, c,
// ln x, ln Q^2, Q^2, v) of the densities v at the point located at c (NaN for
// a NaN x or Q); a point in its guessed cell (in_usual_cell) is evaluated
// there.
template <int N, auto evaluate>
[[gnu::always_inline]] inline void xfx_of(const Store<N>& store, int m, double x, double Q, double* f,
                                          double (&v)[N + 2]) {
    const double qsq = Q * Q;
    const mrst::Cell2 guess = axes().guess(x, qsq);
    // while the logarithms are computed
    mrst::prefetch_guessed_cell(axes().lattices(), store.place_of(m), guess);
    const double lx = std::log(x), lq = std::log(qsq);
    if (in_usual_cell(qsq, lx, lq, guess)) [[likely]]
        densities_in_cell<N>(store.of(m), guess, lx, lq, qsq, v);
    else if (std::isnan(x) || std::isnan(qsq))
        for (double& each : v) each = std::numeric_limits<double>::quiet_NaN();
    else
        evaluate(store, m, mrst::locate_point(axes().lattices(), lx, lq), lx, lq, qsq, v);
    assemble<N>(v, f);
}

// The same at n points into f[13 i ..], and column `column` of the densities
// into out[i] where out is given: per block, the logarithms of all its
// points, then their cells (the guessed one where the logarithms lie in it,
// else the located main cell), then the points in order, each fetching the
// cell of the point `ahead` of it. Each point is bit for bit what xfx_of
// gives it.
template <int N, auto evaluate>
[[gnu::always_inline]] inline void points_of(const Store<N>& store, int m, std::size_t n, const double* x,
                                             const double* Q, double* f, int column, double* out) {
    constexpr std::size_t block = 64, ahead = 4;
    struct Prepared {
        double qsq, lx, lq;
        mrst::Cell2 c;
        bool nan;
    } pt[block];
    const mrst::SubLattices a = axes().lattices();
    const mrst::Cell<N + 2>* cells = nullptr;  // asked for at the first point evaluated, as xfx_of does
    const auto fetch = [&](const Prepared& p) __attribute__((always_inline)) {
        if (cells != nullptr && p.c.ix >= 1 && p.c.ix < nx && p.c.iq >= 1 && p.c.iq < nq)
            frame::prefetch_lines<sizeof(mrst::Cell<N + 2>), 2>(&mrst::cell_of(a, cells, p.c));
    };
    for (std::size_t first = 0; first < n; first += block) {
        const std::size_t count = std::min(block, n - first);
        for (std::size_t k = 0; k < count; ++k) {
            Prepared& p = pt[k];
            p.qsq = Q[first + k] * Q[first + k];
            p.lx = std::log(x[first + k]);
        }
        for (std::size_t k = 0; k < count; ++k) pt[k].lq = std::log(pt[k].qsq);
        for (std::size_t k = 0; k < count; ++k) {
            Prepared& p = pt[k];
            p.nan = std::isnan(x[first + k]) || std::isnan(p.qsq);
            const mrst::Cell2 guess = axes().guess(x[first + k], p.qsq);
            p.c = mrst::lies_in(a, guess, p.lx, p.lq) ? guess : mrst::Cell2{a.main.x_cell(p.lx), a.main.q_cell(p.lq)};
        }
        for (std::size_t k = 0; k < std::min(ahead, count); ++k) fetch(pt[k]);
        for (std::size_t k = 0; k < count; ++k) {
            const Prepared& p = pt[k];
            if (cells == nullptr && !p.nan) cells = store.of(m);
            if (k + ahead < count) fetch(pt[k + ahead]);
            double v[N + 2];
            if (in_usual_cell(p.qsq, p.lx, p.lq, p.c)) [[likely]]
                densities_in_cell<N>(cells, p.c, p.lx, p.lq, p.qsq, v);
            else if (p.nan)
                for (double& each : v) each = std::numeric_limits<double>::quiet_NaN();
            else
                evaluate(store, m, mrst::locate_point(a, p.lx, p.lq), p.lx, p.lq, p.qsq, v);
            const std::size_t i = first + k;
            assemble<N>(v, f + 13 * i);
            if (out != nullptr) out[i] = v[column];
        }
    }
}

}  // namespace kelvor::mrst::grid
