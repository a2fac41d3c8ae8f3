// The interior case of the CTEQ table interpolation (both windows interior:
// the four-point formula in x on four t rows, then in t) eight columns at a
// time, in 512-bit vectors: a request's columns (8 to 10) take one or two
// steps instead of two or three. Compiled for processors with AVX-512F (no
// fused multiply-adds: every operation stays a separately rounded double) and
// called only where the processor has it; the formula is four_point_lanes.hpp's,
// instantiated here for the 512-bit lanes alone, so each lane is computed
// exactly as a double is. The same where the t window is an edge, with the
// core's cubic in t.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "core/neville.hpp"
#include "cteq/four_point_lanes.hpp"
#include "cteq/four_point_types.hpp"

namespace kelvor::cteq {

namespace {

using Octet = double __attribute__((vector_size(64)));

// x times the larger of 0 and v (NaN stays NaN), as the density routines give it.
inline Octet times_clipped(double x, Octet v) {
    const Octet zero{};
    const Octet xs = {x, x, x, x, x, x, x, x};
    return xs * (v <= zero ? zero : v);
}

template <class V>
inline FourPointLanes<V> octet_lanes(const FourPoint& w) {
    const auto all8 = [](double v) { return V{v, v, v, v, v, v, v, v}; };
    return {all8(w.d23), all8(w.y2), all8(w.y3), all8(w.c1), all8(w.c2),
            all8(w.c3),  all8(w.c4), all8(w.c5), all8(w.c6)};
}

// The columns from k.
[[gnu::always_inline]] inline Octet columns_from(const double* start, std::size_t nc, std::size_t row,
                                                 const FourPointLanes<Octet>& wx,
                                                 const FourPointLanes<Octet>& wt, double x, int k) {
    // both_windows_from, spelled out so that it is inlined here
    const double* f1 = start + k;
    const Octet v0 = four_point_from<Octet>(wx, f1, nc);
    const Octet v1 = four_point_from<Octet>(wx, f1 + row, nc);
    const Octet v2 = four_point_from<Octet>(wx, f1 + 2 * row, nc);
    const Octet v3 = four_point_from<Octet>(wx, f1 + 3 * row, nc);
    return times_clipped(x, four_point(wt, v0, v1, v2, v3));
}

// A point's 13 places from the eight values v: place j takes v[index[j]],
// or 0 where index[j] is 8.
inline void put_places(Octet v, const std::int64_t* index, double* f) {
    const __m512d zero = _mm512_setzero_pd();
    const __m512d low = _mm512_permutex2var_pd(v, _mm512_loadu_si512(index), zero);
    const __m512d high = _mm512_permutex2var_pd(v, _mm512_loadu_si512(index + 8), zero);
    _mm512_storeu_pd(f, low);
    _mm512_mask_storeu_pd(f + 8, 0x1f, high);
}

}  // namespace

// As interior_columns_avx2, for count >= 8. The requests' counts (8 to 10)
// take one or two steps spelled out, the last from count - 8 as by_lanes
// takes it.
void interior_columns_avx512(const double* start, std::size_t nc, std::size_t row, int count,
                             const FourPoint& x_window, const FourPoint& t_window, double x,
                             double* out) {
    const FourPointLanes<Octet> wx = octet_lanes<Octet>(x_window), wt = octet_lanes<Octet>(t_window);
    if (count == 8) {
        store<Octet>(out, columns_from(start, nc, row, wx, wt, x, 0));
        return;
    }
    if (count <= 16) {
        store<Octet>(out, columns_from(start, nc, row, wx, wt, x, 0));
        store<Octet>(out + count - 8, columns_from(start, nc, row, wx, wt, x, count - 8));
        return;
    }
    by_lanes<Octet>(count, out, [&](int k) { return columns_from(start, nc, row, wx, wt, x, k); });
}

// The same where the t window is an edge: the four rows' values of each
// column in x as in the interior, then the core's cubic of the t window's
// plan over them.
void edge_t_columns_avx512(const double* start, std::size_t nc, std::size_t row, int count,
                           const FourPoint& x_window, const core::NevillePlan& t_plan, double x,
                           double* out) {
    const FourPointLanes<Octet> wx = octet_lanes<Octet>(x_window);
    by_lanes<Octet>(count, out, [&](int k) {
        const double* f1 = start + k;
        const Octet rows[4] = {four_point_from<Octet>(wx, f1, nc), four_point_from<Octet>(wx, f1 + row, nc),
                               four_point_from<Octet>(wx, f1 + 2 * row, nc),
                               four_point_from<Octet>(wx, f1 + 3 * row, nc)};
        return times_clipped(x, core::neville_value(t_plan, rows));
    });
}

// Eight columns from start, as interior_columns_avx512 with count 8, put
// straight into a point's 13 places f[0..12] (put_places).
void interior_point_avx512(const double* start, std::size_t nc, std::size_t row,
                           const FourPoint& x_window, const FourPoint& t_window, double x,
                           const std::int64_t* places, double* f) {
    const FourPointLanes<Octet> wx = octet_lanes<Octet>(x_window), wt = octet_lanes<Octet>(t_window);
    put_places(columns_from(start, nc, row, wx, wt, x, 0), places, f);
}

// The same where the t window is an edge, as edge_t_columns_avx512 with
// count 8.
void edge_t_point_avx512(const double* start, std::size_t nc, std::size_t row,
                         const FourPoint& x_window, const core::NevillePlan& t_plan, double x,
                         const std::int64_t* places, double* f) {
    const FourPointLanes<Octet> wx = octet_lanes<Octet>(x_window);
    const Octet rows[4] = {four_point_from<Octet>(wx, start, nc), four_point_from<Octet>(wx, start + row, nc),
                           four_point_from<Octet>(wx, start + 2 * row, nc),
                           four_point_from<Octet>(wx, start + 3 * row, nc)};
    put_places(times_clipped(x, core::neville_value(t_plan, rows)), places, f);
}

}  // namespace kelvor::cteq
