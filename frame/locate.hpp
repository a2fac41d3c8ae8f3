// Locating a value in an increasing node table, as the bicubic families do:
// the bisection that defines the cell, and a bin table that finds the same
// cell without bisecting.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvor::frame {

// The cell of v in the increasing table t[0..n-1], counted from 1: 1 on the
// first node, n-1 on the last, the cell that starts on an inner node, 0 below
// the table (and for NaN), n above it. The bisection takes the same number of
// steps for every v.
[[gnu::always_inline]] inline int locate(const double* t, int n, double v) {
    if (v == t[0]) return 1;
    if (v == t[n - 1]) return n - 1;
    int lo = 0, hi = n + 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        const bool at_or_above = v >= t[mid - 1];
        lo = at_or_above ? mid : lo;
        hi = at_or_above ? hi : mid;
    }
    return lo;
}

// Where the walk to the cell of a value starts, per bin of equal width over a
// table: locating then takes no bisection, and finds the same cell.
struct CellIndex {
    static constexpr int bins = 1024;
    double first = 0.0, scale = 0.0;
    std::array<std::uint8_t, bins> start{};  // cells from 1; tables of at most 255 nodes
};

inline CellIndex make_cell_index(const double* t, int n) {
    CellIndex index;
    index.first = t[0];
    index.scale = CellIndex::bins / (t[n - 1] - t[0]);
    for (int bin = 0; bin < CellIndex::bins; ++bin) {
        const int cell = locate(t, n, t[0] + bin / index.scale);
        index.start[static_cast<std::size_t>(bin)] =
            static_cast<std::uint8_t>(cell < 1 ? 1 : cell > n - 1 ? n - 1 : cell);
    }
    return index;
}

// The cell locate() gives, from the bin of v.
[[gnu::always_inline]] inline int locate(const double* t, int n, const CellIndex& index, double v) {
    // one test for a value strictly inside, the usual case
    if (!(v > t[0] && v < t[n - 1])) [[unlikely]] {
        if (v == t[0]) return 1;
        if (v == t[n - 1]) return n - 1;
        if (!(v >= t[0])) return 0;  // below the table, or NaN
        return n;                    // above it
    }
    const double b = (v - index.first) * index.scale;
    int k = index.start[static_cast<std::size_t>(
        b < CellIndex::bins - 1 ? static_cast<int>(b) : CellIndex::bins - 1)];
    while (k > 1 && v < t[k - 1]) --k;
    // a bin holds at most a node or two: two steps without a branch, then any
    // further ones (v < t[n - 1] here, so no step passes the last node)
    k += v >= t[k];
    k += v >= t[k];
    while (v >= t[k]) ++k;
    return k;
}

}  // namespace kelvor::frame
