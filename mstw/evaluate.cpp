#include "frame/clones.hpp"
#include "mstw/evaluate.hpp"

#include <cmath>

#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "mstw/bicubic.hpp"
#include "mstw/locate.hpp"

namespace kelvor::mstw {

namespace {

int locate_in(const double* t, int n, const CellIndex* index, double v) {
    return index ? locate(t, n, *index, v) : locate_by_bisection(t, n, v);
}

struct Position {
    int n, m;  // cells from 1; 0 below, nx or nq above
};

Position position(const MemberView& v, double lx, double lq) {
    return {locate_in(v.xxl, nx, v.x_index, lx), locate_in(v.qql, nq, v.q_index, lq)};
}

bool inside(Position p) { return p.n >= 1 && p.n <= x_cells && p.m >= 1 && p.m <= q_cells; }

// Built for AVX2 as well as the baseline and chosen when the library loads:
// only the width of the vector multiplications and additions differs, not
// their results (no fused multiply-adds either way).
KELVOR_CLONES("avx2", "default")
void bicubic(const MemberView& v, Position p, double lx, double lq, double* out) {
    const Cell& cell = v.cells[std::size_t(p.n - 1) * q_cells + (p.m - 1)];
    const double t = (lx - v.xxl[p.n - 1]) / (v.xxl[p.n] - v.xxl[p.n - 1]);
    const double u = (lq - v.qql[p.m - 1]) / (v.qql[p.m] - v.qql[p.m - 1]);
    cell_sum<np>(cell, 0, t, u, out);
}

// The bicubic value at an edge node coordinate (located afresh, as inside).
void bicubic_at(const MemberView& v, double lx, double lq, double* out) {
    bicubic(v, position(v, lx, lq), lx, lq, out);
}

// Continues values a (at p) and b (at r) to v: log-linearly where both exceed
// 0.001, linearly otherwise.
double continue_two_point(double a, double b, double p, double r, double v) {
    if (a > 0.001 && b > 0.001) return std::exp(std::log(a) + (std::log(a) - std::log(b)) * (v - p) / (p - r));
    return a + (a - b) * (v - p) / (p - r);
}

// Above the last Q^2 node at lx: from the last two nodes.
void above_q(const MemberView& v, double lx, double lq, double* out) {
    const double LN = v.qql[nq - 1], LN1 = v.qql[nq - 2];
    double a[np], b[np];
    bicubic_at(v, lx, LN, a);
    bicubic_at(v, lx, LN1, b);
    for (int ip = 0; ip < np; ++ip) out[ip] = continue_two_point(a[ip], b[ip], LN, LN1, lq);
}

}  // namespace

void evaluate_all(const MemberView& v, double lx, double lq, double* out) {
    const Position p = position(v, lx, lq);
    const double X1 = v.xxl[0], X2 = v.xxl[1];
    const bool q_inside = p.m >= 1 && p.m <= q_cells;
    const bool x_inside = p.n >= 1 && p.n <= x_cells;
    double a[np], b[np];
    if (inside(p)) {
        // also a point just outside whose logarithm rounded onto an edge node
        bicubic(v, p, lx, lq, out);
    } else if (p.n == 0 && q_inside) {
        bicubic_at(v, X1, lq, a);
        bicubic_at(v, X2, lq, b);
        for (int ip = 0; ip < np; ++ip) out[ip] = continue_two_point(a[ip], b[ip], X1, X2, lx);
    } else if (x_inside && p.m == nq) {
        above_q(v, lx, lq, out);
    } else if (p.n == 0 && p.m == nq) {
        above_q(v, X1, lq, a);
        above_q(v, X2, lq, b);
        for (int ip = 0; ip < np; ++ip) out[ip] = continue_two_point(a[ip], b[ip], X1, X2, lx);
    } else {
        frame::message().text("Error in ExtrapolateMSTWPDF").emit();
        frame::stop();
    }
}

}  // namespace kelvor::mstw

namespace {

double evaluate_one(int32_t ip, int32_t member, double lx, double lq, double* xxl,
                    double* qql, double* cc) {
    using namespace kelvor::mstw;
    const Cell* cells = reinterpret_cast<const Cell*>(cc) + std::size_t(member) * cells_per_member;
    MemberView v{xxl, nullptr, qql, nullptr, cells};
    double out[np];
    evaluate_all(v, lx, lq, out);
    return out[ip - 1];
}

}  // namespace

extern "C" double interpolatemstwpdf(int32_t* ip, int32_t* /*np*/, int32_t* member,
                                     int32_t* /*nmem*/, double* lx, double* lq,
                                     int32_t* /*nx*/, int32_t* /*nq*/, double* xxl,
                                     double* qql, double* cc) {
    return evaluate_one(*ip, *member, *lx, *lq, xxl, qql, cc);
}

extern "C" double extrapolatemstwpdf(int32_t* ip, int32_t* /*np*/, int32_t* member,
                                     int32_t* /*nmem*/, double* lx, double* lq,
                                     int32_t* /*nx*/, int32_t* /*nq*/, double* xxl,
                                     double* qql, double* cc) {
    return evaluate_one(*ip, *member, *lx, *lq, xxl, qql, cc);
}
