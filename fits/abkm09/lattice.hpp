// What the ABKM09 and A02M backends share: the built-in lattice (99 x places,
// 20 Q^2 nodes even in s = ln ln(Q^2/0.04)), the table of a set (an alpha_s
// column and nine density columns, turned into cubic splines along x at
// read), the reading of the section, the interval rule in x, and the warning
// and member messages. Each backend's set is one such table, held by the
// slots and handles that refer to it, and evaluated in the backend's own way
// (abkm09.cpp, fits/a02m/a02m.cpp).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/backend.hpp"
#include "frame/fatal.hpp"
#include "frame/page_array.hpp"
#include "frame/reader.hpp"
#include "frame/slot_stores.hpp"

namespace kelvor::abkm09 {

constexpr int x_places = 99;  // 98 nodes from the file, then x = 1
constexpr int file_x_nodes = 98;
constexpr int q2_nodes = 20;
constexpr int columns = 10;  // alpha_s, then nine densities
constexpr int densities = 9;
constexpr int nxbb = 49;  // the last node of the logarithmic part

// One (member, x place, Q^2 node) of the store: the spline's value and its
// b, c, d coefficients for the nine densities, as [f b c d][density].
constexpr int row_size = 4 * densities;
constexpr std::size_t x_place_size = std::size_t{q2_nodes} * row_size;
constexpr std::size_t member_size = std::size_t{x_places} * x_place_size;

// Q^2 node 21 does not exist; the Part's table holds zeros there, and the
// quadratic rule reaches it with weight zero at the last node.
extern const std::array<double, row_size> zero_row;

// The x lattice, formed at run time as the algorithm forms it.
struct XLattice {
    double x1;                        // 0.3
    double xlog1;                     // ln 0.3
    double delx;                      // (ln 0.3 - ln 1e-7)/48, the step in ln x
    double delx1;                     // (1 - x1)^2/50, the step in (1 - x)^2
    double far;                       // (1 - x1)^2
    std::array<double, x_places> xx;  // xx[i - 1] is node i
};
const XLattice& x_lattice();

// The interval of x (clamped into [1e-7, 1]): ix = 1..99, counted as the
// Part counts, and dx = x - xx(ix).
struct XPlace {
    int ix;
    double dx;
};
XPlace locate_x(double x);

// s(Q^2) = ln ln(Q^2/Lambda^2) with Lambda^2 = 0.04 (densities) and with
// Lambda^2 = 0.04 rounded to single precision (alpha_s).
constexpr double lambda2 = 0.04;
constexpr double lambda2_single = static_cast<double>(0.04f);  // 0.03999999910593033
double s_of(double q2);
double s_single_of(double q2);
// s of the first node, Q^2 = 0.8, with either Lambda^2
extern const double s_origin;
extern const double s_single_origin;

// Set by the init entry: the step in s between Q^2 nodes, (s(2e8) - s(0.8))/19.
constexpr double dels_value = 0.1057296547175951;

// Where u (in steps from node 1) falls: between nodes is and is + 1, at ds.
struct SPlace {
    int is;     // 1..20
    double ds;  // 0 <= ds < 1
};
SPlace place_in_s(double u);

// The rule of the quadratic (is >= 2) or linear (is = 1) interpolation in s:
// weights of nodes is - 1, is, is + 1 (the first is unused for the linear one).
struct SWeights {
    int is;
    bool linear;
    double w0, w1, w2;
};
SWeights weights_at(SPlace p);

// A family of the lattice: its member limit, the large-x exponent of each
// column (zeros for ABKM09) and the names in its messages.
struct Family {
    const char* read_entry;  // "abkm09read"
    const char* label;       // "ABKM09": in diagnostics
    const char* pdf_title;   // "ABKM09 PDF set:"
    std::int32_t npar;       // the highest member
    std::array<int, columns> nexp;
};

// One set of either family, as read: its table with the splines built, and
// the step in s with the continuation points placed. Never changed after
// its open.
struct SplineTable : core::SetData {
    std::int32_t npar = 0;
    std::int32_t npdf = 0;
    double dels = 0.0;
    // the three points Q^2 = 1.1, 1.0, 0.9 of the continuation below Q^2 = 1
    // (ABKM09), placed with dels
    std::array<SWeights, 3> below_one{};
    frame::PageArray<double> rows;    // [member][x place][Q^2 node][f b c d][density]
    frame::PageArray<double> alphas;  // [member][Q^2 place 1..21]: column 0 at x node 1

