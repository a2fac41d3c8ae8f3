// The thirteen densities and the photon of a member: mstwevolve for the
// slot's member, the descriptor's xfx for any set's, and its batch of many
// points of one member.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "frame/clones.hpp"
#include "frame/message.hpp"
#include "frame/prefetch.hpp"
#include "frame/stop.hpp"
#include "kelvor/mstw.h"
#include "mstw/evaluate.hpp"
#include "mstw/q2_nodes.hpp"
#include "mstw/storage.hpp"

namespace kelvor::mstw {

namespace {

constexpr double q2_min = 1.0;  // GeV^2; below it the power law
const double lq_above_min = runtime_log10(1.01);

// Below Q^2 = 1: from the values at Q^2 = 1 and 1.01 an anomalous dimension,
// continued as a power of Q^2 that leaves the value at Q^2 = 1 unchanged.
// Both points are interpolated for x >= 1e-6 and extrapolated below.
[[gnu::always_inline]] inline void below_q2_min(const MemberView& v, double lx, double qsq, double* res) {
    double r0[np], r1[np];
    evaluate_all(v, lx, 0.0, r0);
    evaluate_all(v, lx, lq_above_min, r1);
    for (int ip = 0; ip < np; ++ip) {
        const double anom = std::fabs(r0[ip]) < 1e-5 ? 1.0 : std::max((r1[ip] - r0[ip]) / r0[ip] / 0.01, -2.5);
        res[ip] = r0[ip] * std::pow(qsq, anom * qsq + 1 - qsq);
    }
}

// The Q^2 a point is evaluated at: a value inside a threshold pair is taken
// at its upper node.
[[gnu::always_inline]] inline double evaluated_q2(const MemberParameters& p, double Q) {
    double qsq = Q * Q;
    const double mc2 = p.mCharm * p.mCharm, mb2 = p.mBottom * p.mBottom;
    if (mc2 < qsq && qsq < mc2 + threshold_gap) qsq = mc2 + threshold_gap;
    if (mb2 < qsq && qsq < mb2 + threshold_gap) qsq = mb2 + threshold_gap;
    return qsq;
}

[[gnu::always_inline]] inline bool refused(double x, double Q) { return x <= 0 || x > 1 || Q <= 0; }

[[noreturn, gnu::noinline, gnu::cold]] void refuse(double x, double qsq) {
    frame::message().text("Error in MSTWevolve: x,qsq = ").real(x).real(qsq).emit();
    frame::stop();
}

// res: g, d, u, s, c, b, then d - dbar, u - ubar, s - sbar, c - cbar, b - bbar,
// photon. Read as the three runs of four the cell sum writes, so that the
// values pass in registers; each antiquark is the one subtraction
// res[j] - res[5 + j] either way.
[[gnu::always_inline]] inline void assemble(const double* res, double* f, double* photon) {
    using Four = double __attribute__((vector_size(32)));
    Four a, b, c;
    __builtin_memcpy(&a, res, sizeof a);
    __builtin_memcpy(&b, res + 4, sizeof b);
    __builtin_memcpy(&c, res + 8, sizeof c);
    __builtin_memcpy(f + 6, &a, sizeof a);  // g, d, u, s
    f[10] = b[0];                           // c
    f[11] = b[1];                           // b
    // (lanes picked element by element, which both compilers make shuffles)
    const Four quarks = {a[1], a[2], a[3], b[0]};   // d, u, s, c
    const Four valence = {b[2], b[3], c[0], c[1]};  // their q - qbar
    const Four qbar = quarks - valence;
    const Four anti = {qbar[3], qbar[2], qbar[1], qbar[0]};  // cbar, sbar, ubar, dbar
    __builtin_memcpy(f + 2, &anti, sizeof anti);
    f[1] = b[1] - c[2];  // bbar
    f[12] = 0.0;  // top, and antitop = top - 0
    f[0] = 0.0;
    *photon = c[3];
}

[[gnu::always_inline]] inline void fill_nan(double* res) {
    std::fill(res, res + np, std::numeric_limits<double>::quiet_NaN());
}

// Points of a batch are taken in blocks: the logarithms of a block first,
// then its cells, then the points in order, each prefetching the cell of the
// point `ahead` of it.
constexpr std::size_t block = 64;
constexpr std::size_t ahead = 4;

// What the evaluation of a point of a batch is; the two rules of a point
// not evaluated come first.
enum class Rule : std::uint8_t { refused, nan, below_q2_min, in_cell, outside };

// A point of a block after its first passes: for a point in its cell the
// cell (its place among the member's) and the point's place in it, as
// bicubic() computes them; for any other point the cell 0, whose prefetch is
// merely wasted.
struct Prepared {
    double qsq, lx, lq;
    double t, u;
    std::size_t cell;
    Position p;  // of a point outside
    Rule rule;
};

// f[0..12] for flavours -6..6 and the photon of the member at (x, Q). The
// points below x = 1e-6 and above Q^2 = 1e9 are those that locate outside the
// lattice, so evaluate_all chooses between interpolation and extrapolation.
[[gnu::always_inline]] inline void evolve_point(const MstwSet& set, int member, double x, double Q, double* f,
                                                double* photon) {
    // first of all, the lines of the point's guessed cell asked for (where the
    // member's cells are computed), to come while the logarithms are
    MemberView v = member_view(set, member, set.built_cells(member));
    const Position guess = guessed_position(v, x, Q * Q);
    if (v.cells != nullptr) prefetch_cell(cell_at(v, guess));
    const MemberParameters& p = set.members[static_cast<std::size_t>(member)];
    const double qsq = evaluated_q2(p, Q);
    double res[np];
    // one test for the usual point: x in (0, 1] and Q > 0, so neither is NaN,
    // nor qsq (Q * Q, at most moved up to a threshold pair's upper node)
    if (!(x > 0 && x <= 1 && Q > 0)) [[unlikely]] {
        if (refused(x, Q)) refuse(x, qsq);
        fill_nan(res);
    } else {
        if (v.cells == nullptr) v.cells = set.member_cells(member);
        const double lx = std::log10(x);
        if (qsq < q2_min) {
            below_q2_min(v, lx, qsq, res);
        } else {
            const double lq = std::log10(qsq);
            if (lies_in(v, guess, lx, lq)) [[likely]]
                bicubic(v, guess, lx, lq, res);
            else
                evaluate_all(v, lx, lq, res);
        }
    }
    assemble(res, f, photon);
}

}  // namespace

// The routines below are built for AVX2 as well as the baseline and chosen
// when the library loads, each with the whole path of a point inside the
// lattice inline: only the width of the vector multiplications and additions
// differs, not their results (no fused multiply-adds either way).
KELVOR_CLONES("avx2", "default")
void evolve(const MstwSet& set, int member, double x, double Q, double* f, double* photon) {
    evolve_point(set, member, x, Q, f, photon);
}

KELVOR_CLONES("avx2", "default")
void set_xfx(const core::SetData& set, std::int32_t member, double x, double Q, double* f, double* photon) {
    double unused_photon = 0.0;
    evolve_point(checked(set, member, "MSTWevolve"), member, x, Q, f, photon ? photon : &unused_photon);
}

// The same at n points, each bit for bit as evolve gives it, a refused point
// stopping after the points before it are written. Per block: the scales and
// logarithms of all its points, then their cells, then the points, the cell
// of a later point fetched while one is evaluated. The member's cells are
// asked for at its first point evaluated, as evolve asks for them.
KELVOR_CLONES("avx2", "default")
void set_xfx_points(const core::SetData& data, std::int32_t member, std::size_t n, const double* x,
                    const double* Q, double* f, double* photon) {
    if (n == 0) return;
    const MstwSet& set = checked(data, member, "MSTWevolve");
    const MemberParameters& params = set.members[static_cast<std::size_t>(member)];
    const MemberLattice& lattice = set.lattices[static_cast<std::size_t>(member)];
    MemberView v{set.x_nodes, set.x_nodes_index, lattice.qql.data(), &lattice.q_index, nullptr};
    Prepared pt[block];
    for (std::size_t first = 0; first < n; first += block) {
        const std::size_t count = std::min(block, n - first);
        const double* xs = x + first;
        const double* Qs = Q + first;
        for (std::size_t k = 0; k < count; ++k) {
            Prepared& each = pt[k];
            each.qsq = evaluated_q2(params, Qs[k]);
            // as evolve_point: x in (0, 1] and Q > 0 evaluated, a NaN one not
            const bool evaluated = xs[k] > 0 && xs[k] <= 1 && Qs[k] > 0;
            each.rule = evaluated                ? each.qsq < q2_min ? Rule::below_q2_min : Rule::in_cell
                        : refused(xs[k], Qs[k]) ? Rule::refused
                                                 : Rule::nan;
            each.lx = evaluated ? std::log10(xs[k]) : 0.0;
        }
        for (std::size_t k = 0; k < count; ++k) {
            Prepared& each = pt[k];
            each.lq = each.rule == Rule::in_cell ? std::log10(each.qsq) : 0.0;
        }
        for (std::size_t k = 0; k < count; ++k) {
            Prepared& each = pt[k];
            each.cell = 0;
            if (each.rule != Rule::in_cell) continue;
            // the guessed cell (always inside) where the point lies in it,
            // the usual case; else the cell every locate finds
            Position p{guessed_cell(v.xxl, nx, *v.x_index, each.lx), guessed_cell(v.qql, nq, *v.q_index, each.lq)};
            if (!lies_in(v, p, each.lx, each.lq)) [[unlikely]] {
                p = position(v, each.lx, each.lq);
                if (!inside(p)) {
                    each.rule = Rule::outside;
                    each.p = p;
                    continue;
                }
            }
            each.cell = std::size_t(p.n - 1) * q_cells + std::size_t(p.m - 1);
            each.t = (each.lx - v.xxl[p.n - 1]) / (v.xxl[p.n] - v.xxl[p.n - 1]);
            each.u = (each.lq - v.qql[p.m - 1]) / (v.qql[p.m] - v.qql[p.m - 1]);
        }
        if (v.cells != nullptr)
            for (std::size_t k = 0; k < std::min(ahead, count); ++k) prefetch_cell(v.cells[pt[k].cell]);
        for (std::size_t k = 0; k < count; ++k) {
            const Prepared& each = pt[k];
            if (v.cells == nullptr && each.rule > Rule::nan) v.cells = set.member_cells(member);
            if (v.cells != nullptr && k + ahead < count) prefetch_cell(v.cells[pt[k + ahead].cell]);
            double res[np];
            if (each.rule == Rule::in_cell) [[likely]]
                cell_sum<np>(v.cells[each.cell], 0, each.t, each.u, res);
            else if (each.rule == Rule::outside)
                evaluate_outside(v, each.p, each.lx, each.lq, res);
            else if (each.rule == Rule::below_q2_min)
                below_q2_min(v, each.lx, each.qsq, res);
            else if (each.rule == Rule::nan)
                fill_nan(res);
            else
                refuse(xs[k], each.qsq);
            const std::size_t i = first + k;
            assemble(res, f + 13 * i, photon + i);
        }
    }
}

}  // namespace kelvor::mstw

extern "C" void mstwevolve(double* x, double* Q, double* f, double* photon) {
    using namespace kelvor::mstw;
    const Current c = current("MSTWevolve");
    double unused_photon;
    evolve(c.set, c.imem, *x, *Q, f, photon ? photon : &unused_photon);
}
