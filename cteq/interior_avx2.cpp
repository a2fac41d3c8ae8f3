// The interior case of the CTEQ table interpolation (both windows interior:
// the four-point formula in x on four t rows, then in t) over four columns at
// a time, in 256-bit vectors. This source is compiled for processors with
// AVX2 (not FMA: every operation stays a separately rounded double), and is
// called only where the processor has it. It shares nothing but plain data
// with the rest of the library, so no function compiled here can stand in for
// one compiled for every processor (of the core's Neville scheme it
// instantiates the 256-bit lanes alone, which nothing else uses). Each lane
// is computed exactly as four_point() of four_point.hpp, or the core's cubic,
// computes a double.
#include <cstddef>
#include <cstring>

#include "core/neville.hpp"
#include "cteq/four_point_types.hpp"

namespace kelvor::cteq {

namespace {

using Quad = double __attribute__((vector_size(32)));

struct Lanes {
    Quad d23, y2, y3, c1, c2, c3, c4, c5, c6;
};

inline Quad all(double v) { return Quad{v, v, v, v}; }

Lanes spread(const FourPoint& w) {
    return {all(w.d23), all(w.y2), all(w.y3), all(w.c1), all(w.c2),
            all(w.c3),  all(w.c4), all(w.c5), all(w.c6)};
}

inline Quad load(const double* p) {
    Quad v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Quad four_point(const Lanes& w, Quad f1, Quad f2, Quad f3, Quad f4) {
    const Quad g1 = w.c1 * f2 - w.c2 * f3;
    const Quad g4 = w.c4 * f3 - w.c3 * f2;
    return (w.c5 * (f1 - g1) + w.c6 * (f4 - g4) + f2 * w.y3 - f3 * w.y2) / w.d23;
}

// The row value at the x window of four columns from g (x node fastest
// across nodes nc apart).
inline Quad row_quad(const Lanes& wx, const double* g, std::size_t nc) {
    return four_point(wx, load(g), load(g + nc), load(g + 2 * nc), load(g + 3 * nc));
}

inline Quad column_quad(const Lanes& wx, const Lanes& wt, const double* g, std::size_t nc,
                        std::size_t row) {
    const Quad v0 = row_quad(wx, g, nc);
    const Quad v1 = row_quad(wx, g + row, nc);
    const Quad v2 = row_quad(wx, g + 2 * row, nc);
    const Quad v3 = row_quad(wx, g + 3 * row, nc);
    return four_point(wt, v0, v1, v2, v3);
}

}  // namespace

// x times the larger of 0 and v (NaN stays NaN), as the density routines give it.
inline Quad times_clipped(double x, Quad v) {
    const Quad zero{};
    return all(x) * (v <= zero ? zero : v);
}

// out[k], k = 0..count-1 (count >= 4), for the columns from start: start
// points at the first column at the window's first x node and first t row,
// nc columns per node, row values per t row. out holds x times each value
// clipped at 0.
void interior_columns_avx2(const double* start, std::size_t nc, std::size_t row, int count,
                           const FourPoint& x_window, const FourPoint& t_window, double x,
                           double* out) {
    const Lanes wx = spread(x_window), wt = spread(t_window);
    int k = 0;
    for (; k + 3 < count; k += 4) {
        const Quad v = times_clipped(x, column_quad(wx, wt, start + k, nc, row));
        std::memcpy(out + k, &v, sizeof v);
    }
    if (k < count) {  // the last four columns again
        const Quad v = times_clipped(x, column_quad(wx, wt, start + count - 4, nc, row));
        std::memcpy(out + count - 4, &v, sizeof v);
    }
}

// The row values alone: rows[r][k] for the four t rows r, k = 0..count-1
// (count >= 4), rows of 16 doubles (Engine::batch).
void interior_rows_avx2(const double* start, std::size_t nc, std::size_t row, int count,
                        const FourPoint& x_window, double (*rows)[16]) {
    const Lanes wx = spread(x_window);
    for (int r = 0; r < 4; ++r) {
        const double* g = start + static_cast<std::size_t>(r) * row;
        int k = 0;
        for (; k + 3 < count; k += 4) {
            const Quad v = row_quad(wx, g + k, nc);
            std::memcpy(rows[r] + k, &v, sizeof v);
        }
        if (k < count) {
            const Quad v = row_quad(wx, g + count - 4, nc);
            std::memcpy(rows[r] + count - 4, &v, sizeof v);
        }
    }
}

// The cubic of an edge window over row values: out[k] for the four rows'
// values rows[r][k], k = 0..count-1 (count >= 4).
void edge_columns_avx2(const double (*rows)[16], int count, const core::NevillePlan& plan,
                       double* out) {
    auto at = [&](int k) {
        const Quad y[4] = {load(rows[0] + k), load(rows[1] + k), load(rows[2] + k), load(rows[3] + k)};
        const Quad v = core::neville_value(plan, y);
        std::memcpy(out + k, &v, sizeof v);
    };
    int k = 0;
    for (; k + 3 < count; k += 4) at(k);
    if (k < count) at(count - 4);
}

}  // namespace kelvor::cteq
