#include "cteq/engine.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <string>

#include "core/alphas.hpp"
#include "frame/message.hpp"
#include "frame/prefetch.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"

namespace kelvor::cteq {

// The interior case four columns at a time (interior_avx2.cpp), for
// processors with AVX2. Row values lie in rows of `stride` doubles.
#ifdef KELVOR_CTEQ_AVX2
void interior_columns_avx2(const double* start, std::size_t nc, std::size_t row, int count,
                           const FourPoint& x_window, const FourPoint& t_window, double x,
                           double* out);
void interior_rows_avx2(const double* start, std::size_t nc, std::size_t row, int count,
                        const FourPoint& x_window, double* rows, std::size_t stride);
void edge_columns_avx2(const double* rows, std::size_t stride, int count,
                       const core::NevillePlan& plan, double* out);
// The interior case eight columns at a time (interior_avx512.cpp), count >= 8.
void interior_columns_avx512(const double* start, std::size_t nc, std::size_t row, int count,
                             const FourPoint& x_window, const FourPoint& t_window, double x,
                             double* out);
#else
// Not built: never called, since the processor counts as without AVX2.
void interior_columns_avx2(const double*, std::size_t, std::size_t, int, const FourPoint&,
                           const FourPoint&, double, double*) {}
void interior_rows_avx2(const double*, std::size_t, std::size_t, int, const FourPoint&, double*,
                        std::size_t) {}
void edge_columns_avx2(const double*, std::size_t, int, const core::NevillePlan&, double*) {}
void interior_columns_avx512(const double*, std::size_t, std::size_t, int, const FourPoint&,
                             const FourPoint&, double, double*) {}
#endif

namespace {

// x at or above this, past the last node, is not a momentum fraction: 1.00001
// in single precision.
constexpr double x_above_one = static_cast<double>(1.00001f);

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

[[noreturn]] void severe(const char* text, const char* routine, double x) {
    frame::write_line(std::string("Severe error: ") + text + " in " + routine + " x=" +
                      frame::field_es(x, 12, 4));
    frame::stop();
}

void count_warning(frame::WarningLimit& limit, const char* what, double v) {
    if (!limit.allow()) return;
    frame::write_line(std::string(" WARNING:  ") + what + "=" + frame::field_e(v, 12, 5) +
                      " OUT OF RANGE");
    if (limit.count() == 10)
        frame::message().text("more warning messages like the last suppressed.").emit();
}

bool processor_has_avx2() {
#ifdef KELVOR_CTEQ_AVX2
    __builtin_cpu_init();  // also when called before the library's constructors ran
    return __builtin_cpu_supports("avx2");
#else
    return false;  // not built
#endif
}

bool processor_has_avx512() {
#ifdef KELVOR_CTEQ_AVX2
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
#else
    return false;
#endif
}

bool wide = processor_has_avx2();
bool wider = wide && processor_has_avx512();

inline bool wide_vectors() { return wide; }
inline bool wider_vectors() { return wider; }

// Two doubles, each lane computed as a double is.
using Pair = double __attribute__((vector_size(16)));

// c / x^2 of the small-x branch, c itself at x = 0: through x*x where that
// is a normal number, else as (c/x)/x, since below about 1.5e-154 x*x loses
// digits and from about 2.2e-162 down it vanishes.
template <class T>
inline T over_x_squared(T c, double x) {
    if (!(x > 0)) return c;
    const double x_squared = x * x;
    return x_squared >= std::numeric_limits<double>::min() ? c / x_squared : c / x / x;
}

// The row value at the x window of the columns from g (the window's first x
// node, nodes nc apart), for lanes of type V; wx: the interior window's
// constants, as FourPoint for a double or FourPointLanes<V>.
template <class V, class W>
inline V row_value(const Table& t, const XWindow& xw, const W& wx, const double* g, std::size_t nc) {
    switch (xw.branch) {
        case XWindow::Branch::interior: return four_point_from<V>(wx, g, nc);
        case XWindow::Branch::small_x: {
            // the cubic in s through (0, 0) and (s_i, x_i^2 f_i), i = 1..3, over x^2
            const V y[4] = {V{}, t.xnode[1] * t.xnode[1] * load<V>(g + nc),
                            t.xnode[2] * t.xnode[2] * load<V>(g + 2 * nc),
                            t.xnode[3] * t.xnode[3] * load<V>(g + 3 * nc)};
            return over_x_squared(core::neville_value(xw.edge, y), xw.x);
        }
        case XWindow::Branch::top: return cubic_from<V>(xw.edge, g, nc);
        case XWindow::Branch::undefined: break;
    }
    return all<V>(nan);
}

// The row values at the x window for the four t rows r from jq, columns
// first..first+count-1: row r at v + r * batch. The values of one x node and
// t node lie side by side over the columns, so a window takes columns in
// pairs (in fours in the interior where the processor allows).
void row_values(const Table& t, const double* values, const XWindow& xw, int jq, int first,
                int count, double* v) {
    const std::size_t nc = static_cast<std::size_t>(t.columns);
    const std::size_t row = t.row_size();
    const double* start = values + (static_cast<std::size_t>(jq) * static_cast<std::size_t>(t.nxtop + 1) +
                                    static_cast<std::size_t>(xw.jx)) * nc +
                          static_cast<std::size_t>(first);
    if (xw.branch == XWindow::Branch::interior && count >= 4 && wide_vectors()) {
        interior_rows_avx2(start, nc, row, count, xw.w, v, batch);
        return;
    }
    const FourPointLanes<Pair> wx = lanes<Pair>(xw.w);
    for (int r = 0; r < 4; ++r) {
        const double* g = start + static_cast<std::size_t>(r) * row;
        double* out = v + static_cast<std::size_t>(r) * batch;
        if (count == 1) out[0] = row_value<double>(t, xw, xw.w, g, nc);
        else by_lanes<Pair>(count, out, [&](int k) { return row_value<Pair>(t, xw, wx, g + k, nc); });
    }
}

}  // namespace


bool use_wide_vectors(bool on) {
    const bool before = wide;
    wide = on && processor_has_avx2();
    wider = wide && processor_has_avx512();
    return before;
}

void column_values(const Table& t, int member, const XWindow& xw, const TWindow& tw, int first,
                   int count, double* out) {
    if (xw.branch == XWindow::Branch::undefined) {
        std::fill(out, out + count, nan);
        return;
    }
    const double* values = t.member(member);
    if (xw.branch == XWindow::Branch::interior && tw.branch == TWindow::Branch::interior &&
        count >= 2) {
        // the four rows and their combination in t, two columns at a time
        const std::size_t nc = static_cast<std::size_t>(t.columns), row = t.row_size();
        const double* start = values + (static_cast<std::size_t>(tw.jq) * static_cast<std::size_t>(t.nxtop + 1) +
                                        static_cast<std::size_t>(xw.jx)) * nc +
                              static_cast<std::size_t>(first);
        const FourPointLanes<Pair> wx = lanes<Pair>(xw.w), wt = lanes<Pair>(tw.w);
        by_lanes<Pair>(count, out, [&](int k) { return both_windows_from<Pair>(wx, wt, start + k, nc, row); });
        return;
    }
    // the row values of a column lie batch apart
    double v[4 * batch];
    for (int done = 0; done < count; done += batch) {
        const int n = std::min(batch, count - done);
        row_values(t, values, xw, tw.jq, first + done, n, v);
        double* o = out + done;
        if (tw.branch == TWindow::Branch::interior) {
            if (n == 1) o[0] = four_point_from<double>(tw.w, v, batch);
            else
                by_lanes<Pair>(n, o, [&, wt = lanes<Pair>(tw.w)](int k) {
                    return four_point_from<Pair>(wt, v + k, batch);
                });
        } else if (n == 1) {
            o[0] = cubic_from<double>(tw.edge, v, batch);
        } else if (n >= 4 && wide_vectors()) {
            edge_columns_avx2(v, batch, n, tw.edge, o);
        } else {
            by_lanes<Pair>(n, o, [&](int k) { return cubic_from<Pair>(tw.edge, v + k, batch); });
        }
    }
}

void reset_block(kelvor_ctqco_block& block) {
    block.xprev = -2;
    block.qprev = -2;
    block.nxprev = -1000;
}

double table_alphas(const Table& t, double Q) {
    constexpr double pi = 3.141592653589793;
    const core::LambdaRunning running{t.lambda, t.flavours, t.order, {t.qmass[3], t.qmass[4], t.qmass[5]}};
    const double alpha_over_pi = core::run_lambda(running, Q).alphas / std::numbers::pi;
    return pi * alpha_over_pi;
}

// x is checked first: x outside 0..1, else Q below Lambda.
void Engine::out_of_range(const Table&, double x, double Q) const {
    if (x < 0 || x > 1)
        frame::message().text(std::string("X out of range in ") + flavour_.pdf_routine + ": ").real(x).emit();
    else
        frame::message().text(std::string("Q out of range in ") + flavour_.pdf_routine + ": ").real(Q).emit();
    frame::stop();
}

bool Engine::code_in_range(const Table& t, int code) {
    if (code >= -t.nflmax && code <= t.nflmax) return true;
    if (warn_.exchange(false, std::memory_order_relaxed)) {
        frame::message()
            .text(std::string("Warning: Iparton out of range in ") + flavour_.pdf_routine + ": ")
            .integer(code)
            .emit();
    }
    return false;
}

void Engine::range_warnings(const Table& t, double x, double Q) {
    if (x < t.xlow || x > 1) count_warning(x_print_, "X", x);
    if (Q < t.qlow || Q > t.qhigh) count_warning(q_print_, "Q", Q);
}

namespace {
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
}  // namespace

inline const XWindow& Engine::x_window(const Table& t, double x, Caller& caller) {
    remember_x(caller, t, x);
    return x_cached(caller, x) ? caller.windows.x : new_x_window(t, x, std::pow(x, 0.3), caller);
}

inline const TWindow& Engine::t_window(const Table& t, double Q, Caller& caller) {
    remember_q(caller, Q);
    return t_cached(caller, Q) ? caller.windows.t
                               : new_t_window(t, Q, std::log(std::log(Q / t.lambda)), caller);
}

namespace {

// The x window of x, s = x^0.3, into w, where x lies outside the interior
// (or the density routine stops: false), w.jlx located; out of line, as these
// windows are few.
[[gnu::noinline]] bool locate_x_edge(const Table& t, double x, double s, XWindow& w) {
    const int top = t.nxtop;
    if (w.jlx == -1) return false;
    if (w.jlx <= 1) {
        w.jx = 0;
    } else if (w.jlx <= top - 2) {
        w.jx = w.jlx - 1;
    } else {
        // at or past the last node: the cubic through the last four nodes
        if (w.jlx > top - 1 && x >= x_above_one) return false;
        w.jx = top - 3;
    }
    if (w.jx == 0) {
        w.branch = XWindow::Branch::small_x;
        w.edge = core::neville_plan(t.xvpow.data(), 4, s);
    } else if (w.jlx >= top - 1) {
        w.branch = XWindow::Branch::top;
        w.edge = core::neville_plan(t.xvpow.data() + w.jx, 4, s);
    } else {
        w.branch = XWindow::Branch::interior;
        w.w = four_point_at(t.x_cells[static_cast<std::size_t>(w.jx)], s);
    }
    return true;
}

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
[[gnu::noinline]] void locate_t_edge(const Table& t, double tt, TWindow& w) {
    const int top = t.nttop;
    if (w.jlq <= 0) {
        w.jq = 0;
        w.branch = TWindow::Branch::low;
        w.edge = core::neville_plan(t.tnode.data(), 4, tt);
    } else if (w.jlq <= top - 2) {
        w.jq = w.jlq - 1;
        w.branch = TWindow::Branch::interior;
        w.w = four_point_at(t.t_cells[static_cast<std::size_t>(w.jq)], tt);
    } else {
        w.jq = top - 3;
        w.branch = TWindow::Branch::high;
        w.edge = core::neville_plan(t.tnode.data() + w.jq, 4, tt);
    }
}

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

}  // namespace

// s = x^0.3
inline const XWindow& Engine::new_x_window(const Table& t, double x, double s, Caller& caller) {
    XWindow& w = caller.windows.x;
    caller.windows.has_x = false;  // until the new window stands
    if (!locate_x(t, x, s, w)) severe(w.jlx == -1 ? "x <= 0" : "x > 1", flavour_.parton_routine, x);
    caller.windows.has_x = true;
    return w;
}

// tt = ln ln(Q/Lambda)
inline const TWindow& Engine::new_t_window(const Table& t, double Q, double tt, Caller& caller) {
    locate_t(t, Q, tt, caller.windows.t);
    caller.windows.has_t = true;
    return caller.windows.t;
}

namespace {
[[noreturn, gnu::cold]] void column_missing(const char* routine, const Table& t, int code, int k) {
    frame::message()
        .text(std::string(routine) + ": Iparton " + std::to_string(code) + " reads column " +
              std::to_string(k) + ", but the table holds columns " + std::to_string(-t.nflmax) +
              " to " + std::to_string(t.top_column))
        .emit();
    frame::stop();
}
}  // namespace

inline int Engine::column_index(const Table& t, int code) const {
    const int k = code < flavour_.own_columns_below ? code : -code;
    if (k < -t.nflmax || k > t.top_column) column_missing(flavour_.parton_routine, t, code, k);
    return k + t.nflmax;
}

double Engine::parton(const Table& t, int member, int code, double x, double Q, Caller& caller) {
    range_warnings(t, x, Q);
    const XWindow& xw = x_window(t, x, caller);
    const TWindow& tw = t_window(t, Q, caller);
    double v = 0;
    column_values(t, member, xw, tw, column_index(t, code), 1, &v);
    return v;
}

namespace {
inline void put(const Request& r, std::size_t i, double v, double* f) {
    f[r.place[i][0]] = v;
    if (r.place[i][1] >= 0) f[r.place[i][1]] = v;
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
}  // namespace

bool Engine::values(const Table& t, int member, const Request& request, double x, double Q,
                    double* value, double* f, Caller& caller) {
    check_range(t, x, Q);
    if (at_x_one(x, Q)) {
        std::fill_n(value, request.max_column - request.min_column + 1, 0.0);
        return true;
    }
    // Where nothing is printed, the calls one after another come to: locate,
    // then the values of every code.
    if (!quiet_point(t, request, x, Q)) {
        evaluate_loudly(t, member, request, x, Q, f, caller);
        return false;
    }
    // Where both windows are new, x^0.3 and ln ln(Q/Lambda) are computed
    // before either window, so that their latencies overlap.
    const bool new_x = !x_cached(caller, x), new_t = !t_cached(caller, Q);
    const double s = new_x ? std::pow(x, 0.3) : 0.0;
    const double tt = new_t ? std::log(std::log(Q / t.lambda)) : 0.0;
    remember_x(caller, t, x);
    const XWindow& xw = new_x ? new_x_window(t, x, s, caller) : caller.windows.x;
    remember_q(caller, Q);
    const TWindow& tw = new_t ? new_t_window(t, Q, tt, caller) : caller.windows.t;
    if (!columns_held(t, request))
        for (std::size_t i = 0; i < request.count; ++i) column_index(t, request.code[i]);  // stops at the first
    located_values(t, member, request, x, xw, tw, value);
    return true;
}

void Engine::evaluate_points(const Table& t, int member, const Request& request, Put put,
                             std::size_t n, const double* x, const double* Q, double* f,
                             Caller& caller) {
    constexpr std::size_t block = 32, ahead = 4;
    struct Windows {
        XWindow x;
        TWindow t;
    };
    Windows w[block];
    double s[block], tt[block];
    bool located[block];
    const bool held = columns_held(t, request);
    const int lo = request.min_column + t.nflmax;
    const std::size_t span = static_cast<std::size_t>(3 * t.columns + request.max_column - request.min_column + 1);
    const double* member_values = t.member(member);
    const auto fetch = [&](std::size_t k) {
        if (!located[k]) return;
        const double* start = member_values + window_offset(t, w[k].x, w[k].t, lo);
        for (std::size_t r = 0; r < 4; ++r)
            frame::prefetch_bytes(start + r * t.row_size(), span * sizeof(double));
    };
    for (std::size_t first = 0; first < n; first += block) {
        const std::size_t count = std::min(block, n - first);
        const double* xb = x + first;
        const double* qb = Q + first;
        for (std::size_t k = 0; k < count; ++k) {
            located[k] = held && quiet_point(t, request, xb[k], qb[k]);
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
        for (std::size_t k = 0; k < std::min(ahead, count); ++k) fetch(k);
        for (std::size_t k = 0; k < count; ++k) {
            if (k + ahead < count) fetch(k + ahead);
            double* out = f + 13 * (first + k);
            out[0] = 0.0;
            out[12] = 0.0;
            double value[batch];
            if (located[k]) {
                // the point's path through values(), its windows given
                remember_x(caller, t, xb[k]);
                remember_q(caller, qb[k]);
                located_values(t, member, request, xb[k], w[k].x, w[k].t, value);
                put(value, out);
            } else if (values(t, member, request, xb[k], qb[k], value, out, caller)) {
                put(value, out);
            }
        }
    }
}

void Engine::evaluate_loudly(const Table& t, int member, const Request& request, double x,
                             double Q, double* f, Caller& caller) {
    const std::size_t n = request.count;
    int column[max_codes];
    const XWindow* xw = nullptr;
    const TWindow* tw = nullptr;
    int lo = t.columns, hi = -1;
    for (std::size_t i = 0; i < n; ++i) {
        column[i] = -1;
        if (!code_in_range(t, request.code[i])) continue;
        range_warnings(t, x, Q);
        if (xw == nullptr) {
            xw = &x_window(t, x, caller);
            tw = &t_window(t, Q, caller);
        }
        column[i] = column_index(t, request.code[i]);
        lo = std::min(lo, column[i]);
        hi = std::max(hi, column[i]);
    }
    // the columns of the codes in range lie within the request's, one batch
    double value[batch];
    if (xw != nullptr) column_values(t, member, *xw, *tw, lo, hi - lo + 1, value);
    for (std::size_t i = 0; i < n; ++i)
        put(request, i, column[i] >= 0 ? x * clipped(value[column[i] - lo]) : 0.0, f);
}

}  // namespace kelvor::cteq
