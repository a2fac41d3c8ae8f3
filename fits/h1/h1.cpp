// H1 grid backend: eight densities per member on 100 ln x by 86 ln Q^2 nodes
// in single precision, bilinear within the cell that holds the point and
// continued linearly from the end cell outside the lattice. Each slot has its
// own store, filled when a set is read into it. alpha_s: h1_alphas.cpp.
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
#include <vector>

#include "core/backend.hpp"
#include "fits/h1/h1_alphas.hpp"
#include "frame/fatal.hpp"
#include "frame/message.hpp"
#include "frame/page_array.hpp"
#include "frame/prefetch.hpp"
#include "frame/adapters.hpp"
#include "frame/slot_stores.hpp"
#include "frame/reader.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"

namespace {

constexpr int x_nodes = 100;
constexpr int q2_nodes = 86;
constexpr int flavours = 8;    // dv, dbar, uv, ubar, s, c, b, g
constexpr int max_member = 20;

// Five fields per line, 13 wide, scientific with 5 digits after the point.
const kelvor::frame::Layout section_layout = kelvor::frame::Layout::scientific(5, 13, 5);

// Where a cell search may start: the nodes' order and their mean spacing.
struct NodeGuide {
    bool increasing = false;
    double first = 0.0;
    double per_node = 0.0;  // nodes per unit of the logarithm
};

// One set, as read. The densities of a member lie as
// [Q^2 node][x node][flavour], so the eight flavours at the four corners of a
// cell are two runs of 16 floats, one Q^2 row apart.
struct H1Set : kelvor::core::SetData {
    std::array<float, x_nodes> xl_bin{};    // ln x
    std::array<float, q2_nodes> q2l_bin{};  // ln Q^2, single precision
    kelvor::frame::PageArray<float> f;      // grows member by member as read
    NodeGuide x_guide, q2_guide;
    int order_alphas = 0;                   // picks the alpha_s table
};

kelvor::frame::SlotStores<const H1Set> stores;

constexpr std::size_t member_size = std::size_t{q2_nodes} * x_nodes * flavours;
constexpr std::size_t row_size = std::size_t{x_nodes} * flavours;

// Offset of flavour 1 at x node i, Q^2 node j (from 0) of member m.
std::size_t corner(int m, int i, int j) {
    return static_cast<std::size_t>(m) * member_size + static_cast<std::size_t>(j) * row_size +
           static_cast<std::size_t>(i) * flavours;
}

using kelvor::frame::fatal;
using kelvor::frame::slot_index;

// Reads the densities of members 0..nmem into set.f, reordering each
// statement (Q^2 outer, x inner, one flavour) into the store's layout; a
// section that ends before them is refused with the count it declared.
void read_densities(kelvor::frame::Reader& in, H1Set& set) {
    std::vector<float> statement(std::size_t{x_nodes} * q2_nodes);
    for (int m = 0; m <= set.nmem; ++m) {
        if (in.at_end())
            fatal("h1read: " + in.path() + ":" + std::to_string(in.line()) +
                  ": nmem = " + std::to_string(set.nmem) +
                  ", but the section ends after " + std::to_string(m) + " members");
        set.f.grow(member_size);
        for (int k = 0; k < flavours; ++k) {
            in.fixed(section_layout, std::span<float>(statement));
            for (int j = 0; j < q2_nodes; ++j)
                for (int i = 0; i < x_nodes; ++i)
                    set.f[corner(m, i, j) + static_cast<std::size_t>(k)] =
                        statement[static_cast<std::size_t>(j) * x_nodes +
                                  static_cast<std::size_t>(i)];
        }
    }
}

// The first node n = 1..count-1 (from 0) for which closes(n) holds, or count
// if there is none: a linear scan over the nodes. Over nodes in increasing
// order closes() is false up to some node and true from there on; the scan
// then starts where an even spacing of the nodes puts v and walks to that same
// node, one or two steps on the lattices of the sets.
template <class Closes>
int first_closing(int count, const NodeGuide& guide, float v, Closes closes) {
    if (!guide.increasing) {
        for (int n = 1; n < count; ++n)
            if (closes(n)) return n;
        return count;
    }
    const double d = (static_cast<double>(v) - guide.first) * guide.per_node;
    int n = !(d >= 0.0) ? 1 : d >= count - 1 ? count : 1 + static_cast<int>(d);
    while (n > 1 && closes(n - 1)) --n;
    while (n < count && !closes(n)) ++n;
    return n;
}

// Cell in ln x: the first node from the second on that lies above ln x or is
// not negative closes it; without one, the last cell. Cells count from 0.
int x_cell(const H1Set& set, float lnx) {
    const int n = first_closing(x_nodes, set.x_guide, lnx, [&](int k) {
        const float node = set.xl_bin[static_cast<std::size_t>(k)];
        return node > lnx || node >= 0.0f;
    });
    return n < x_nodes ? n - 1 : x_nodes - 2;
}

// Cell in ln Q^2: the first node from the second on above ln Q^2 closes it.
int q2_cell(const H1Set& set, float lnq2) {
    const int n = first_closing(q2_nodes, set.q2_guide, lnq2, [&](int k) {
        return set.q2l_bin[static_cast<std::size_t>(k)] > lnq2;
    });
    return n < q2_nodes ? n - 1 : q2_nodes - 2;
}

template <std::size_t N>
NodeGuide guide_for(const std::array<float, N>& nodes) {
    NodeGuide g;
    g.increasing = true;  // non-decreasing and free of NaN
    for (std::size_t n = 0; n + 1 < N; ++n)
        if (!(nodes[n] <= nodes[n + 1])) g.increasing = false;
    g.first = nodes.front();
    g.per_node = static_cast<double>(N - 1) /
                 (static_cast<double>(nodes.back()) - static_cast<double>(nodes.front()));
    return g;
}

// The point as the lattice sees it: ln x and ln Q^2 in single precision
// (ln Q^2 of Q^2 rounded to single precision), NaN if either is.
struct Logs {
    float lnx, lnq2;
    bool nan() const { return std::isnan(lnx) || std::isnan(lnq2); }
};

[[gnu::always_inline]] inline Logs logs_of(double x, double Q) {
    const float q2 = static_cast<float>(Q * Q);
    return {static_cast<float>(std::log(x)), std::log(q2)};
}

// The corners of cell (i, j) of member imem: (i, j), (i + 1, j) from low on,
// (i, j + 1), (i + 1, j + 1) one Q^2 row later.
[[gnu::always_inline]] inline const float* low_corners(const H1Set& set, int imem, int i, int j) {
    return &set.f[corner(imem, i, j)];
}

// The NaN densities of a point whose logarithms are NaN.
[[gnu::always_inline]] inline void fill_nan(double* f) {
    for (int k = 0; k < 13; ++k) f[k] = std::numeric_limits<double>::quiet_NaN();
}

// x*f into f[0..12] at a point of logarithms l in cell (i, j).
[[gnu::always_inline]] inline void bilinear(const H1Set& set, int imem, Logs l, int i, int j, double* f) {
    const auto ui = static_cast<std::size_t>(i), uj = static_cast<std::size_t>(j);
    const float dx = l.lnx - set.xl_bin[ui];
    const float wx = set.xl_bin[ui + 1] - set.xl_bin[ui];
    const float dq = l.lnq2 - set.q2l_bin[uj];
    const float wq = set.q2l_bin[uj + 1] - set.q2l_bin[uj];
    const double t = static_cast<double>(dx) / static_cast<double>(wx);
    const double u = static_cast<double>(dq) / static_cast<double>(wq);

    const float* low = low_corners(set, imem, i, j);  // corners (i, j), (i + 1, j)
    const float* high = low + row_size;                // corners (i, j + 1), (i + 1, j + 1)
    float v[flavours];
    for (int k = 0; k < flavours; ++k) {
        const float a = low[k], b = low[flavours + k];
        const float c = high[k], d = high[flavours + k];
        const float ba = b - a;
        const float ca = c - a;
        const float abcd = a + d - b - c;
        v[k] = static_cast<float>(static_cast<double>(a) + static_cast<double>(ba) * t +
                                  static_cast<double>(ca) * u + static_cast<double>(abcd) * t * u);
    }

    const float d_sum = v[0] + v[1];
    const float u_sum = v[2] + v[3];
    f[0] = 0.0;   // tbar
    f[1] = v[6];  // bbar
    f[2] = v[5];  // cbar
    f[3] = v[4];  // sbar
    f[4] = v[3];  // ubar
    f[5] = v[1];  // dbar
    f[6] = v[7];  // g
    f[7] = d_sum; // d
    f[8] = u_sum; // u
    f[9] = v[4];  // s
    f[10] = v[5]; // c
    f[11] = v[6]; // b
    f[12] = 0.0;  // t
}

// x*f of member imem at (x, Q) into f[0..12].
void evaluate(const H1Set& set, int imem, double x, double Q, double* f) {
    const Logs l = logs_of(x, Q);
    if (l.nan()) return fill_nan(f);
    bilinear(set, imem, l, x_cell(set, l.lnx), q2_cell(set, l.lnq2), f);
}

// The same at n points, f[13 i ..] at (x[i], Q[i]), bit for bit as evaluate
// gives each: per block, the logarithms of all its points, then their cells,
// then the points in order, each fetching the corners of the point `ahead`
// of it.
void evaluate_points(const H1Set& set, int imem, std::size_t n, const double* x, const double* Q, double* f) {
    constexpr std::size_t block = 64, ahead = 6;
    Logs logs[block];
    int cell_x[block], cell_q[block];
    for (std::size_t first = 0; first < n; first += block) {
        const std::size_t count = std::min(block, n - first);
        for (std::size_t k = 0; k < count; ++k) logs[k] = logs_of(x[first + k], Q[first + k]);
        for (std::size_t k = 0; k < count; ++k) {
            const bool nan = logs[k].nan();
            cell_x[k] = nan ? 0 : x_cell(set, logs[k].lnx);
            cell_q[k] = nan ? 0 : q2_cell(set, logs[k].lnq2);
        }
        const auto fetch = [&](std::size_t k) {
            const float* low = low_corners(set, imem, cell_x[k], cell_q[k]);
            kelvor::frame::prefetch_bytes(low, 2 * flavours * sizeof(float));
            kelvor::frame::prefetch_bytes(low + row_size, 2 * flavours * sizeof(float));
        };
        for (std::size_t k = 0; k < std::min(ahead, count); ++k) fetch(k);
        for (std::size_t k = 0; k < count; ++k) {
            if (k + ahead < count) fetch(k + ahead);
            double* out = f + 13 * (first + k);
            if (logs[k].nan())
                fill_nan(out);
            else
                bilinear(set, imem, logs[k], cell_x[k], cell_q[k], out);
        }
    }
}

// Reads the section into a new set: the first record's counts, the nodes,
// then the densities of members 0..nmem.
std::shared_ptr<const kelvor::core::SetData> h1_open(const kelvor::core::SetSource& source) {
    kelvor::frame::Reader& in = source.reader;
    auto stored = std::make_shared<H1Set>();
    H1Set& set = *stored;
    set.order_alphas = source.header.order_alphas;
    in.free_items(set.nmem, set.ndef);
    if (set.nmem < 0 || set.nmem > max_member)
        fatal("h1read: " + in.path() + ": nmem = " + std::to_string(set.nmem) +
              ", but an H1 set holds members 0.." + std::to_string(max_member) + " only");
    in.fixed(section_layout, std::span<float>(set.xl_bin));
    in.fixed(section_layout, std::span<float>(set.q2l_bin));
    for (float& q2 : set.q2l_bin) q2 = std::log(q2);
    set.x_guide = guide_for(set.xl_bin);
    set.q2_guide = guide_for(set.q2l_bin);
    read_densities(in, set);
    return stored;
}

// The set becomes slot nset's: its store and NAME's counts as read.
void h1_attach(std::int32_t nset, std::shared_ptr<const kelvor::core::SetData> data) {
    kelvor::frame::attach_set<H1Set>(stores, nset, std::move(data), "h1read");
}

void h1_xfx(const kelvor::core::SetData& set, std::int32_t member, double x, double Q, double* f,
            double*) {
    evaluate(static_cast<const H1Set&>(set), member, x, Q, f);
}

void h1_xfx_points(const kelvor::core::SetData& set, std::int32_t member, std::size_t n,
                   const double* x, const double* Q, double* f, double*) {
    evaluate_points(static_cast<const H1Set&>(set), member, n, x, Q, f);
}

double h1_alphas(const kelvor::core::SetData& set, std::int32_t, double Q) {
    return kelvor::h1::alphas_of_order(static_cast<const H1Set&>(set).order_alphas, Q);
}

}  // namespace

