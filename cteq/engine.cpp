#include "cteq/engine.hpp"
#include "cteq/located.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <string>

#include "core/alphas.hpp"
#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"

namespace kelvor::cteq {


namespace {

// The result for every column when x is NaN, for which no window can be located.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

[[noreturn]] void severe(const char* text, const char* routine, double x) {
    frame::write_line(std::string("Severe error: ") + text + " in " + routine + " x=" +
                      frame::field_es(x, 12, 4));
    frame::stop();
}

// Prints nothing once the limit refuses. When the count stands at ten after a printed warning, one
// more line announces that the rest are suppressed.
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

bool avx2_in_use = processor_has_avx2();
bool avx512_in_use = avx2_in_use && processor_has_avx512();

#ifndef KELVOR_CTEQ_AVX2
// Not built: never called, since the processor counts as without AVX2.
void interior_columns_avx2(const double*, std::size_t, std::size_t, int, const FourPoint&,
                           const FourPoint&, double, double*) {}
void interior_rows_avx2(const double*, std::size_t, std::size_t, int, const FourPoint&, double*,
                        std::size_t) {}
void edge_columns_avx2(const double*, std::size_t, int, const core::NevillePlan&, double*) {}
void interior_columns_avx512(const double*, std::size_t, std::size_t, int, const FourPoint&,
                             const FourPoint&, double, double*) {}
void edge_t_columns_avx512(const double*, std::size_t, std::size_t, int, const FourPoint&,
                           const core::NevillePlan&, double, double*) {}
void interior_point_avx512(const double*, std::size_t, std::size_t, const FourPoint&,
                           const FourPoint&, double, const std::int64_t*, double*) {}
void edge_t_point_avx512(const double*, std::size_t, std::size_t, const FourPoint&,
                         const core::NevillePlan&, double, const std::int64_t*, double*) {}
#endif

// The x window of x, s = x^0.3, into w, where x lies outside the interior
// (or the density routine stops: false), w.jlx located; out of line, as these
// windows are few.
bool locate_x_edge(const Table& t, double x, double s, XWindow& w) {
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

// The t window of an edge, w.jlq located.
void locate_t_edge(const Table& t, double tt, TWindow& w) {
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


bool use_wide_vectors(bool on) {
    const bool before = avx2_in_use;
    avx2_in_use = on && processor_has_avx2();
    avx512_in_use = avx2_in_use && processor_has_avx512();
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

// Only warns; the caller goes on to interpolate or extrapolate. NaN fails every comparison and so
// prints nothing.
void Engine::range_warnings(const Table& t, double x, double Q) {
    if (x < t.xlow || x > 1) count_warning(x_print_, "X", x);
    if (Q < t.qlow || Q > t.qhigh) count_warning(q_print_, "Q", Q);
}


inline const XWindow& Engine::x_window(const Table& t, double x, Caller& caller) {
    remember_x(caller, t, x);
    return x_cached(caller, x) ? caller.windows.x : new_x_window(t, x, std::pow(x, 0.3), caller);
}

inline const TWindow& Engine::t_window(const Table& t, double Q, Caller& caller) {
    remember_q(caller, Q);
    return t_cached(caller, Q) ? caller.windows.t
                               : new_t_window(t, Q, std::log(std::log(Q / t.lambda)), caller);
}

void Engine::x_stop(const XWindow& w) const {
    severe(w.jlx == -1 ? "x <= 0" : "x > 1", flavour_.parton_routine, w.x);
}

// s = x^0.3
inline const XWindow& Engine::new_x_window(const Table& t, double x, double s, Caller& caller) {
    XWindow& w = caller.windows.x;
    caller.windows.has_x = false;  // until the new window stands
    if (!locate_x(t, x, s, w)) x_stop(w);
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

// Turns a parton code into a storage index. With own_columns_below = 3 and nflmax = 5, code 2
// keeps column 2 and gives index 7, while code 4 reads its antiquark's column -4 and gives index
// 1. A column outside the table stops here, before it can index past the values.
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
// A second place lets quark and antiquark share one value; a negative one means there is none.
inline void put(const Request& r, std::size_t i, double v, double* f) {
    f[r.place[i][0]] = v;
    if (r.place[i][1] >= 0) f[r.place[i][1]] = v;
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
