// HERA grid backend: eight densities per member on 161 x nodes by 161 Q^2
// nodes. A density is the degree-four polynomial through the 5 x 5 nodes
// around the point, by Neville's scheme first along Q^2 and then along x, in
// x and Q^2 themselves; outside the lattice the end window's polynomial is
// evaluated as it stands. A set, once read, is shared by the slots and
// handles that hold it. alpha_s runs the member's alpha_s at the Z mass with
// the core's a0toa1, at the order and with the masses of the set's header.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/backend.hpp"
#include "core/header_values.hpp"
#include "frame/adapters.hpp"
#include "frame/clones.hpp"
#include "frame/fatal.hpp"
#include "frame/message.hpp"
#include "frame/page_array.hpp"
#include "frame/reader.hpp"
#include "frame/slot_stores.hpp"
#include "frame/stop.hpp"
#include "kelvor/heragrid.h"
#include "kelvor/kelvor.h"

extern "C" {
struct kelvor_qccons_block qccons;
}
static_assert(sizeof(kelvor_qccons_block) == 552);

namespace {

constexpr int nodes = KELVOR_HERAGRID_NODES;
constexpr int flavours = 8;  // g, u, d, ubar, dbar, s, c, b
constexpr int max_member = 20;
constexpr int per_statement = 7;
constexpr int statements = nodes / per_statement;  // 23 per run of 161 values
constexpr int order = 5;                           // nodes per interpolation
constexpr int max_points = 10;                     // herapolint's limit

// The Z mass 91.187 GeV, squared as the decimal 91.187^2.
constexpr double mz2 = 8315.068969;

// The node table: x nodes, then Q^2 nodes. x: twenty per decade from 1e-6 to
// 0.01, then forty per decade from about 0.010351 to about 0.977237; Q^2: 1,
// then 10^(0.051881438493728636 i) up to about 2.0000008e8.
const std::array<double, 2 * nodes> grid = [] {
    std::array<double, 2 * nodes> g{};
    for (int i = 0; i <= 80; ++i)
        g[static_cast<std::size_t>(i)] = std::pow(10.0, static_cast<double>(i) * 0.05 - 6.0);
    for (int i = 81; i <= 160; ++i)
        g[static_cast<std::size_t>(i)] =
            std::pow(10.0, static_cast<double>(i - 80) * 0.025 - 2.01);
    g[nodes] = 1.0;
    for (int i = 1; i <= 160; ++i)
        g[static_cast<std::size_t>(nodes + i)] =
            std::pow(10.0, 0.051881438493728636 * static_cast<double>(i));
    return g;
}();

// A member's values lie as [Q^2 node][x node][flavour], so the window of all
// eight flavours is five runs of 40 doubles, one per Q^2 node.
constexpr std::size_t row_size = std::size_t{nodes} * flavours;
constexpr std::size_t member_size = std::size_t{nodes} * row_size;

// One set, as read, with what its evaluation takes from the header.
struct HeraGridSet : kelvor::core::SetData {
    kelvor::frame::PageArray<double> f;  // grows member by member as read
    bool valence = false;                // a "HERAGRID10" set: u and d hold valence
    double mc2 = 0.0, mb2 = 0.0, mt2 = 0.0;  // the squared quark masses
    std::int32_t loops = 1;              // the alpha_s order plus one
    std::vector<double> alphas_mz;       // per member: alpha_s at the Z mass
};

kelvor::frame::SlotStores<const HeraGridSet> stores;

using kelvor::frame::fatal;
using kelvor::frame::slot_index;

// The slot's set and member, or a stop naming them.
const HeraGridSet& held_set(std::int32_t iset, std::int32_t imem, const char* caller) {
    const HeraGridSet* held = stores.get(static_cast<std::int32_t>(slot_index(iset, caller) + 1));
    if (held == nullptr || imem < 0 || imem > held->nmem)
        fatal(std::string(caller) + ": slot " + std::to_string(iset) +
              " holds no HERA grid member " + std::to_string(imem));
    return *held;
}

// The first node of the five-node window around v (from 0): with j the
// number of nodes not above v, the nodes j - 2 .. j + 2 (from 1), the start
// clamped to 1 .. 157.
std::size_t window(const double* half, double v) {
    const auto j = std::upper_bound(half, half + nodes, v) - half;
    return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(j - 2, 1, nodes - order + 1) - 1);
}

