// GJR08 backend: per member the momentum densities x*f and alpha_s on one
// fixed lattice of 118 x nodes by 99 Q^2 nodes, evaluated by bilinear
// interpolation in (x, Q^2) and continued linearly from the edge intervals.
// Sets whose name begins with "GJR08VF" or "GJR08LO" carry charm and bottom
// columns. A set is its table, read whole at open; a slot holds one.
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

#include "core/backend.hpp"
#include "cteq/gjr08.hpp"
#include "frame/adapters.hpp"
#include "frame/fatal.hpp"
#include "frame/message.hpp"
#include "frame/page_array.hpp"
#include "frame/reader.hpp"
#include "frame/slot_stores.hpp"
#include "frame/stop.hpp"
#include "kelvor/cteq.h"
#include "kelvor/kelvor.h"

namespace {

constexpr int nx = 118;  // x nodes
constexpr int nq = 99;   // Q^2 nodes
constexpr std::size_t nodes = std::size_t{nx} * nq;
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
// Below this Q^2 (GeV^2) the sets other than the leading-order one are not
// defined: the read marks their values there as not-a-number.
constexpr double lowest_defined_q2 = 0.5;

// digits * 10^exponent, the double nearest to that decimal: one correctly
// rounded operation on exactly representable operands.
constexpr double decimal(std::int64_t digits, int exponent) {
    double scale = 1.0;
    for (int i = 0; i < (exponent < 0 ? -exponent : exponent); ++i) scale *= 10.0;
    return exponent < 0 ? static_cast<double>(digits) / scale : static_cast<double>(digits) * scale;
}

// The mantissas of the log-spaced decades, in hundredths.
constexpr std::array<std::int64_t, 10> mantissas{100, 125, 160, 200, 250, 316, 400, 500, 630, 800};

// The 118 x nodes followed by the 99 Q^2 nodes (GeV^2).
constexpr std::array<double, nx + nq> lattice = [] {
    std::array<double, nx + nq> g{};
    std::size_t n = 0;
    for (int d = -9; d <= -2; ++d)
        for (std::int64_t m : mantissas) g[n++] = decimal(m, d - 2);
    for (std::int64_t k = 0; k <= 32; ++k) g[n++] = decimal(100 + 25 * k, -3);
    for (std::int64_t v : {920, 940, 960, 980, 1000}) g[n++] = decimal(v, -3);
    for (std::int64_t v : {300, 310, 350, 375, 400, 450, 500, 510, 525, 550, 575, 600, 650, 700,
                           750, 800, 850, 900})
        g[n++] = decimal(v, -3);
    for (int d = 0; d <= 7; ++d)
        for (std::int64_t m : mantissas) g[n++] = decimal(m, d - 2);
    g[n++] = decimal(1, 8);
    return g;
}();
constexpr const double* x_nodes = lattice.data();
constexpr const double* q2_nodes = lattice.data() + nx;

// One set: [member][Q^2 node][x node][column], the columns of a record side
// by side: -5..3 for the sets with charm and bottom, -3..3 for the others.
// nmem and ndef are SetData's.
struct GjrSet : kelvor::core::SetData {
    int columns = 7;
    bool heavy = false;  // the name begins with "GJR08VF" or "GJR08LO"
    kelvor::frame::PageArray<double> f;

