// The four-point formula (four_point.hpp) and the core's cubic over columns
// side by side: one definition for a double and for every vector of doubles,
// each lane computed exactly as a double is. Templates only, over plain data:
// a source compiled for other instructions (interior_avx2.cpp) instantiates
// them for its own lane type alone, so no function of it can stand in for one
// compiled for every processor.
#pragma once

#include <cstddef>
#include <cstring>

#include "core/neville.hpp"
#include "cteq/four_point_types.hpp"

namespace kelvor::cteq {

// The doubles a lane type holds: 1 for a double, else a vector of doubles
// (GCC's vector_size).
template <class V>
constexpr int width = static_cast<int>(sizeof(V) / sizeof(double));

template <class V>
inline V load(const double* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V>
inline void store(double* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

// v in every lane.
template <class V>
inline V all(double v) {
    static_assert(width<V> == 1 || width<V> == 2 || width<V> == 4);
    if constexpr (width<V> == 1) return v;
    else if constexpr (width<V> == 2) return V{v, v};
    else return V{v, v, v, v};
}

// The constants of a window in every lane.
template <class V>
struct FourPointLanes {
    V d23, y2, y3, c1, c2, c3, c4, c5, c6;
};
template <class V>
inline FourPointLanes<V> lanes(const FourPoint& w) {
    return {all<V>(w.d23), all<V>(w.y2), all<V>(w.y3), all<V>(w.c1), all<V>(w.c2),
            all<V>(w.c3),  all<V>(w.c4), all<V>(w.c5), all<V>(w.c6)};
}

// The value; T a double or a vector of doubles, W the constants as FourPoint
// or FourPointLanes<T>.
template <class W, class T>
inline T four_point(const W& w, T f1, T f2, T f3, T f4) {
    const T g1 = w.c1 * f2 - w.c2 * f3;  // the line through nodes 2 and 3, at s1
    const T g4 = w.c4 * f3 - w.c3 * f2;  // the same line at s4
    return (w.c5 * (f1 - g1) + w.c6 * (f4 - g4) + f2 * w.y3 - f3 * w.y2) / w.d23;
}

// The formula over the lanes from f1 at its four nodes, stride doubles apart
// (x nodes in the table, or the row values of four t nodes).
template <class V, class W>
inline V four_point_from(const W& w, const double* f1, std::size_t stride) {
    return four_point(w, load<V>(f1), load<V>(f1 + stride), load<V>(f1 + 2 * stride),
                      load<V>(f1 + 3 * stride));
}

// Both interior windows: the formula in x on the four t rows from f1 (row
// doubles apart), then in t.
template <class V, class W>
inline V both_windows_from(const W& wx, const W& wt, const double* f1, std::size_t stride,
                           std::size_t row) {
    const V v0 = four_point_from<V>(wx, f1, stride);
    const V v1 = four_point_from<V>(wx, f1 + row, stride);
    const V v2 = four_point_from<V>(wx, f1 + 2 * row, stride);
    const V v3 = four_point_from<V>(wx, f1 + 3 * row, stride);
    return four_point(wt, v0, v1, v2, v3);
}

// The core's cubic of a plan over the lanes from y1 at its four nodes,
// stride doubles apart.
template <class V>
inline V cubic_from(const core::NevillePlan& plan, const double* y1, std::size_t stride) {
    const V y[4] = {load<V>(y1), load<V>(y1 + stride), load<V>(y1 + 2 * stride),
                    load<V>(y1 + 3 * stride)};
    return core::neville_value(plan, y);
}

// out[k] = f(k) for k = 0..n-1, n at least the width of V, the width at a
// time: f(k) gives the lanes from k; a count that is no multiple of the width
// ends with the last lanes again, from n - width.
template <class V, class F>
inline void by_lanes(int n, double* out, F f) {
    constexpr int w = width<V>;
    int k = 0;
    for (; k + w <= n; k += w) store<V>(out + k, f(k));
    if (k < n) store<V>(out + n - w, f(n - w));
}

}  // namespace kelvor::cteq