// Neville's scheme at v through the n nodes xa, for Lanes sets of values at
// once: lane l takes its value at node i from ya[i * stride + l]. Each lane
// gets the arithmetic of the one-set scheme, whose steps depend on the nodes
// and v only. Returns the last correction of lane 0 through dy, if any.
template <std::size_t Lanes, int MaxN>
[[gnu::always_inline]] inline void neville(int n, const double* xa, double v, const double* ya,
                                           std::size_t stride, double* y, double* dy) {
    // the node nearest to v, the first one on ties
    int ns = 1;
    double dif = std::fabs(v - xa[0]);
    for (int i = 1; i <= n; ++i) {
        const double dift = std::fabs(v - xa[i - 1]);
        if (dift < dif) {
            ns = i;
            dif = dift;
        }
    }
    double c[MaxN][Lanes], d[MaxN][Lanes];
    for (int i = 0; i < n; ++i)
        for (std::size_t l = 0; l < Lanes; ++l)
            c[i][l] = d[i][l] = ya[static_cast<std::size_t>(i) * stride + l];
    for (std::size_t l = 0; l < Lanes; ++l)
        y[l] = ya[static_cast<std::size_t>(ns - 1) * stride + l];
    --ns;
    for (int m = 1; m < n; ++m) {
        for (int i = 1; i <= n - m; ++i) {
            const double ho = xa[i - 1] - v, hp = xa[i + m - 1] - v;
            const double den = ho - hp;
            if (den == 0.0) return;  // two nodes coincide as seen from v
            for (std::size_t l = 0; l < Lanes; ++l) {
                const double w = c[i][l] - d[i - 1][l];
                const double q = w / den;
                d[i - 1][l] = hp * q;
                c[i - 1][l] = ho * q;
            }
        }
        const double* correction;
        if (2 * ns < n - m) {
            correction = c[ns];
        } else {
            correction = d[ns - 1];
            --ns;
        }
        for (std::size_t l = 0; l < Lanes; ++l) y[l] = y[l] + correction[l];
        if (dy != nullptr) *dy = correction[0];
    }
}

// The density of one flavour at (x, q2) of member imem: the one-flavour
// scheme as written, with herapolint's interpolation (Neville's scheme for
// one set of values, up to herapolint's ten points).
double one_flavour(const HeraGridSet& set, std::int32_t imem, double x, double q2,
                   const double* node_table, int flavour) {
    const std::size_t sx = window(node_table, x);
    const std::size_t sq = window(node_table + nodes, q2);
    const double* base = &set.f[static_cast<std::size_t>(imem) * member_size];
    double g[order];
    for (std::size_t a = 0; a < order; ++a) {
        double column[order];
        for (std::size_t b = 0; b < order; ++b)
            column[b] = base[(sq + b) * row_size + (sx + a) * flavours +
                             static_cast<std::size_t>(flavour)];
        neville<1, max_points>(order, node_table + nodes + sq, q2, column, 1, &g[a], nullptr);
    }
    double y = 0.0;
    neville<1, max_points>(order, node_table + sx, x, g, 1, &y, nullptr);
    return y;
}

// Reads statements of seven reals; discarded runs of 161 values.
void discard_run(kelvor::frame::Reader& in) {
    double v[per_statement];
    kelvor::frame::FreeItem items[per_statement];
    for (int t = 0; t < per_statement; ++t) items[t] = kelvor::frame::item(v[t]);
    for (int s = 0; s < statements; ++s) in.free(items);
}

// Reads the values of members 0..nmem into set.f; a section that ends
// before them is refused with the count it declared. The items of a
// statement are the table's own entries, so a null value leaves the entry as
// it was.
void read_members(kelvor::frame::Reader& in, HeraGridSet& set) {
    kelvor::frame::FreeItem items[per_statement];
    for (int m = 0; m <= set.nmem; ++m) {
        if (in.at_end())
            fatal("heragridread: " + in.path() + ":" + std::to_string(in.line()) +
                  ": nmem = " + std::to_string(set.nmem) +
                  ", but the section ends after " + std::to_string(m) + " members");
        double* member = set.f.grow(member_size);
        for (std::size_t k = 0; k < flavours; ++k) {
            for (std::size_t iq = 0; iq < nodes; ++iq) {
                double* row = member + iq * row_size + k;
                for (std::size_t s = 0; s < statements; ++s) {
                    for (std::size_t t = 0; t < per_statement; ++t)
                        items[t] = kelvor::frame::item(row[(s * per_statement + t) * flavours]);
                    in.free(items);
                }
            }
        }
    }
}