    int first_column() const { return heavy ? -5 : -3; }
    std::size_t member_size() const { return nodes * static_cast<std::size_t>(columns); }
    const double* column(int member, int c) const {
        return f.data() + static_cast<std::size_t>(member) * member_size() +
               static_cast<std::size_t>(c - first_column());
    }
};

kelvor::frame::SlotStores<const GjrSet> stores;

using kelvor::frame::fatal;

// Whether the set's name, as NAME holds it (its first 16 characters, padded
// with blanks), begins with the seven characters of prefix.
bool name_begins(const std::string& name, const char* prefix) {
    return name.compare(0, 7, prefix, 7) == 0;
}

// Where v lies among count increasing nodes, as the bisection of the
// interpolation finds it: on a node (exact), or in the interval from node to
// node + 1 (from 0), clamped to the first and the last interval.
struct Located {
    bool exact;
    int node;
    double eta;
};

Located bisect(double v, const double* n, int count) {
    int lower = 0, upper = count + 1;  // just before the first, just after the last node
    while (upper - lower > 1) {
        const int middle = (lower + upper) / 2;
        if (v == n[middle - 1]) return {true, middle - 1, 0.0};
        if (v < n[middle - 1]) upper = middle;
        else lower = middle;
    }
    lower = std::clamp(lower, 1, count - 1);
    return {false, lower - 1, (v - n[lower - 1]) / (n[lower] - n[lower - 1])};
}

// The same over nodes that rise strictly (the fixed lattice): the largest
// node at or below v without branches, then the exact-node test.
Located locate(double v, const double* n, int count) {
    const double* lo = n;
    std::size_t len = static_cast<std::size_t>(count);
    while (len > 1) {
        const std::size_t half = len / 2;
        lo = lo[half] <= v ? lo + half : lo;
        len -= half;
    }
    int lower = static_cast<int>(lo - n) + (*lo <= v ? 1 : 0);  // from 1; 0 below the first
    if (lower >= 1 && n[lower - 1] == v) return {true, lower - 1, 0.0};
    lower = std::clamp(lower, 1, count - 1);
    return {false, lower - 1, (v - n[lower - 1]) / (n[lower] - n[lower - 1])};
}

// The corners of the multilinear interpolation: a position in the table and
// a weight each, starting from one corner of weight 1.
struct Corners {
    static constexpr int max = 32;
    int count = 1;
    std::size_t position[max] = {0};
    double weight[max] = {1.0};