extern "C" {

void h1read(std::int32_t* nset) {
    slot_index(*nset, "h1read");
    h1_attach(*nset, h1_open(kelvor::core::slot_source(*nset)));
}

void h1init(double*, double*) {}

void h1pdf(std::int32_t* mem) {
    std::int32_t iset = 0;
    getnset(&iset);
    setnmem(&iset, mem);
}

void h1evolve(double* x, double* Q, double* f) {
    std::int32_t iset = 0, imem = 0;
    getnset(&iset);
    getnmem(&iset, &imem);
    const H1Set* held = stores.get(static_cast<std::int32_t>(slot_index(iset, "h1evolve") + 1));
    if (held == nullptr || imem < 0 || imem > held->nmem)
        fatal("h1evolve: slot " + std::to_string(iset) + " holds no H1 member " +
              std::to_string(imem));
    evaluate(*held, imem, *x, *Q, f);
}

void h1alfa(double* alfas, double* Q) { alphah1(alfas, Q); }

}  // extern "C"

namespace kelvor::core {

extern const Backend h1_backend{.key = "h1",
                                .read = h1read,
                                .init = frame::init_of<h1init>,
                                .pdf = h1pdf,
                                .evolve = frame::evolve_of<h1evolve>,
                                .alfa = frame::alfa_of<h1alfa>,
                                .set_aside = frame::set_aside_of<stores>,
                                .put_back = frame::put_back_of<stores>,
                                .open = h1_open,
                                .attach = h1_attach,
                                .xfx = h1_xfx,
                                .alphas = h1_alphas,
                                .xfx_points = h1_xfx_points};

}  // namespace kelvor::core