// x*f of member imem at (x, Q) into f[0..12]: all eight flavours at once,
// first along Q^2 for the five x nodes of the window (40 lanes), then along
// x (8 lanes). Built for AVX-512 and AVX2 as well as the baseline, chosen
// when the library loads, with both tableau loops inline: only the width of
// the vector operations differs, not their results.
KELVOR_CLONES("avx512f", "avx2", "default")
void evaluate(const HeraGridSet& set, std::int32_t imem, double x, double Q, double* f) {
    const double xv = x, q2 = Q * Q;
    if (std::isnan(xv) || std::isnan(q2)) {
        for (int n = 0; n < 13; ++n) f[n] = std::numeric_limits<double>::quiet_NaN();
        return;
    }

    const std::size_t sx = window(grid.data(), xv);
    const std::size_t sq = window(grid.data() + nodes, q2);
    const double* base =
        &set.f[static_cast<std::size_t>(imem) * member_size + sq * row_size + sx * flavours];
    double g[order * flavours];
    neville<order * flavours, order>(order, grid.data() + nodes + sq, q2, base, row_size, g,
                                     nullptr);
    double v[flavours];
    neville<flavours, order>(order, grid.data() + sx, xv, g, flavours, v, nullptr);

    double up = v[1], dn = v[2];
    const double usea = v[3], dsea = v[4];
    if (set.valence) {
        up = up + usea;
        dn = dn + dsea;
    }
    const double str = v[5], chm = v[6], bot = v[7], glu = v[0];
    f[0] = 0.0;
    f[1] = bot;
    f[2] = chm;
    f[3] = str;
    f[4] = usea;
    f[5] = dsea;
    f[6] = glu;
    f[7] = dn;
    f[8] = up;
    f[9] = str;
    f[10] = chm;
    f[11] = bot;
    f[12] = 0.0;
}

// alpha_s of member imem at Q: its alpha_s at the Z mass run by a0toa1 with
// the flavours the masses give.
double alphas_at(const HeraGridSet& set, std::int32_t imem, double Q) {
    double q2 = Q * Q;
    std::int32_t nf = 6;
    if (set.mt2 > q2) nf = 5;
    if (set.mb2 > q2) nf = 4;
    if (set.mc2 > q2) nf = 3;
    std::int32_t loops = set.loops;
    double reference = set.alphas_mz[static_cast<std::size_t>(imem)];
    double reference_q2 = mz2;
    std::int32_t flag = 0;
    return a0toa1(&q2, &reference_q2, &reference, &loops, &nf, &flag);
}

// Reads the section into a new set: the first record's counts, three runs
// of nodes (computed instead), then the values of members 0..nmem; and what
// evaluation takes from the header: the name's valence mark, the masses, the
// alpha_s order and each member's alpha_s at the Z mass.
std::shared_ptr<const kelvor::core::SetData> heragrid_open(const kelvor::core::SetSource& source) {
    kelvor::frame::Reader& in = source.reader;
    const kelvor::core::SetHeader& h = source.header;
    auto stored = std::make_shared<HeraGridSet>();
    HeraGridSet& set = *stored;
    in.free_items(set.nmem, set.ndef);
    if (set.nmem < 0 || set.nmem > max_member)
        fatal("heragridread: " + in.path() + ": nmem = " + std::to_string(set.nmem) +
              ", but a HERA grid set holds members 0.." + std::to_string(max_member) + " only");
    // Q^2 nodes, x nodes and a further run: the nodes are computed instead
    for (int run = 0; run < 3; ++run) discard_run(in);
    read_members(in, set);

    // the first 10 of the 16 characters NAME holds of the name
    set.valence = h.name.size() >= 10 && h.name.compare(0, 10, "HERAGRID10") == 0;
    set.mc2 = h.charm_mass * h.charm_mass;
    set.mb2 = h.bottom_mass * h.bottom_mass;
    set.mt2 = h.top_mass * h.top_mass;
    set.loops = h.order_alphas + 1;
    for (std::int32_t m = 0; m <= set.nmem; ++m) {
        double parm[KELVOR_MAX_PARAMETERS] = {};
        kelvor::core::member_parameters(h, m, parm);
        set.alphas_mz.push_back(parm[0]);
    }
    return stored;
}

// The set becomes slot nset's: its store and NAME's counts as read.
void heragrid_attach(std::int32_t nset, std::shared_ptr<const kelvor::core::SetData> data) {
    kelvor::frame::attach_set<HeraGridSet>(stores, nset, std::move(data), "heragridread");
}

void heragrid_xfx(const kelvor::core::SetData& set, std::int32_t member, double x, double Q,
                  double* f, double*) {
    evaluate(static_cast<const HeraGridSet&>(set), member, x, Q, f);
}

