// The CTEQ table interpolation four columns at a time, in 256-bit vectors:
// the interior case (both windows interior: the four-point formula in x on
// four t rows, then in t), the interior rows alone, and the cubic of an edge
// t window over row values. This source is compiled for processors with AVX2
// (not FMA: every operation stays a separately rounded double), and is called
// only where the processor has it. The formula and the cubic are those of
// four_point_lanes.hpp and the core's Neville scheme, instantiated here for
// the 256-bit lanes alone, which nothing else uses: so no function compiled
// here can stand in for one compiled for every processor, and each lane is
// computed exactly as a double is.
#include <cstddef>

#include "cteq/four_point_lanes.hpp"
#include "cteq/four_point_types.hpp"

namespace kelvor::cteq {

namespace {

using Quad = double __attribute__((vector_size(32)));

// x times the larger of 0 and v (NaN stays NaN), as the density routines give it.
inline Quad times_clipped(double x, Quad v) {
    const Quad zero{};
    return all<Quad>(x) * (v <= zero ? zero : v);
}

}  // namespace

// out[k], k = 0..count-1 (count >= 4), for the columns from start: start
// points at the first column at the window's first x node and first t row,
// nc columns per node, row values per t row. out holds x times each value
// clipped at 0.
void interior_columns_avx2(const double* start, std::size_t nc, std::size_t row, int count,
                           const FourPoint& x_window, const FourPoint& t_window, double x,
                           double* out) {
    const FourPointLanes<Quad> wx = lanes<Quad>(x_window), wt = lanes<Quad>(t_window);
    by_lanes<Quad>(count, out, [&](int k) {
        return times_clipped(x, both_windows_from<Quad>(wx, wt, start + k, nc, row));
    });
}

// The row values alone: row r at rows + r * stride, k = 0..count-1
// (count >= 4).
void interior_rows_avx2(const double* start, std::size_t nc, std::size_t row, int count,
                        const FourPoint& x_window, double* rows, std::size_t stride) {
    const FourPointLanes<Quad> wx = lanes<Quad>(x_window);
    for (std::size_t r = 0; r < 4; ++r) {
        const double* g = start + r * row;
        by_lanes<Quad>(count, rows + r * stride, [&](int k) { return four_point_from<Quad>(wx, g + k, nc); });
    }
}

// The cubic of an edge window over row values: out[k] from the values of
// column k, rows + k, stride apart, k = 0..count-1 (count >= 4).
void edge_columns_avx2(const double* rows, std::size_t stride, int count,
                       const core::NevillePlan& plan, double* out) {
    by_lanes<Quad>(count, out, [&](int k) { return cubic_from<Quad>(plan, rows + k, stride); });
}

}  // namespace kelvor::cteq