    // One dimension at its located point, its nodes stride elements apart.
    void add(const Located& at, std::size_t stride) {
        const std::size_t move = static_cast<std::size_t>(at.node) * stride;
        if (at.exact) {
            for (int k = 0; k < count; ++k) position[k] += move;
            return;
        }
        for (int k = 0; k < count; ++k) {
            position[k] += move;
            position[k + count] = position[k] + stride;
            weight[k + count] = weight[k] * at.eta;
            weight[k] = weight[k] * (1.0 - at.eta);
        }
        count *= 2;
    }
    double sum(const double* table) const {
        double r = 0.0;
        for (int k = 0; k < count; ++k) r += weight[k] * table[position[k]];
        return r;
    }
};

// The corners of (x, q2) in a set's table.
Corners corners(const GjrSet& set, double x, double q2) {
    Corners c;
    const auto stride = static_cast<std::size_t>(set.columns);
    c.add(locate(x, x_nodes, nx), stride);
    c.add(locate(q2, q2_nodes, nq), stride * nx);
    return c;
}

const GjrSet& set_for(const char* routine, std::int32_t iset, std::int32_t imem) {
    const GjrSet* s = stores.get(iset);
    if (s == nullptr || imem < 0 || imem > s->nmem)
        fatal(std::string(routine) + ": slot " + std::to_string(iset) + " holds no GJR08 member " +
              std::to_string(imem));
    return *s;
}

// Stops for a record whose statement left values out: it ended at a '/', or
// gave a null value; named by the statement's line.
[[noreturn, gnu::cold]] void record_not_full(const kelvor::frame::Reader& in, int member, int j, int k,
                                             const double* record, std::size_t nc) {
    std::size_t given = 0;
    while (given < nc && !std::isnan(record[given])) ++given;
    const bool ended = std::all_of(record + given, record + nc, [](double v) { return std::isnan(v); });
    const std::string which = "the record of member " + std::to_string(member) + ", x node " +
                              std::to_string(j + 1) + ", Q^2 node " + std::to_string(k + 1);
    fatal("gjrread: " + in.path() + ":" + std::to_string(in.line() - 1) + ": " +
          (ended ? which + " ends after " + std::to_string(given) + " of its " + std::to_string(nc) +
                       " values (a '/' before the table is full)"
                 : "value " + std::to_string(given + 1) + " of " + which +
                       " is left empty (a null value)"));
}

// Reads the section into a new set; the set's name in the header picks the
// variant.
std::shared_ptr<const kelvor::core::SetData> gjr08_open(const kelvor::core::SetSource& source) {
    namespace frame = kelvor::frame;
    frame::Reader& in = source.reader;
    const std::string& name = source.header.name;
    std::int32_t nmem = 0, ndef = 0;
    in.free_items(nmem, ndef);
    if (nmem < 0)
        fatal("gjrread: " + in.path() + ": nmem = " + std::to_string(nmem) + " is negative");

    std::shared_ptr<GjrSet> stored;
    try {
        stored = std::make_shared<GjrSet>();
    } catch (const std::bad_alloc&) {
        frame::allocation_failed();
    }
    GjrSet& set = *stored;
    set.nmem = nmem;
    set.ndef = ndef;
    set.heavy = name_begins(name, "GJR08VF") || name_begins(name, "GJR08LO");
    set.columns = set.heavy ? 9 : 7;
    const bool marked = !name_begins(name, "GJR08LO");
    const auto nc = static_cast<std::size_t>(set.columns);

    frame::FreeItem items[9];
    for (int m = 0; m <= nmem; ++m) {
        // grows as members are read: a truncated file never allocates ahead
        double* block = set.f.grow(set.member_size());
        for (int j = 0; j < nx; ++j)
            for (int k = 0; k < nq; ++k) {
                double* record = block + (static_cast<std::size_t>(k) * nx + static_cast<std::size_t>(j)) * nc;
                // NaN until read: the reader never gives one, so one left
                // after the statement is a value it did not give
                std::fill(record, record + nc, not_a_number);
                for (std::size_t c = 0; c < nc; ++c) items[c] = frame::item(record[c]);
                in.free(std::span<const frame::FreeItem>(items, nc));
                if (std::any_of(record, record + nc, [](double v) { return std::isnan(v); }))
                    record_not_full(in, m, j, k, record, nc);
                if (marked && q2_nodes[k] < lowest_defined_q2) std::fill(record, record + nc, not_a_number);
            }
    }
    return stored;
}

// The set becomes slot nset's: its store and NAME's counts.
void gjr08_attach(std::int32_t nset, std::shared_ptr<const kelvor::core::SetData> data) {
    kelvor::frame::attach_set<GjrSet>(stores, nset, std::move(data), "gjrread");
}

// x*f of member imem at the corners c into f[0..12]; a copy in each entry,
// which saves a call in a routine this short.
[[gnu::always_inline]] inline void evaluate_at(const GjrSet& set, std::int32_t imem, const Corners& c, double* f) {
    auto V = [&](int column) { return c.sum(set.column(imem, column)); };
    const double uv = V(1), dv = V(2), ubar = V(-1), dbar = V(-2), s = V(-3), g = V(0);
    f[0] = 0.0;
    f[12] = 0.0;
    f[8] = uv + ubar;
    f[7] = dv + dbar;
    f[4] = ubar;
    f[5] = dbar;
    f[9] = s;
    f[3] = s;
    f[6] = g;
    f[2] = f[10] = 0.0;
    f[1] = f[11] = 0.0;
    if (set.heavy) {
        const double c4 = V(-4), b = V(-5);
        f[2] = f[10] = c4;
        f[1] = f[11] = b;
    }
}

// x*f of member imem at (x, Q) into f[0..12].
[[gnu::always_inline]] inline void evaluate(const GjrSet& set, std::int32_t imem, double x, double Q, double* f) {
    evaluate_at(set, imem, corners(set, x, Q * Q), f);
}

// The same at n points, f + 13 i for point i: in blocks, first every point's
// place among the x and the Q^2 nodes, then the points in order. (No row is
// fetched ahead: prefetches of the next points' rows made the batch slower,
// 39 -> 46 ns a point.) Nothing here prints or stops, so the points come out
// as their single calls give them.
void evaluate_points(const GjrSet& set, std::int32_t imem, std::size_t n, const double* x,
                     const double* Q, double* f) {
    constexpr std::size_t block = 64;
    Located at_x[block], at_q2[block];
    const auto stride = static_cast<std::size_t>(set.columns);
    for (std::size_t first = 0; first < n; first += block) {
        const std::size_t count = std::min(block, n - first);
        for (std::size_t k = 0; k < count; ++k) {
            at_x[k] = locate(x[first + k], x_nodes, nx);
            at_q2[k] = locate(Q[first + k] * Q[first + k], q2_nodes, nq);
        }
        for (std::size_t k = 0; k < count; ++k) {
            Corners c;
            c.add(at_x[k], stride);
            c.add(at_q2[k], stride * nx);
            evaluate_at(set, imem, c, f + 13 * (first + k));
        }
    }
}

// alpha_s of member imem at Q: column 3 at the first x node.
double alphas_of(const GjrSet& set, std::int32_t imem, double Q) {
    return corners(set, 1e-9, Q * Q).sum(set.column(imem, 3));
}

void gjr08_xfx(const kelvor::core::SetData& set, std::int32_t member, double x, double Q,
               double* f, double*) {
    evaluate(static_cast<const GjrSet&>(set), member, x, Q, f);
}

void gjr08_xfx_points(const kelvor::core::SetData& set, std::int32_t member, std::size_t n,
                      const double* x, const double* Q, double* f, double*) {
    evaluate_points(static_cast<const GjrSet&>(set), member, n, x, Q, f);
}

double gjr08_alphas(const kelvor::core::SetData& set, std::int32_t member, double Q) {
    return alphas_of(static_cast<const GjrSet&>(set), member, Q);
}

}  // namespace

