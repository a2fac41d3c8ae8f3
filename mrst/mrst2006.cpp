// MRST2006 grid backend: every member's densities kept as read and turned
// into bicubic cells on the member's first use, interpolated inside the
// lattice and continued beyond its lower x and upper Q^2 edges at evolve. A
// slot holds its set.
#include "frame/clones.hpp"
#include "mrst/mrst2006.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "core/backend.hpp"
#include "frame/adapters.hpp"
#include "frame/fatal.hpp"
#include "frame/message.hpp"
#include "frame/prefetch.hpp"
#include "frame/reader.hpp"
#include "frame/slot_stores.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/mrst.h"
#include "mrst/family.hpp"

namespace kelvor::mrst2006 {

double runtime_log10(double v) {
    volatile double at_run_time = v;
    return std::log10(at_run_time);
}

// made when the library loads (nothing depends on it earlier)
const Axes axes_table = Axes::make(xx, qq, runtime_log10, charm_index, bottom_index);

const Axes& axes() { return axes_table; }

namespace {

// One line per node: nine fields 13 wide, scientific with 5 digits after the
// point: u valence, d valence, gluon, ubar, charm, bottom, strange, dbar, sbar.
const frame::Layout line_layout = frame::Layout::scientific(fields, 13, 5);

frame::SlotStores<const Store> stores;

using frame::fatal;
using mrst::Rows;
using mrst::work_table;

mrst::Axes main_axes() { return axes_table.lattices().main; }
mrst::Axes charm_axes() { return axes_table.lattices().charm; }
mrst::Axes bottom_axes() { return axes_table.lattices().bottom; }

// Where each field of a line goes on the main lattice (-1: a sub-lattice).
constexpr int main_density[fields] = {upv, dnv, glu, usea, -1, -1, str, dsea, sbar};
constexpr int charm_field = 4, bottom_field = 5;

// The set of the section: its counts, then 31 members of 63 x 48 lines each
// (node 64, x = 1, is zero and not in the file), kept as read. The first
// record's count is not used (the section always holds members 0..30, which
// a caller may select), but a negative one is refused.
std::shared_ptr<const core::SetData> open_set(const core::SetSource& source) {
    frame::Reader& in = source.reader;
    auto store = std::make_shared<Store>();
    std::int32_t nmem = 0;
    in.free_items(nmem, store->ndef);
    if (nmem < 0)
        fatal("mrst2006read: " + in.path() + ": nmem = " + std::to_string(nmem) +
              ", but a set of this family holds members 0..30 only");
    store->nmem = np;
    store->header = source.header;
    for (int m = 0; m < members; ++m)
        mrst::read_lines(in, line_layout, fields, lines_per_member, store->next_member_lines());
    store->reserve_cells(members);
    if (source.header.prepare_all) store->prepare_all();
    return store;
}

void attach_set(std::int32_t nset, std::shared_ptr<const core::SetData> set) {
    frame::attach_set<Store>(stores, nset, std::move(set), "mrst2006read");
}

[[noreturn]] void no_extrapolation(double*) {
    frame::message().text("Error in ExtrapKELVOR").emit();
    frame::stop();
}

// One table's value at the located point: interpolated, or continued beyond
// the lattice.
template <class Table>
[[gnu::always_inline]] inline void value_at(const Table& table, bool extrapolate, double lx, int ix, double lq, int iq,
                                            double* out) {
    if (extrapolate)
        mrst::evaluate_at(table, lx, ix, lq, iq, out, no_extrapolation);
    else
        mrst::interpolate_at(table, lx, ix, lq, iq, out);
}

// The nine densities of member m at (log10 x, log10 Q^2), located at c,
// charm at Q^2 >= mc^2 and bottom at Q^2 >= mb^2 (0 below); beyond the cell
// of the point each lattice is interpolated in its edge cell, or continued
// where extrapolating.
[[gnu::always_inline]] inline void densities_at(const Store& store, int m, mrst::Located c, bool extrapolate,
                                                double lx, double lq, double qsq, double* v) {
    mrst::densities_located<light>(axes_table.lattices(), store.of(m), c, lx, lq, qsq >= mc2, qsq >= mb2, v,
                                   [&](const auto& table, int ix, int iq, double* out) __attribute__((always_inline)) {
                                       value_at(table, extrapolate, lx, ix, lq, iq, out);
                                   });
}

[[gnu::cold, gnu::noinline]] void range_message(double x, double qsq) {
    frame::message().text("Error in GetOnePDF: x,qsq = ").real(x).real(qsq).emit();
}

[[gnu::cold, gnu::noinline]] void extrapolation_message(double x, double Q) {
    frame::message()
        .text("Warning in GetOnePDF, extrapolating: f = ")
        .integer(0)
        .text(", x = ")
        .real(x)
        .text(", q = ")
        .real(Q)
        .emit();
}

// A point as the lattice takes it: Q^2 away from the cells between the nodes
// of a threshold pair, and the logarithms.
struct Scaled {
    double qsq, lx, lq;
};

[[gnu::always_inline]] inline Scaled scaled(double x, double Q) {
    double qsq = Q * Q;
    if (mc2_below < qsq && qsq < mc2) qsq = mc2_below;
    if (mb2_below < qsq && qsq < mb2) qsq = mb2_below;
    return {qsq, std::log10(x), std::log10(qsq)};
}

// Whether a point is evaluated on the lattice: NaN gives NaN and a point
// outside x in (0, 1], Q^2 >= 1 a message and zeros.
[[gnu::always_inline]] inline bool on_lattice(double x, double qsq) {
    return !std::isnan(x) && !std::isnan(qsq) && !(x <= 0 || x > 1 || qsq < 1);
}

// The nine densities of member m at (x, Q) from the point scaled; locate()
// gives its cell where it is evaluated.
template <class Locate>
[[gnu::always_inline]] inline void densities_scaled(const Store& store, int m, double x, double Q, const Scaled& p,
                                                    Locate&& locate, double* v) {
    const double qsq = p.qsq;
    if (std::isnan(x) || std::isnan(qsq)) {
        for (int k = 0; k < columns; ++k) v[k] = std::numeric_limits<double>::quiet_NaN();
    } else if (x <= 0 || x > 1 || qsq < 1) {
        range_message(x, qsq);
        for (int k = 0; k < columns; ++k) v[k] = 0.0;
    } else {
        const bool extrapolate = x < 1e-6 || qsq > 1e9;
        if (extrapolate) extrapolation_message(x, Q);
        densities_at(store, m, locate(), extrapolate, p.lx, p.lq, qsq, v);
    }
}

// f[0..12] from the nine densities.
[[gnu::always_inline]] inline void assemble(const double* v, double* f) {
    f[0] = 0.0;                   // tbar
    f[1] = v[bot];                // bbar
    f[2] = v[chm];                // cbar
    f[3] = v[sbar];               // sbar
    f[4] = v[usea];               // ubar
    f[5] = v[dsea];               // dbar
    f[6] = v[glu];                // g
    f[7] = v[dnv] + v[dsea];      // d
    f[8] = v[upv] + v[usea];      // u
    f[9] = v[str];                // s
    f[10] = v[chm];               // c
    f[11] = v[bot];               // b
    f[12] = 0.0;                  // t
}

// Whether a scaled point is one evaluated in its main cell, c (as located),
// with neither a message nor a continuation: x in [1e-6, 1], Q^2 in [1, 1e9]
// (so no NaN), c inside the lattice and a cell of the charm (bottom)
// sub-lattice wherever charm (bottom) is active. The point's densities are
// then those of densities_at: its sub-lattice cells are the main cell's
// ground, bounded by the same main nodes (the sub-lattices' first nodes are
// main nodes), so every density takes the main cell's u.
[[gnu::always_inline]] inline bool usual_in(double x, const Scaled& p, mrst::Cell2 c) {
    return x >= 1e-6 && x <= 1 && p.qsq >= 1 && p.qsq <= 1e9 && c.ix >= 1 && c.ix < nx && c.iq >= 1 && c.iq < nq &&
           (p.qsq < mc2 || c.iq > charm_index) && (p.qsq < mb2 || c.iq > bottom_index);
}

// The same for a cell guessed, not located: the point's logarithms lie in it.
[[gnu::always_inline]] inline bool in_usual_cell(double x, const Scaled& p, mrst::Cell2 c) {
    return x >= 1e-6 && x <= 1 && p.qsq >= 1 && p.qsq <= 1e9 && mrst::lies_in(axes_table.lattices(), c, p.lx, p.lq) &&
           (p.qsq < mc2 || c.iq > charm_index) && (p.qsq < mb2 || c.iq > bottom_index);
}

// The nine densities of such a point from cell c of the member's cells.
[[gnu::always_inline]] inline void densities_in_cell(const mrst::Cell<columns>* cells, mrst::Cell2 c,
                                                     const Scaled& p, double* v) {
    const mrst::SubLattices a = axes_table.lattices();
    const double* xx = a.main.xx;
    const double* qq = a.main.qq;
    const double t = (p.lx - xx[c.ix - 1]) / (xx[c.ix] - xx[c.ix - 1]);
    const double u = (p.lq - qq[c.iq - 1]) / (qq[c.iq] - qq[c.iq - 1]);
    const double us[columns] = {u, u, u, u, u, u, u, u, u};
    mrst::cell_sum<columns, columns>(mrst::cell_of(a, cells, c).c, 0, t, us, v);
    if (p.qsq < mc2) v[chm] = 0.0;
    if (p.qsq < mb2) v[bot] = 0.0;
}

// x*f of member m at (x, Q) into f[0..12], and the same at n points
// (f[13 i ..] at (x[i], Q[i])): per block, the logarithms of all its points,
// then their cells, then the points in order, each fetching the cell of the
// point `ahead` of it, each bit for bit as the single call. Built for AVX2 as
// well as the baseline, chosen when the library loads, with the whole
// evaluation inline: only the width of the vector operations differs, not
// their results.
KELVOR_CLONES("avx2", "default")
void xfx(const Store& store, int m, double x, double Q, double* f) {
    // the guessed cell's lines asked for first, to come while the logarithms
    // are computed; the point is evaluated there when it lies in it
    const mrst::Cell2 guess = axes_table.guess(x, Q * Q);
    mrst::prefetch_guessed_cell(axes_table.lattices(), store.place_of(m), guess);
    const Scaled p = scaled(x, Q);
    double v[columns];
    if (in_usual_cell(x, p, guess)) [[likely]]
        densities_in_cell(store.of(m), guess, p, v);
    else
        densities_scaled(
            store, m, x, Q, p,
            [&]() __attribute__((always_inline)) { return mrst::locate_point(axes_table.lattices(), p.lx, p.lq); },
            v);
    assemble(v, f);
}

KELVOR_CLONES("avx2", "default")
void xfx_points(const Store& store, int m, std::size_t n, const double* x, const double* Q, double* f) {
    constexpr std::size_t block = 64, ahead = 4;
    Scaled pt[block];
    // the guessed cell where the point's logarithms lie in it, else the
    // located main cell: the cell every locate finds
    mrst::Cell2 at[block];
    const mrst::SubLattices a = axes_table.lattices();
    const mrst::Cell<columns>* cells = nullptr;  // asked for at the first point evaluated, as xfx does
    const auto fetch = [&](std::size_t k) __attribute__((always_inline)) {
        const mrst::Cell2 c = at[k];
        if (cells != nullptr && c.ix >= 1 && c.ix < nx && c.iq >= 1 && c.iq < nq)
            frame::prefetch_lines<sizeof(mrst::Cell<columns>), 2>(&mrst::cell_of(a, cells, c));
    };
    for (std::size_t first = 0; first < n; first += block) {
        const std::size_t count = std::min(block, n - first);
        const double* xs = x + first;
        const double* Qs = Q + first;
        for (std::size_t k = 0; k < count; ++k) pt[k] = scaled(xs[k], Qs[k]);
        for (std::size_t k = 0; k < count; ++k) {
            const mrst::Cell2 guess = axes_table.guess(xs[k], pt[k].qsq);
            at[k] = mrst::lies_in(a, guess, pt[k].lx, pt[k].lq)
                        ? guess
                        : mrst::Cell2{a.main.x_cell(pt[k].lx), a.main.q_cell(pt[k].lq)};
        }
        for (std::size_t k = 0; k < std::min(ahead, count); ++k) fetch(k);
        for (std::size_t k = 0; k < count; ++k) {
            if (cells == nullptr && on_lattice(xs[k], pt[k].qsq)) cells = store.of(m);
            if (k + ahead < count) fetch(k + ahead);
            double v[columns];
            if (usual_in(xs[k], pt[k], at[k])) [[likely]]
                densities_in_cell(cells, at[k], pt[k], v);
            else
                densities_scaled(
                    store, m, xs[k], Qs[k], pt[k],
                    [&]() __attribute__((always_inline)) { return mrst::locate_point(a, pt[k].lx, pt[k].lq); }, v);
            assemble(v, f + 13 * (first + k));
        }
    }
}

// A slot's member may have been set without a selection (initevolvepdf): one
// outside the set stops as evolve does.
void set_xfx(const core::SetData& set, std::int32_t member, double x, double Q, double* f, double*) {
    xfx(mrst::checked<Store>(set, member, "mrst2006evolve", "MRST2006"), member, x, Q, f);
}

void set_xfx_points(const core::SetData& set, std::int32_t member, std::size_t n, const double* x, const double* Q,
                    double* f, double*) {
    if (n != 0) xfx_points(mrst::checked<Store>(set, member, "mrst2006evolve", "MRST2006"), member, n, x, Q, f);
}

void check_routine(const char* routine, int m, int np_, int nx_, int nq_) {
    if (np_ < 0 || m < 0 || m > np_)
        fatal(std::string(routine) + ": member " + std::to_string(m) + " is outside 0.." + std::to_string(np_));
    if (nx_ < 2 || nq_ < 2)
        fatal(std::string(routine) + ": a lattice of " + std::to_string(nx_) + " x " + std::to_string(nq_) +
              " nodes has no cell");
}

mrst::LiteralTable literal(int32_t* m, int32_t* np_, int32_t* nx_, int32_t* nq_, double* xxl, double* qql,
                           double* cc) {
    return {{xxl, *nx_, qql, *nq_}, cc, static_cast<std::size_t>(*np_) + 1, static_cast<std::size_t>(*m)};
}

}  // namespace


// A member's cells from its lines.
void Store::fill(const double* lines, mrst::Cell<columns>* cells) const {
    mrst::BuildRows<light>& work = mrst::build_rows<light>(id, nx, nq, nqc, nqb);
    Rows<light>& main = *work.main;
    Rows<1>& charm = *work.charm;
    Rows<1>& bottom = *work.bottom;
    mrst::rows_from_lines(lines, fields, main_density, charm_field, bottom_field, charm_index, bottom_index, main,
                          charm, bottom);
    mrst::fill_cells<light>(main_axes(), {charm_index, bottom_index}, main.rows, cells, upv, nq - 1, 0);
    mrst::fill_cells<1>(charm_axes(), {0, bottom_index - charm_index}, charm.rows, cells, chm, nq - 1, charm_index);
    mrst::fill_cells<1>(bottom_axes(), {charm_index - bottom_index, 0}, bottom.rows, cells, bot, nq - 1,
                        bottom_index);
}

const Store* slot_store(int nset) { return stores.get(nset); }

}  // namespace kelvor::mrst2006

