// The located evaluation of a CTEQ table point, for the engine and for the
// backends' entries, which evaluate the common case (both windows new and
// interior-or-edge, nothing printed) inline with their request's shape a
// constant: the vector units' routines, locating the windows, and the
// columns' values at them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "cteq/engine.hpp"

namespace kelvor::cteq {

// The interior case four columns at a time (interior_avx2.cpp), for
// processors with AVX2. Row values lie in rows of `stride` doubles. Without
// AVX2 in the build they are empty and never called.
void interior_columns_avx2(const double* start, std::size_t nc, std::size_t row, int count,
                           const FourPoint& x_window, const FourPoint& t_window, double x,
                           double* out);
void interior_rows_avx2(const double* start, std::size_t nc, std::size_t row, int count,
                        const FourPoint& x_window, double* rows, std::size_t stride);
void edge_columns_avx2(const double* rows, std::size_t stride, int count,
                       const core::NevillePlan& plan, double* out);
// The interior case eight columns at a time (interior_avx512.cpp), count >= 8;
// and the case of an interior x window and an edge t window.
void interior_columns_avx512(const double* start, std::size_t nc, std::size_t row, int count,
                             const FourPoint& x_window, const FourPoint& t_window, double x,
                             double* out);
void edge_t_columns_avx512(const double* start, std::size_t nc, std::size_t row, int count,
                           const FourPoint& x_window, const core::NevillePlan& t_plan, double x,
                           double* out);
// The same of eight columns (a request's whole count), the values put straight
// into a point's 13 places f[0..12]: place j takes value places[j], or 0 where
// it is 8 (places: 16 entries, PointPlaces).
void interior_point_avx512(const double* start, std::size_t nc, std::size_t row,
                           const FourPoint& x_window, const FourPoint& t_window, double x,
                           const std::int64_t* places, double* f);
void edge_t_point_avx512(const double* start, std::size_t nc, std::size_t row,
                         const FourPoint& x_window, const core::NevillePlan& t_plan, double x,
                         const std::int64_t* places, double* f);

// Whether the processor has AVX2 (AVX-512F) and the tests let the engine use
// it (use_wide_vectors).
extern bool avx2_in_use, avx512_in_use;
inline bool wide_vectors() { return avx2_in_use; }
inline bool wider_vectors() { return avx512_in_use; }

// x at or above this, past the last node, is not a momentum fraction: 1.00001
// in single precision.
constexpr double x_above_one = static_cast<double>(1.00001f);

// The family's block, where its own routines locate a point: the last x, with
// the x-node count of its table, and the last Q.
inline void remember_x(const Caller& caller, const Table& t, double x) {
    if (caller.block) {
        caller.block->xprev = x;
        caller.block->nxprev = t.nxtop;
    }
}
inline void remember_q(const Caller& caller, double Q) {
    if (caller.block) caller.block->qprev = Q;
}

// The x window of x, s = x^0.3, into w, where x lies outside the interior
// (or the density routine stops: false), w.jlx located; out of line, as these
// windows are few.
bool locate_x_edge(const Table& t, double x, double s, XWindow& w);

// The x window of x, s = x^0.3, into w; false where the density routine stops
// instead (x at or below 0, or at or above x_above_one past the last node).
inline bool locate_x(const Table& t, double x, double s, XWindow& w) {
    w.x = x;
    if (std::isnan(x)) {
        w.branch = XWindow::Branch::undefined;
        w.jx = 0;
        return true;
    }
    w.s = s;
    w.jlx = t.x_index.locate(t.xnode.data(), t.nxtop, x, s);
    if (w.jlx < 2 || w.jlx > t.nxtop - 2) return locate_x_edge(t, x, s, w);
    w.jx = w.jlx - 1;
    w.branch = XWindow::Branch::interior;
    w.w = four_point_at(t.x_cells[static_cast<std::size_t>(w.jx)], s);
    return true;
}

// The t window of an edge, w.jlq located.
void locate_t_edge(const Table& t, double tt, TWindow& w);

// The t window of Q, tt = ln ln(Q/Lambda), into w.
inline void locate_t(const Table& t, double Q, double tt, TWindow& w) {
    w.Q = Q;
    w.t = tt;
    w.jlq = t.t_index.locate(t.tnode.data(), t.nttop, tt, tt);
    if (w.jlq < 1 || w.jlq > t.nttop - 2) return locate_t_edge(t, tt, w);
    w.jq = w.jlq - 1;
    w.branch = TWindow::Branch::interior;
    w.w = four_point_at(t.t_cells[static_cast<std::size_t>(w.jq)], tt);
}

// Where nothing is printed nor stops before the windows: the point inside
// the table's ranges (NaN passes) and the density routine's (a table's Q range
// may reach below Lambda), below x = 1, and every code of the request inside
// +-nflmax.
inline bool quiet_point(const Table& t, const Request& request, double x, double Q) {
    return !(x < t.xlow || x > 1) && !(Q < t.qlow || Q > t.qhigh) && !(x < 0 || Q < t.lambda) &&
           !at_x_one(x, Q) && request.min_code >= -t.nflmax && request.max_code <= t.nflmax;
}

inline bool columns_held(const Table& t, const Request& request) {
    return request.min_column >= -t.nflmax && request.max_column <= t.top_column;
}

inline std::size_t window_offset(const Table& t, const XWindow& xw, const TWindow& tw, int first) {
    return (static_cast<std::size_t>(tw.jq) * static_cast<std::size_t>(t.nxtop + 1) +
            static_cast<std::size_t>(xw.jx)) * static_cast<std::size_t>(t.columns) +
           static_cast<std::size_t>(first);
}

// x times the clipped values of the request's columns at the windows, into
// value[column - min_column].
[[gnu::always_inline]] inline void located_values(const Table& t, int member, const Request& request, double x,
                           const XWindow& xw, const TWindow& tw, double* value) {
    const int lo = request.min_column + t.nflmax;
    const int count = request.max_column - request.min_column + 1;
    if (count >= 8 && xw.branch == XWindow::Branch::interior &&
        tw.branch == TWindow::Branch::interior && wider_vectors()) {
        interior_columns_avx512(t.member(member) + window_offset(t, xw, tw, lo),
                                static_cast<std::size_t>(t.columns), t.row_size(), count, xw.w,
                                tw.w, x, value);
        return;
    }
    if (count >= 8 && xw.branch == XWindow::Branch::interior && wider_vectors()) {
        edge_t_columns_avx512(t.member(member) + window_offset(t, xw, tw, lo),
                              static_cast<std::size_t>(t.columns), t.row_size(), count, xw.w,
                              tw.edge, x, value);
        return;
    }
    if (count >= 4 && xw.branch == XWindow::Branch::interior &&
        tw.branch == TWindow::Branch::interior && wide_vectors()) {
        interior_columns_avx2(t.member(member) + window_offset(t, xw, tw, lo),
                              static_cast<std::size_t>(t.columns), t.row_size(), count, xw.w, tw.w,
                              x, value);
        return;
    }
    column_values(t, member, xw, tw, lo, count, value);
    for (int k = 0; k < count; ++k) value[k] = x * clipped(value[k]);
}

// Engine::values for the request R, whose shape is then a constant: the
// common case here (nothing printed nor stopped, both windows new), the others
// through values().
template <const Request& R>
bool Engine::values_of(const Table& t, int member, double x, double Q, double* value, double* f,
                       Caller& caller) {
    Windows& w = caller.windows;
    if (!quiet_point(t, R, x, Q) || !columns_held(t, R) || (w.has_x && w.x.x == x) ||
        (w.has_t && w.t.Q == Q))
        return values(t, member, R, x, Q, value, f, caller);
    // x^0.3 and ln ln(Q/Lambda) before either window, so that their latencies
    // overlap
    const double s = std::pow(x, 0.3);
    const double tt = std::log(std::log(Q / t.lambda));
    remember_x(caller, t, x);
    w.has_x = false;  // until the new window stands
    if (!locate_x(t, x, s, w.x)) x_stop(w.x);
    w.has_x = true;
    remember_q(caller, Q);
    locate_t(t, Q, tt, w.t);
    w.has_t = true;
    located_values(t, member, R, x, w.x, w.t, value);
    return true;
}

// Where a request's values land among a point's 13 places, for the routines
// that write all 13 at once (interior_point_avx512): index[j] the value place
// j takes, 8 for 0 (f[0], f[12]). Whole only for a request of eight columns
// that writes every place but f[0] and f[12], each from one value, so that
// writing all 13 gives what put_values gives after zeroing f[0] and f[12].
struct PointPlaces {
    std::int64_t index[16] = {};
    bool whole = false;
};
template <const Request& R>
constexpr PointPlaces point_places() {
    PointPlaces p;
    for (std::int64_t& i : p.index) i = -1;
    p.index[0] = p.index[12] = 8;
    for (std::size_t i = 0; i < R.count; ++i)
        for (int place : R.place[i])
            if (place >= 0) p.index[place] = R.column[i] - R.min_column;
    p.whole = R.max_column - R.min_column + 1 == 8;
    for (int j = 0; j < 13; ++j) p.whole = p.whole && p.index[j] >= 0;
    for (int j = 13; j < 16; ++j) p.index[j] = 8;
    return p;
}

// Engine::points_of (engine.hpp).
template <const Request& R>
void Engine::points_of(const Table& t, int member, std::size_t n, const double* x, const double* Q,
                       double* f, Caller& caller) {
    // Blocks of 64 (about 30 kB of windows on the stack): each pass over a
    // block runs longer, which is measurably faster than blocks of 32; 128
    // gained a little more but would take 60 kB of a caller's thread stack,
    // which may be small. No row is fetched ahead: a table's member lies in
    // the second-level cache, and prefetches of a point's 20 lines made the
    // batch slower.
    constexpr std::size_t block = 64;
    struct Windows {
        XWindow x;
        TWindow t;
    };
    Windows w[block];
    double s[block], tt[block];
    bool located[block];
    const bool held = columns_held(t, R);
    static constexpr PointPlaces places = point_places<R>();
    for (std::size_t first = 0; first < n; first += block) {
        const std::size_t count = std::min(block, n - first);
        const double* xb = x + first;
        const double* qb = Q + first;
        for (std::size_t k = 0; k < count; ++k) {
            located[k] = held && quiet_point(t, R, xb[k], qb[k]);
            if (located[k]) {
                s[k] = std::pow(xb[k], 0.3);
                tt[k] = std::log(std::log(qb[k] / t.lambda));
            }
        }
        for (std::size_t k = 0; k < count; ++k) {
            if (!located[k]) continue;
            located[k] = locate_x(t, xb[k], s[k], w[k].x);
            if (located[k]) locate_t(t, qb[k], tt[k], w[k].t);
        }
        for (std::size_t k = 0; k < count; ++k) {
            double* out = f + 13 * (first + k);
            if constexpr (places.whole) {
                // located_values' cases of eight columns in 512-bit vectors,
                // each point's values put straight into its places
                if (located[k] && w[k].x.branch == XWindow::Branch::interior && wider_vectors()) {
                    remember_x(caller, t, xb[k]);
                    remember_q(caller, qb[k]);
                    const double* start = t.member(member) + window_offset(t, w[k].x, w[k].t, R.min_column + t.nflmax);
                    const std::size_t nc = static_cast<std::size_t>(t.columns);
                    if (w[k].t.branch == TWindow::Branch::interior)
                        interior_point_avx512(start, nc, t.row_size(), w[k].x.w, w[k].t.w, xb[k],
                                              places.index, out);
                    else
                        edge_t_point_avx512(start, nc, t.row_size(), w[k].x.w, w[k].t.edge, xb[k],
                                            places.index, out);
                    continue;
                }
            }
            out[0] = 0.0;
            out[12] = 0.0;
            double value[batch];
            if (located[k]) {
                // the point's path through values(), its windows given
                remember_x(caller, t, xb[k]);
                remember_q(caller, qb[k]);
                located_values(t, member, R, xb[k], w[k].x, w[k].t, value);
                put_values<R>(value, out);
            } else if (values(t, member, R, xb[k], qb[k], value, out, caller)) {
                put_values<R>(value, out);
            }
        }
    }
}

}  // namespace kelvor::cteq
