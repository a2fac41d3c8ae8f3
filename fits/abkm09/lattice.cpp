// The shared lattice of the ABKM09 and A02M backends: x nodes, interval
// rule, positions in s, the section reader that builds the splines, and the
// messages (lattice.hpp).
#include "fits/abkm09/lattice.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <span>

#include "fits/abkm09/spline.hpp"
#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"

namespace kelvor::abkm09 {

const std::array<double, row_size> zero_row{};

namespace {

// Nodes 1 to 49 are even in ln x from 1e-7 to 0.3, nodes 50 to 98 even in (1 - x)^2, and node 99
// is x = 1. locate_x inverts the same two formulas, so the steps must change in both places
// together.
XLattice form_x_lattice() {
    XLattice l{};
    l.x1 = 0.3;
    l.xlog1 = std::log(l.x1);
    l.delx = (l.xlog1 - std::log(1e-7)) / 48.0;
    l.far = (1.0 - l.x1) * (1.0 - l.x1);
    l.delx1 = l.far / 50.0;
    const double log_1e7 = std::log(1e7);
    for (int i = 1; i <= nxbb; ++i) l.xx[i - 1] = std::exp((i - 1) * l.delx - log_1e7);
    // The root's argument falls from 0.4802 at node 50 to 0.0098 at node 98, which puts node 98
    // near x = 0.901.
    for (int i = nxbb + 1; i <= file_x_nodes; ++i)
        l.xx[i - 1] = 1.0 - std::sqrt(std::fabs(l.far - (i - nxbb) * l.delx1));
    l.xx[x_places - 1] = 1.0;
    return l;
}

}  // namespace

const XLattice& x_lattice() {
    static const XLattice lattice = form_x_lattice();
    return lattice;
}

// x must already lie in [1e-7, 1], as evolve_place ensures; a NaN could not be converted to an
// integer.
XPlace locate_x(double x) {
    const XLattice& l = x_lattice();
    int ix = 0;
    if (x <= l.x1) {
        // The quotient is zero or negative and the cast cuts towards zero: x = 0.01 gives -10.9,
        // so -10 and interval 38. x = 0.3 itself falls in interval 48, at its right end.
        ix = 48 + static_cast<int>((std::log(x) - l.xlog1) / l.delx);
    } else {
        // x = 0.5 gives 0.24 / 0.0098 = 24.5, so interval 73; x = 1 gives place 99 with dx = 0.
        ix = 49 + static_cast<int>((l.far - (1.0 - x) * (1.0 - x)) / l.delx1);
    }
    // At x = 1e-7 the quotient is exactly -48; the first interval holds it.
    ix = std::clamp(ix, 1, x_places);
    return {ix, x - l.xx[static_cast<std::size_t>(ix - 1)]};
}

// Real only for q2 above lambda2, since the inner logarithm must be positive; q2 = 0.8 gives ln ln
// 20, about 1.097.
double s_of(double q2) { return std::log(std::log(q2 / lambda2)); }

double s_single_of(double q2) { return std::log(std::log(q2 / lambda2_single)); }

// Each origin must be paired with its own s function, or u would not start at 0 on the first node.
const double s_origin = s_of(0.8);
const double s_single_origin = s_single_of(0.8);

SPlace place_in_s(double u) {
    // u is 0..19 for every Q^2 the entries let through; the clamp only keeps
    // the nodes inside the table.
    const int t = static_cast<int>(u);
    // u = 3.25 gives node 4 with ds = 0.25, and u = 19 gives node 20 with ds = 0.
    return {std::clamp(t + 1, 1, q2_nodes), u - t};
}

SWeights weights_at(SPlace p) {
    const double ds = p.ds;
    // Node 1 has no left neighbour, so the rule falls back to a straight line between nodes 1 and
    // 2.
    if (p.is <= 1) return {p.is, true, 0.0, 1.0 - ds, ds};
    // These are the parabola's weights through three evenly spaced nodes and they sum to 1: ds =
    // 0.5 gives -0.125, 0.75 and 0.375.
    return {p.is, false, 0.5 * ds * (ds - 1.0), 1.0 - ds * ds, 0.5 * ds * (ds + 1.0)};
}

std::shared_ptr<const SplineTable> open_table(frame::Reader& in, const Family& family) {
    auto stored = std::make_shared<SplineTable>();
    SplineTable& table = *stored;
    std::int32_t npdf = 0;
    in.free_items(npdf);
    if (npdf < 0 || npdf > densities)
        fatal(std::string(family.read_entry) + ": " + in.path() +
              ": npdf = " + std::to_string(npdf) + ", but an " + family.label + " set holds 0 to " +
              std::to_string(densities) + " density columns");
    table.npdf = npdf;
    table.npar = family.npar;
    table.nmem = family.npar;
    table.ndef = 0;

    const XLattice& lattice = x_lattice();
    std::array<double, columns> values{};
    std::array<frame::FreeItem, columns> items;
    for (std::size_t k = 0; k < items.size(); ++k) items[k] = frame::item(values[k]);
    const std::span<const frame::FreeItem> statement(items.data(),
                                                     static_cast<std::size_t>(npdf) + 1);

    // large-x factors of the file's x nodes, per density column
    std::array<std::array<double, file_x_nodes>, densities> factor{};
    for (int k = 1; k <= densities; ++k)
        for (int i = 1; i <= file_x_nodes; ++i)
            factor[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(i - 1)] =
                ipow(1.0 - lattice.xx[static_cast<std::size_t>(i - 1)],
                     family.nexp[static_cast<std::size_t>(k)]);

    std::array<double, x_places> fsp{}, b{}, c{}, d{};
    for (int m = 0; m <= family.npar; ++m) {
        // what a member takes grows as it is read: x place 99 and every
        // column beyond npdf stay zero
        double* member = table.rows.grow(member_size);
        double* alpha = table.alphas.grow(q2_nodes + 1);
        for (int i = 1; i <= file_x_nodes; ++i) {
            for (int j = 1; j <= q2_nodes; ++j) {
                values.fill(0.0);  // a null value or a slash leaves an item zero
                in.free(statement);
                if (i == 1) alpha[j - 1] = values[0];
                double* row = member + static_cast<std::size_t>(i - 1) * x_place_size +
                              static_cast<std::size_t>(j - 1) * row_size;
                for (int k = 1; k <= npdf; ++k) row[k - 1] = values[static_cast<std::size_t>(k)];
            }
        }

        // One spline along x per density column and Q^2 node, of the
        // column divided by its large-x factor; x place 99 is zero.
        for (int k = 1; k <= densities; ++k) {
            const auto& fk = factor[static_cast<std::size_t>(k - 1)];
            for (int j = 1; j <= q2_nodes; ++j) {
                double* column = member + static_cast<std::size_t>(j - 1) * row_size +
                                 static_cast<std::size_t>(k - 1);
                for (int i = 1; i <= x_places; ++i) {
                    double& v = column[static_cast<std::size_t>(i - 1) * x_place_size];
                    if (i <= file_x_nodes) v = v / fk[static_cast<std::size_t>(i - 1)];
                    fsp[static_cast<std::size_t>(i - 1)] = v;
                }
                spline(x_places, lattice.xx.data(), fsp.data(), b.data(), c.data(), d.data());
                for (int i = 1; i <= x_places; ++i) {
                    double* at = column + static_cast<std::size_t>(i - 1) * x_place_size;
                    at[densities] = b[static_cast<std::size_t>(i - 1)];
                    at[2 * densities] = c[static_cast<std::size_t>(i - 1)];
                    at[3 * densities] = d[static_cast<std::size_t>(i - 1)];
                }
            }
        }
    }

    // what the init entry sets: the same for every set
    table.dels = dels_value;
    const double at[3] = {1.1, 1.0, 0.9};
    for (int n = 0; n < 3; ++n)
        table.below_one[static_cast<std::size_t>(n)] =
            weights_at(place_in_s((s_of(at[n]) - s_origin) / table.dels));
    return stored;
}

void member_out_of_range(const Family& family, std::int32_t mem) {
    frame::begin_stop_message();
    frame::message().text(family.pdf_title).emit();
    frame::message().text("PDF member out of range:").emit();
    frame::message()
        .text("member = ")
        .integer(mem)
        .text("    member range = (0,")
        .integer(family.npar)
        .text(")")
        .emit();
    frame::stop();
}

void warn_q2(double q2) {
    frame::write_line("  WARNING:  Q^2 VALUE IS OUT OF RANGE   " + frame::field_g(q2, 12, 3));
}

void warn_x(double x) {
    frame::write_line("  WARNING:   X  VALUE IS OUT OF RANGE   " + frame::field_g(x, 12, 3));
}

void attach_table(SlotTables& stores, std::int32_t nset, std::shared_ptr<const core::SetData> set) {
    auto table = std::static_pointer_cast<const SplineTable>(std::move(set));
    const std::size_t s = static_cast<std::size_t>(nset - 1);
    NAME.nmem[s] = table->nmem;
    NAME.ndef[s] = table->ndef;
    auto held = std::make_shared<SlotTable>();
    held->table = std::move(table);
    stores.put(nset, std::move(held));
}

namespace {

SlotTable& slot_table(const SlotTables& stores, const char* entry, const Family& family) {
    std::int32_t iset = 0;
    getnset(&iset);
    SlotTable* t = stores.get(iset);
    if (t == nullptr)
        fatal(std::string(entry) + ": slot " + std::to_string(iset) + " holds no " + family.label + " set");
    return *t;
}

}  // namespace

void initialise_slot(const SlotTables& stores, const char* entry, const Family& family) {
    slot_table(stores, entry, family).initialised = true;
}

void select_member(const SlotTables& stores, const char* entry, const Family& family, std::int32_t mem) {
    SlotTable& t = slot_table(stores, entry, family);
    if (mem < 0 || mem > t.table->npar) member_out_of_range(family, mem);
    t.pdfmem = mem;
}

const SlotTable& current_table(const SlotTables& stores, const char* entry, const char* init_entry,
                               const Family& family) {
    const SlotTable& t = slot_table(stores, entry, family);
    if (!t.initialised) {
        std::int32_t iset = 0;
        getnset(&iset);
        fatal(std::string(entry) + ": slot " + std::to_string(iset) + ": " + init_entry +
              " has not run since the set was read");
    }
    return t;
}

// The index into f is 6 plus the flavour number, from -6 to 6. r carries u and d as differences
// from their antiquarks, so the sea is added back: ubar = 0.2 and u - ubar = 0.5 give u = 0.7.
void assemble(const double* r, double* f) {
    f[0] = r[8];         // tbar
    f[1] = r[7];         // bbar
    f[2] = r[6];         // cbar
    f[3] = r[4];         // sbar
    f[4] = r[3];         // ubar
    f[5] = r[5];         // dbar
    f[6] = r[2];         // g
    f[7] = r[5] + r[1];  // d
    f[8] = r[3] + r[0];  // u
    f[9] = r[4];         // s
    f[10] = r[6];        // c
    f[11] = r[7];        // b
    f[12] = r[8];        // t
}

void fill_nan(double* f) {
    for (int k = 0; k < 13; ++k) f[k] = std::numeric_limits<double>::quiet_NaN();
}

}  // namespace kelvor::abkm09