extern "C" {

void mrst2006read(int32_t* nset) {
    using namespace kelvor::mrst2006;
    kelvor::frame::slot_index(*nset, "mrst2006read");
    // only a completely read set replaces what the slot held
    attach_set(*nset, open_set(kelvor::core::slot_source(*nset)));
}

void mrst2006alfa(int32_t* nflav, double* alfas, double* Q) { kelvor::mrst::alfa_entry(nflav, alfas, Q); }

void mrst2006init(double*, double*) {}

void mrst2006pdf(int32_t* mem) { kelvor::mrst::select(kelvor::mrst2006::stores, mem, "mrst2006pdf", "MRST2006"); }

void mrst2006evolve(double* x, double* Q, double* f) {
    using namespace kelvor::mrst2006;
    const auto c = kelvor::mrst::current<Store>(stores, "mrst2006evolve", "MRST2006");
    xfx(c.store, c.imem, *x, *Q, f);
}

void initialkelvor(int32_t* m, int32_t* np_, int32_t* nx_, int32_t* nq_, int32_t* nqc0, int32_t* nqb0,
                   double* xxl, double* qql, double* f, double* cc) {
    using namespace kelvor::mrst2006;
    check_routine("initialkelvor", *m, *np_, *nx_, *nq_);
    const std::size_t n = static_cast<std::size_t>(*nx_) * static_cast<std::size_t>(*nq_);
    std::vector<double> d1 = work_table(n), d2 = work_table(n), d12 = work_table(n);
    kelvor::mrst::fill_literal(static_cast<std::size_t>(*m), static_cast<std::size_t>(*np_) + 1,
                               {xxl, *nx_, qql, *nq_}, {*nqc0, *nqb0}, f, static_cast<std::size_t>(*nx_), cc,
                               d1.data(), d2.data(), d12.data());
}

double interpkelvor(int32_t* m, int32_t* np_, double* x, double* q, int32_t* nx_, int32_t* nq_, double* xxl,
                    double* qql, double* cc) {
    using namespace kelvor::mrst2006;
    check_routine("interpkelvor", *m, *np_, *nx_, *nq_);
    double result = 0.0;
    kelvor::mrst::interpolate(literal(m, np_, nx_, nq_, xxl, qql, cc), *x, *q, &result);
    return result;
}

double extrapkelvor(int32_t* m, int32_t* np_, double* x, double* q, int32_t* nx_, int32_t* nq_, double* xxl,
                    double* qql, double* cc) {
    using namespace kelvor::mrst2006;
    check_routine("extrapkelvor", *m, *np_, *nx_, *nq_);
    double result = 0.0;
    kelvor::mrst::evaluate(literal(m, np_, nx_, nq_, xxl, qql, cc), *x, *q, &result, no_extrapolation);
    return result;
}

}  // extern "C"

namespace kelvor::core {

extern const Backend mrst2006_backend{.key = "mrst2006",
                                      .read = mrst2006read,
                                      .init = frame::init_of<mrst2006init>,
                                      .pdf = mrst2006pdf,
                                      .evolve = frame::evolve_of<mrst2006evolve>,
                                      .alfa = mrst::alfa_five_flavours<mrst2006alfa>,
                                      .set_aside = frame::set_aside_of<mrst2006::stores>,
                                      .put_back = frame::put_back_of<mrst2006::stores>,
                                      .open = mrst2006::open_set,
                                      .attach = mrst2006::attach_set,
                                      .xfx = mrst2006::set_xfx,
                                      .alphas = mrst::set_alphas,
                                      .xfx_points = mrst2006::set_xfx_points};

}  // namespace kelvor::core
