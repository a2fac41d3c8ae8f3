#include "mstw/evaluate.hpp"

#include "frame/clones.hpp"

#include <cmath>

#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "mstw/bicubic.hpp"
#include "mstw/locate.hpp"

namespace kelvor::mstw {

namespace {

// The bicubic value at an edge node coordinate (located afresh, as inside).
[[gnu::always_inline]] inline void bicubic_at(const MemberView& v, double lx, double lq, double* out) {
    bicubic(v, position(v, lx, lq), lx, lq, out);
}

// Continues values a (at p) and b (at r) to v: log-linearly where both exceed
// 0.001, linearly otherwise.
[[gnu::always_inline]] inline double continue_two_point(double a, double b, double p, double r, double v) {
    if (a > 0.001 && b > 0.001) return std::exp(std::log(a) + (std::log(a) - std::log(b)) * (v - p) / (p - r));
    return a + (a - b) * (v - p) / (p - r);
}

// Above the last Q^2 node at lx: from the last two nodes.
[[gnu::always_inline]] inline void above_q(const MemberView& v, double lx, double lq, double* out) {
    const double LN = v.qql[nq - 1], LN1 = v.qql[nq - 2];
    double a[np], b[np];
    bicubic_at(v, lx, LN, a);
    bicubic_at(v, lx, LN1, b);
    for (int ip = 0; ip < np; ++ip) out[ip] = continue_two_point(a[ip], b[ip], LN, LN1, lq);
}

}  // namespace

// Built for AVX2 as well: the edge cells' bicubic sums are inline here.
KELVOR_CLONES("avx2", "default")
void evaluate_outside(const MemberView& v, Position p, double lx, double lq, double* out) {
    const double X1 = v.xxl[0], X2 = v.xxl[1];
    const bool q_inside = p.m >= 1 && p.m <= q_cells;
    const bool x_inside = p.n >= 1 && p.n <= x_cells;
    double a[np], b[np];
    if (p.n == 0 && q_inside) {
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