    const double* row(int m, int ix, int j) const {  // ix 1..99, j 1..21
        if (j > q2_nodes) return zero_row.data();
        return rows.data() + static_cast<std::size_t>(m) * member_size +
               static_cast<std::size_t>(ix - 1) * x_place_size +
               static_cast<std::size_t>(j - 1) * row_size;
    }
    double alpha(int m, int j) const {  // j 1..21
        return alphas[static_cast<std::size_t>(m) * (q2_nodes + 1) +
                      static_cast<std::size_t>(j - 1)];
    }
};

// Reads the section (npdf, then members 0..npar of 98 x 20 statements) into
// a new set, divides each density column by its large-x factor, builds all
// splines, sets dels and places the continuation points. Fatal stops: npdf
// outside 0..9, and every reading failure.
std::shared_ptr<const SplineTable> open_table(frame::Reader& in, const Family& family);

// The three-line member message and the stop, for mem outside 0..npar.
[[noreturn]] void member_out_of_range(const Family& family, std::int32_t mem);

// The two warnings: the text, then the value in the general layout (G12.3).
void warn_q2(double q2);
void warn_x(double x);

// (1 - x)^n and other integer powers, as an integer power is evaluated: by
// repeated squaring (y * ((y * y) * (y * y)) for n = 5).
inline double ipow(double y, int n) {
    double result = 1.0;
    unsigned u = static_cast<unsigned>(n < 0 ? -n : n);
    double p = y;
    for (;;) {
        if (u & 1u) result *= p;
        u >>= 1;
        if (u == 0) break;
        p *= p;
    }
    return n < 0 ? 1.0 / result : result;
}

// The spline's value at dx for the nine densities of one row:
// f + b dx + c dx^2 + d dx^3, in that order.
inline void row_values(const double* row, double dx, double* v) {
    const double dx2 = dx * dx;
    const double dx3 = dx2 * dx;
    for (int k = 0; k < densities; ++k)
        v[k] = row[k] + row[densities + k] * dx + row[2 * densities + k] * dx2 +
               row[3 * densities + k] * dx3;
}

// A diagnostic line and a fatal stop.
using frame::fatal;

// ---- The entry steps both backends take ----------------------------------

// What a slot holds: its set, the member its pdf entry selected, and whether
// its init entry has run since the set was read.
struct SlotTable {
    std::shared_ptr<const SplineTable> table;
    std::int32_t pdfmem = 0;
    bool initialised = false;
};
using SlotTables = frame::SlotStores<SlotTable>;

// The read entry's work on the slot once the set is read: the set becomes
// slot nset's (member 0, not yet initialised); NAME gets nmem = npar, ndef = 0.
void attach_table(SlotTables& stores, std::int32_t nset, std::shared_ptr<const core::SetData> set);
// The init entry (its name in entry): the slot's set initialised.
void initialise_slot(const SlotTables& stores, const char* entry, const Family& family);
// The pdf entry: member mem of the slot's set selected.
void select_member(const SlotTables& stores, const char* entry, const Family& family, std::int32_t mem);
// The current slot's set and member, ready for evaluation; a call on a slot
// without one, or before the init entry (init_entry) has run, stops (the core
// never makes such a call).
const SlotTable& current_table(const SlotTables& stores, const char* entry, const char* init_entry,
                               const Family& family);

void fill_nan(double* f);

// Interpolation in s of three rows' values with the weights of the rule.
inline double in_s(const SWeights& w, double v0, double v1, double v2) {
    return w.linear ? w.w1 * v1 + w.w2 * v2 : w.w0 * v0 + w.w1 * v1 + w.w2 * v2;
}
// The nine densities of member m at x place at, interpolated in s by w.
inline void densities_in_s(const SplineTable& t, int m, const XPlace& at, const SWeights& w, double* r) {
    double v0[densities] = {}, v1[densities], v2[densities];
    if (!w.linear) row_values(t.row(m, at.ix, w.is - 1), at.dx, v0);
    row_values(t.row(m, at.ix, w.is), at.dx, v1);
    row_values(t.row(m, at.ix, w.is + 1), at.dx, v2);
    for (int k = 0; k < densities; ++k) r[k] = in_s(w, v0[k], v1[k], v2[k]);
}

// The evolve entry's first steps at (x, Q^2) on a lattice answering Q^2 in
// q2_low..q2_high: the range warnings (Q^2, then x against 1e-7..1); for a
// NaN x or Q^2, f is NaN and the result false; otherwise x clamped into
// [1e-7, 1] (xc) and its interval (at).
constexpr double x_low = 1e-7;
inline bool evolve_place(double x, double q2, double q2_low, double q2_high, double* f, double& xc, XPlace& at) {
    if (q2 < q2_low || q2 > q2_high) warn_q2(q2);
    if (x < x_low || x > 1.0) warn_x(x);
    if (std::isnan(x) || std::isnan(q2)) {
        fill_nan(f);
        return false;
    }
    xc = std::fmin(std::fmax(x, x_low), 1.0);
    at = locate_x(xc);
    return true;
}

// The density array from r (u - ubar, d - dbar, g, ubar, s, dbar, c, b, t),
// and the one of a NaN argument.
void assemble(const double* r, double* f);

}  // namespace kelvor::abkm09