double heragrid_alphas(const kelvor::core::SetData& set, std::int32_t member, double Q) {
    return alphas_at(static_cast<const HeraGridSet&>(set), member, Q);
}

}  // namespace

extern "C" {

void herapolint(double* xa, double* ya, int32_t* n, double* x, double* y, double* dy) {
    if (*n < 1 || *n > max_points) {
        *y = *dy = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    neville<1, max_points>(*n, xa, *x, ya, 1, y, dy);
}

double heragrid(double* x, double* q2, double* node_table, int32_t* flavour) {
    std::int32_t iset = 0, imem = 0;
    getnset(&iset);
    getnmem(&iset, &imem);
    const HeraGridSet& set = held_set(iset, imem, "heragrid");
    if (*flavour < 0 || *flavour >= flavours) return std::numeric_limits<double>::quiet_NaN();
    return one_flavour(set, imem, *x, *q2, node_table, *flavour);
}

void heragridread(int32_t* nset) {
    slot_index(*nset, "heragridread");
    heragrid_attach(*nset, heragrid_open(kelvor::core::slot_source(*nset)));
}

void heragridinit(double*, double*) {
    std::int32_t iset = 0;
    getnset(&iset);
    if (stores.get(static_cast<std::int32_t>(slot_index(iset, "heragridinit") + 1)) == nullptr)
        fatal("heragridinit: slot " + std::to_string(iset) + " holds no HERA grid set");
    std::int32_t charm = 4, bottom = 5, top = 6;
    double mc = 0.0, mb = 0.0, mt = 0.0;
    getqmassm(&iset, &charm, &mc);
    getqmassm(&iset, &bottom, &mb);
    getqmassm(&iset, &top, &mt);
    qccons.values[4] = static_cast<double>(0.005f);
    qccons.values[5] = static_cast<double>(0.01f);
    qccons.values[6] = static_cast<double>(0.3f);
    qccons.values[7] = mc;
    qccons.values[8] = mb;
    qccons.values[9] = mt;
}

// The member is the slot's, recorded with the core; alfa runs the one it
// records, as evolve does.
void heragridpdf(int32_t* mem) {
    std::int32_t iset = 0;
    getnset(&iset);
    if (stores.get(static_cast<std::int32_t>(slot_index(iset, "heragridpdf") + 1)) == nullptr)
        fatal("heragridpdf: slot " + std::to_string(iset) + " holds no HERA grid set");
    std::int32_t imem = *mem;
    setnmem(&iset, &imem);
}

void heragridevolve(double* x, double* Q, double* f) {
    std::int32_t iset = 0, imem = 0;
    getnset(&iset);
    getnmem(&iset, &imem);
    evaluate(held_set(iset, imem, "heragridevolve"), imem, *x, *Q, f);
}

void heragridalfa(double* alfas, double* Q) {
    std::int32_t iset = 0, imem = 0;
    getnset(&iset);
    getnmem(&iset, &imem);
    *alfas = alphas_at(held_set(iset, imem, "heragridalfa"), imem, *Q);
}

}  // extern "C"

namespace kelvor::core {

namespace {
// What a slot's load may change: its store, and qccons, which init writes.
struct Kept {
    std::shared_ptr<void> store;
    kelvor_qccons_block qccons;
};
std::shared_ptr<void> heragrid_set_aside(std::int32_t nset) {
    auto kept = std::make_shared<Kept>();
    kept->store = stores.set_aside(nset);
    kept->qccons = ::qccons;
    return kept;
}
void heragrid_put_back(std::int32_t nset, std::shared_ptr<void> kept) {
    if (kept == nullptr) {
        stores.put_back(nset, nullptr);
        return;
    }
    auto k = std::static_pointer_cast<Kept>(std::move(kept));
    stores.put_back(nset, std::move(k->store));
    ::qccons = k->qccons;
}
}  // namespace

extern const Backend heragrid_backend{.key = "heragrid",
                                      .read = heragridread,
                                      .init = frame::init_of<heragridinit>,
                                      .pdf = heragridpdf,
                                      .evolve = frame::evolve_of<heragridevolve>,
                                      .alfa = frame::alfa_of<heragridalfa>,
                                      .set_aside = heragrid_set_aside,
                                      .put_back = heragrid_put_back,
                                      .open = heragrid_open,
                                      .attach = heragrid_attach,
                                      .xfx = heragrid_xfx,
                                      .alphas = heragrid_alphas};

}  // namespace kelvor::core