extern "C" {

double zep_dfint(std::int32_t* narg, double* arg, std::int32_t* nent, double* ent, double* table) {
    if (*narg < 1 || *narg > 5) {
        kelvor::frame::write_line("       FUNCTION DFINT... NARG =" + kelvor::frame::field_i(*narg, 6) +
                                  " NOT WITHIN RANGE");
        kelvor::frame::stop();
    }
    Corners c;
    std::size_t stride = 1;
    const double* n = ent;
    for (int d = 0; d < *narg; ++d) {
        const int count = nent[d];
        if (count < 1) return not_a_number;  // no lattice to interpolate on
        if (count > 1) c.add(bisect(arg[d], n, count), stride);
        stride *= static_cast<std::size_t>(count);
        n += count;
    }
    return c.sum(table);
}

double zep_gjr08(double* x, double* q2, double* grid, double* fgrid, std::int32_t* ng,
                 std::int32_t* column, std::int32_t* member) {
    if (*column < -5 || *column > 3 || *member < 0) return not_a_number;
    std::int32_t narg = 2;
    double arg[2] = {*x, *q2};
    const std::size_t block = static_cast<std::size_t>(ng[0]) * static_cast<std::size_t>(ng[1]);
    double* part = fgrid + (static_cast<std::size_t>(*member) * 9 +
                            static_cast<std::size_t>(*column + 5)) * block;
    return zep_dfint(&narg, arg, ng, grid, part);
}

void gjrread(std::int32_t* nset) {
    kelvor::frame::slot_index(*nset, "gjrread");
    gjr08_attach(*nset, gjr08_open(kelvor::core::slot_source(*nset)));
}

void gjrinit(double*, double*) {}

void gjrpdf(std::int32_t* mem) {
    std::int32_t imem = *mem, iset = 0;
    getnset(&iset);
    setnmem(&iset, &imem);
}

void gjrevolve(double* x, double* Q, double* f) {
    std::int32_t iset = 0, imem = 0;
    getnset(&iset);
    getnmem(&iset, &imem);
    evaluate(set_for("gjrevolve", iset, imem), imem, *x, *Q, f);
}

void gjralfa(double* alfas, double* Q) {
    std::int32_t iset = 0, imem = 0;
    getnset(&iset);
    getnmem(&iset, &imem);
    *alfas = alphas_of(set_for("gjralfa", iset, imem), imem, *Q);
}

}  // extern "C"

std::span<const double> kelvor::cteq::gjr08_lattice() { return lattice; }

std::size_t kelvor::cteq::gjr08_table_bytes(std::int32_t nset) {
    const GjrSet* s = stores.get(nset);
    return s == nullptr ? 0 : s->f.bytes();
}

namespace kelvor::core {

extern const Backend gjr08_backend{.key = "gjr08",
                                   .read = gjrread,
                                   .init = frame::init_of<gjrinit>,
                                   .pdf = gjrpdf,
                                   .evolve = frame::evolve_of<gjrevolve>,
                                   .alfa = frame::alfa_of<gjralfa>,
                                   .set_aside = frame::set_aside_of<stores>,
                                   .put_back = frame::put_back_of<stores>,
                                   .open = gjr08_open,
                                   .attach = gjr08_attach,
                                   .xfx = gjr08_xfx,
                                   .alphas = gjr08_alphas,
                                   .xfx_points = gjr08_xfx_points};

}  // namespace kelvor::core
