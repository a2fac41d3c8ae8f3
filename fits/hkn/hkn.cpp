// HKN nuclear backend: seven densities per member on 117 x nodes by 33 Q^2
// nodes. A cubic spline along x is built at read for every (density, Q^2
// node, member) by the ABKM09 spline routine; an evaluation takes the
// splines at the two Q^2 nodes around the point and blends them linearly in
// ln Q^2. x and Q^2 outside the lattice stop the process. A set, once read, is shared by the slots and handles
// that hold it. alpha_s comes from the backend's own one- and two-loop
// formulas, at the order of the set's header.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/backend.hpp"
#include "fits/abkm09/spline.hpp"
#include "frame/adapters.hpp"
#include "frame/fatal.hpp"
#include "frame/message.hpp"
#include "frame/page_array.hpp"
#include "frame/prefetch.hpp"
#include "frame/reader.hpp"
#include "frame/slot_stores.hpp"
#include "frame/stop.hpp"
#include "kelvor/hkn.h"
#include "kelvor/kelvor.h"

namespace {

constexpr int x_nodes = KELVOR_HKN_X_NODES;
constexpr int q2_nodes = KELVOR_HKN_Q2_NODES;
constexpr int densities = KELVOR_HKN_DENSITIES;  // g, d, u, dbar, ubar, s, c
constexpr int max_member = KELVOR_HKN_MEMBERS - 1;

// The lattice bounds, accepted themselves.
constexpr double x_low = 1e-9, x_high = 1.0;
constexpr double q2_low = 1.0, q2_high = 1e8;

// One line of the section: one character skipped, then the seven densities
// at one (x node, Q^2 node), 14 wide, scientific with one digit before the
// point and six after.
const kelvor::frame::Layout line_layout = [] {
    using kelvor::frame::Field;
    kelvor::frame::Layout layout;
    layout.fields.push_back(Field{Field::Kind::Skip, 1});
    const kelvor::frame::Layout values = kelvor::frame::Layout::scientific_one_digit(densities, 14, 6);
    layout.fields.insert(layout.fields.end(), values.fields.begin(), values.fields.end());
    return layout;
}();

// A decimal rounded to seven significant digits, as the double nearest to it.
double seven_digits(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6e", v);
    return std::strtod(text, nullptr);
}

// x nodes: eight per decade from 1e-9, sixteen per decade from 0.001, then
// 0.1 to 1 in steps of 0.025; each rounded to seven significant digits.
const std::array<double, x_nodes> xg = [] {
    std::array<double, x_nodes> t{};
    for (int i = 1; i <= x_nodes; ++i) {
        double v;
        if (i <= 48)
            v = std::pow(10.0, -9.0 + (i - 1) / 8.0);
        else if (i <= 80)
            v = std::pow(10.0, -3.0 + (i - 49) / 16.0);
        else
            v = 0.1 + 0.025 * (i - 81);
        t[static_cast<std::size_t>(i - 1)] = seven_digits(v);
    }
    return t;
}();

// Q^2 nodes in GeV^2.
constexpr std::array<double, q2_nodes> qg = {
    1.0,      1.467799, 2.154435, 3.162278, 4.641589, 6.812921, 10.0,      // 1-7
    14.67799, 21.54435, 31.62278, 46.41589, 68.12921, 100.0,             // 8-13
    177.8279, 316.2278, 562.3413, 1000.0,   1778.279, 3162.278, 5623.413, 10000.0,  // 14-21
    17782.79, 31622.78, 56234.13, 100000.0, 177827.9, 316227.8, 562341.3, 1000000.0,  // 22-29
    4641589.0, 1e7,     4.641589e7, 1e8,                                 // 30-33
};

// ln of the Q^2 nodes, for the blend.
const std::array<double, q2_nodes> ln_qg = [] {
    std::array<double, q2_nodes> t{};
    for (std::size_t j = 0; j < t.size(); ++j) t[j] = std::log(qg[j]);
    return t;
}();

// A member's splines lie as [x node][Q^2 node][density][y, b, c, d], so an
// evaluation reads the seven splines at the two Q^2 nodes of its cell as one
// run of 56 doubles.
constexpr std::size_t spline_size = 4;
constexpr std::size_t node_size = std::size_t{densities} * spline_size;
constexpr std::size_t member_size = std::size_t{x_nodes} * q2_nodes * node_size;

// One set, as read.
struct HknSet : kelvor::core::SetData {
    kelvor::frame::PageArray<double> table;  // grows member by member as read
    int order_alphas = 0;                    // 1: the two-loop alpha_s
};

kelvor::frame::SlotStores<const HknSet> stores;

// The four coefficients of density 0 at x node k, Q^2 node j (from 0) of member m.
std::size_t node_offset(int m, int k, int j) {
    return static_cast<std::size_t>(m) * member_size +
           (static_cast<std::size_t>(k) * q2_nodes + static_cast<std::size_t>(j)) * node_size;
}

using kelvor::abkm09::spline;
using kelvor::frame::fatal;
using kelvor::frame::slot_index;

// The last of the n nodes not above v (from 1), 1 below the first: bisection.
int cell(int n, const double* nodes, double v) {
    int lo = 1, hi = n + 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (nodes[mid - 1] > v)
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

// The same cell for a value from the first node on (never NaN), searched
// without branches on the comparisons: base keeps a node not above v, and
// the answer lies in base .. base + len - 1.
int cell_from_first(int n, const double* nodes, double v) {
    const double* base = nodes;
    int len = n;
    while (len > 1) {
        const int half = len / 2;
        base = base[half] <= v ? base + half : base;
        len -= half;
    }
    return static_cast<int>(base - nodes) + 1;
}

// Reads the densities of members 0..nmem and builds their splines; a
// section that ends before them is refused with the count it declared.
void read_members(kelvor::frame::Reader& in, HknSet& set) {
    // one member as read: [density][Q^2 node][x node], the spline's order
    std::vector<double> values(std::size_t{densities} * q2_nodes * x_nodes);
    std::array<double, x_nodes> b{}, c{}, d{};
    std::array<double, densities> line{};
    for (int m = 0; m <= set.nmem; ++m) {
        if (in.at_end())
            fatal("hknread: " + in.path() + ":" + std::to_string(in.line()) +
                  ": nmem = " + std::to_string(set.nmem) +
                  ", but the section ends after " + std::to_string(m) + " members");
        for (std::size_t j = 0; j < q2_nodes; ++j) {
            for (std::size_t k = 0; k + 1 < x_nodes; ++k) {
                in.fixed(line_layout, std::span<double>(line));
                for (std::size_t l = 0; l < densities; ++l)
                    values[(l * q2_nodes + j) * x_nodes + k] = line[l];
            }
        }
        double* member = set.table.grow(member_size);
        for (std::size_t l = 0; l < densities; ++l) {
            for (std::size_t j = 0; j < q2_nodes; ++j) {
                double* y = &values[(l * q2_nodes + j) * x_nodes];
                y[x_nodes - 1] = 0.0;  // x = 1 is not in the file
                spline(x_nodes, xg.data(), y, b.data(), c.data(), d.data());
                for (std::size_t k = 0; k < x_nodes; ++k) {
                    double* at = member + (k * q2_nodes + j) * node_size + l * spline_size;
                    at[0] = y[k];
                    at[1] = b[k];
                    at[2] = c[k];
                    at[3] = d[k];
                }
            }
        }
    }
}

// " FF WARNING: OUT OF RANGE --> X =   1.000E-10", then the stop.
[[noreturn]] void out_of_range(const char* what, double v) {
    kelvor::frame::write_line(std::string(" FF WARNING: OUT OF RANGE --> ") + what +
                              kelvor::frame::field_es(v, 12, 3));
    kelvor::frame::stop();
}

// Flavour thresholds of alpha_s: the charm scale 1.35 GeV squared as the
// double product, and 1e6 GeV squared.
constexpr double charm_q2 = 1.35 * 1.35;
constexpr double bottom_q2 = 1e12;
constexpr double lambda_4 = 0.174;  // one loop, four flavours (GeV)
constexpr double four_pi = 12.566370614359172;

// Lambda (GeV) for nf flavours; one-loop values continue the four-flavour
// running through the thresholds at 1.35 GeV and 1e6 GeV.
double lambda_for(int nf, double b0, bool two_loops) {
    switch (nf) {
        case 3:
            return two_loops ? 0.3554516316914735
                             : lambda_4 * std::pow(1.35 / lambda_4, (2.0 / 3.0) / b0);
        case 4: return two_loops ? 0.3 : lambda_4;
        default:
            return two_loops ? 0.06343286958546172
                             : lambda_4 * std::pow(1e6 / lambda_4, -(2.0 / 3.0) / b0);
    }
}


// The point as the lattice takes it: x, Q^2, and where it is evaluated its
// cells (from 1) and ln Q^2.
struct Scaled {
    double x, q2;
};
struct Placed {
    int j, k;
    double lq2;
};

// A point outside the lattice prints its line and stops; NaN gives NaN.
[[gnu::always_inline]] inline bool refused(Scaled p) {
    return p.x < x_low || p.x > x_high || p.q2 < q2_low || p.q2 > q2_high;
}
[[gnu::always_inline]] inline bool evaluated(Scaled p) {
    return !refused(p) && !std::isnan(p.x) && !std::isnan(p.q2);
}
[[noreturn, gnu::cold, gnu::noinline]] void refuse(Scaled p) {
    if (p.x < x_low || p.x > x_high) out_of_range("X =", p.x);
    out_of_range("Q2 =", p.q2);
}

// Both values lie within their nodes here: the search gives iserch's cell.
[[gnu::always_inline]] inline Placed place(Scaled p) {
    int j = cell_from_first(q2_nodes, qg.data(), p.q2);
    if (j == q2_nodes) j = q2_nodes - 1;
    return {j, cell_from_first(x_nodes, xg.data(), p.x), std::log(p.q2)};
}

// The splines of all densities at Q^2 node j and j + 1 of x node k.
[[gnu::always_inline]] inline const double* node_splines(const HknSet& set, int imem, Placed c) {
    return &set.table[node_offset(imem, c.k - 1, c.j - 1)];
}

// x*f into f[0..12] at a point evaluated, placed at c.
[[gnu::always_inline]] inline void splines_at(const HknSet& set, int imem, Scaled p, Placed c, double* f) {
    const int j = c.j, k = c.k;
    const double dx = p.x - xg[static_cast<std::size_t>(k - 1)];
    const double t = (c.lq2 - ln_qg[static_cast<std::size_t>(j - 1)]) /
                     (ln_qg[static_cast<std::size_t>(j)] - ln_qg[static_cast<std::size_t>(j - 1)]);

    const double* low = node_splines(set, imem, c);  // Q^2 node j
    const double* high = low + node_size;            // Q^2 node j + 1
    double v[densities];
    for (std::size_t l = 0; l < densities; ++l) {
        const double* a = low + l * spline_size;
        const double* b = high + l * spline_size;
        const double s1 = ((a[3] * dx + a[2]) * dx + a[1]) * dx + a[0];
        const double s2 = ((b[3] * dx + b[2]) * dx + b[1]) * dx + b[0];
        v[l] = s1 * (1.0 - t) + s2 * t;
    }

    f[0] = 0.0;   // tbar
    f[1] = 0.0;   // bbar
    f[2] = v[6];  // cbar
    f[3] = v[5];  // sbar
    f[4] = v[4];  // ubar
    f[5] = v[3];  // dbar
    f[6] = v[0];  // g
    f[7] = v[1];  // d
    f[8] = v[2];  // u
    f[9] = v[5];  // s
    f[10] = v[6]; // c
    f[11] = 0.0;  // b
    f[12] = 0.0;  // t
}

[[gnu::always_inline]] inline void fill_nan(double* f) {
    for (int n = 0; n < 13; ++n) f[n] = std::numeric_limits<double>::quiet_NaN();
}

// x*f of member imem at (x, Q) into f[0..12]; a point outside the lattice
// prints its line and stops.
void evaluate(const HknSet& set, int imem, double x, double Q, double* f) {
    const Scaled p{x, Q * Q};
    if (refused(p)) refuse(p);
    if (!evaluated(p)) return fill_nan(f);
    splines_at(set, imem, p, place(p), f);
}

// The same at n points, f[13 i ..] at (x[i], Q[i]), bit for bit as evaluate
// gives each, a refused point stopping after the points before it are
// written: per block, the cells and logarithms of all its points, then the
// points in order, each fetching the splines of the point `ahead` of it.
void evaluate_points(const HknSet& set, int imem, std::size_t n, const double* x, const double* Q, double* f) {
    constexpr std::size_t block = 64, ahead = 6;
    Scaled pt[block];
    Placed at[block];
    const auto fetch = [&](std::size_t k) {
        if (evaluated(pt[k])) kelvor::frame::prefetch_bytes(node_splines(set, imem, at[k]), 2 * node_size * sizeof(double));
    };
    for (std::size_t first = 0; first < n; first += block) {
        const std::size_t count = std::min(block, n - first);
        for (std::size_t k = 0; k < count; ++k) pt[k] = {x[first + k], Q[first + k] * Q[first + k]};
        for (std::size_t k = 0; k < count; ++k) at[k] = evaluated(pt[k]) ? place(pt[k]) : Placed{};
        for (std::size_t k = 0; k < std::min(ahead, count); ++k) fetch(k);
        for (std::size_t k = 0; k < count; ++k) {
            if (k + ahead < count) fetch(k + ahead);
            double* out = f + 13 * (first + k);
            if (refused(pt[k])) refuse(pt[k]);
            if (!evaluated(pt[k]))
                fill_nan(out);
            else
                splines_at(set, imem, pt[k], at[k], out);
        }
    }
}

// alpha_s at Q: two loops for order 1, one loop for any other order.
double alphas_of_order(int order, double Q) {
    const double q2 = Q * Q;
    const int nf = q2 < charm_q2 ? 3 : q2 < bottom_q2 ? 4 : 5;
    const double b0 = 11.0 - (2.0 / 3.0) * nf;
    if (order == 1) {
        const double lambda = lambda_for(nf, b0, true);
        const double L = std::log(q2) - std::log(lambda * lambda);
        return four_pi / (b0 * L) *
               (1.0 - (102.0 - 10.0 * nf - (8.0 / 3.0) * nf) * std::log(L) / (b0 * b0 * L));
    }
    const double lambda = lambda_for(nf, b0, false);
    const double L = std::log(q2) - std::log(lambda * lambda);
    return four_pi / (b0 * L);
}

// Reads the section into a new set: the first record's counts, then the
// densities of members 0..nmem with their splines.
std::shared_ptr<const kelvor::core::SetData> hkn_open(const kelvor::core::SetSource& source) {
    kelvor::frame::Reader& in = source.reader;
    auto stored = std::make_shared<HknSet>();
    HknSet& set = *stored;
    set.order_alphas = source.header.order_alphas;
    in.free_items(set.nmem, set.ndef);
    if (set.nmem < 0 || set.nmem > max_member)
        fatal("hknread: " + in.path() + ": nmem = " + std::to_string(set.nmem) +
              ", but an HKN set holds members 0.." + std::to_string(max_member) + " only");
    read_members(in, set);
    return stored;
}

// The set becomes slot nset's: its store and NAME's counts as read.
void hkn_attach(std::int32_t nset, std::shared_ptr<const kelvor::core::SetData> data) {
    kelvor::frame::attach_set<HknSet>(stores, nset, std::move(data), "hknread");
}

void hkn_xfx(const kelvor::core::SetData& set, std::int32_t member, double x, double Q, double* f,
             double*) {
    evaluate(static_cast<const HknSet&>(set), member, x, Q, f);
}

void hkn_xfx_points(const kelvor::core::SetData& set, std::int32_t member, std::size_t n,
                    const double* x, const double* Q, double* f, double*) {
    evaluate_points(static_cast<const HknSet&>(set), member, n, x, Q, f);
}

double hkn_alphas(const kelvor::core::SetData& set, std::int32_t, double Q) {
    return alphas_of_order(static_cast<const HknSet&>(set).order_alphas, Q);
}

}  // namespace

extern "C" {

int32_t iserch(int32_t* n, double* nodes, double* value) { return cell(*n, nodes, *value); }

void lspline(int32_t* n, double* x, double* y, double* b, double* c, double* d, int32_t*,
             int32_t* density, int32_t* q2node, int32_t* member) {
    if (*n > x_nodes || *density < 1 || *density > densities || *q2node < 1 ||
        *q2node > q2_nodes || *member < 0 || *member > max_member)
        return;
    const std::size_t slice =
        std::size_t{x_nodes} *
        (static_cast<std::size_t>(*q2node - 1) +
         std::size_t{q2_nodes} * (static_cast<std::size_t>(*density - 1) +
                                  std::size_t{densities} * static_cast<std::size_t>(*member)));
    spline(*n, x, y + slice, b + slice, c + slice, d + slice);
}

void hknread(int32_t* nset) {
    slot_index(*nset, "hknread");
    hkn_attach(*nset, hkn_open(kelvor::core::slot_source(*nset)));
}

void hkninit(int32_t*, double*, double*) {}

// The member is the one the core records for the slot.
void hknpdf(int32_t*) {}

void hknevolve(double* x, double* Q, double* f) {
    std::int32_t iset = 0, imem = 0;
    getnset(&iset);
    getnmem(&iset, &imem);
    const HknSet* held = stores.get(static_cast<std::int32_t>(slot_index(iset, "hknevolve") + 1));
    if (held == nullptr || imem < 0 || imem > held->nmem)
        fatal("hknevolve: slot " + std::to_string(iset) + " holds no HKN member " +
              std::to_string(imem));
    evaluate(*held, imem, *x, *Q, f);
}

void alphahkn(double* Q, double* alfas) {
    std::int32_t iset = 0, order = 0;
    getnset(&iset);
    getorderasm(&iset, &order);
    *alfas = alphas_of_order(order, *Q);
}

void hknalfa(double* alfas, double* Q) { alphahkn(Q, alfas); }

}  // extern "C"

namespace kelvor::core {

extern const Backend hkn_backend{.key = "hkn",
                                 .read = hknread,
                                 .init = frame::init_of<hkninit>,
                                 .pdf = hknpdf,
                                 .evolve = frame::evolve_of<hknevolve>,
                                 .alfa = frame::alfa_of<hknalfa>,
                                 .set_aside = frame::set_aside_of<stores>,
                                 .put_back = frame::put_back_of<stores>,
                                 .open = hkn_open,
                                 .attach = hkn_attach,
                                 .xfx = hkn_xfx,
                                 .alphas = hkn_alphas,
                                 .xfx_points = hkn_xfx_points};

}  // namespace kelvor::core
