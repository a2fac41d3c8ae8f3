// The evaluation of a CTEQ table, shared step for step by the CTEQ6 and the
// CTEQ6.5/6.6 backends; each backend has its own Engine, so its own warning
// counters and Iparton flag, and its own type of caller windows.
//
// A point is located once: the x window (bracket, start node, s = x^0.3 and
// the per-x constants of the four-point formula) and the t window (t =
// ln ln(Q/Lambda), bracket, start node, per-Q constants). Both are kept by
// the caller (per thread and table, frame/caller_cache.hpp) and reused for its
// next evaluation of the same table at the same x (resp. the same Q); the
// table itself never changes. Then every column a request asks for is
// interpolated from the same windows over the values of the four t rows,
// which lie side by side in the table.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "core/neville.hpp"
#include "cteq/blocks.hpp"
#include "cteq/four_point.hpp"
#include "cteq/table.hpp"
#include "frame/caller_cache.hpp"
#include "frame/warning.hpp"
#include "kelvor/cteq.h"
#include "kelvor/kelvor.h"

namespace kelvor::cteq {

struct XWindow {
    enum class Branch : std::uint8_t { small_x, interior, top, undefined };
    Branch branch = Branch::undefined;  // undefined: x is NaN
    int jlx = 0, jx = 0;
    double x = 0, s = 0;
    FourPoint w{};            // interior
    core::NevillePlan edge{};  // small_x and top: the cubic in s
};

struct TWindow {
    enum class Branch : std::uint8_t { low, interior, high };
    Branch branch = Branch::low;
    int jlq = 0, jq = 0;
    double Q = 0, t = 0;
    FourPoint w{};            // interior
    core::NevillePlan edge{};  // low and high: the cubic in t
};

// What a caller keeps between its evaluations of one table: the windows of
// its last x and its last Q. Each backend derives a type of its own, so that
// the two backends keep their windows apart.
struct Windows {
    bool has_x = false, has_t = false;  // false until a window stands
    XWindow x;
    TWindow t;
};

// The caller of one evaluation: its windows and, on the backend's own entry
// routines, the backend's block of the last x and Q (nullptr for a set
// evaluated as an object, which writes nothing shared).
struct Caller {
    Windows& windows;
    kelvor_ctqco_block* block;
};

// The block's values after a reset: -2, -2, -1000.
void reset_block(kelvor_ctqco_block& block);

// alpha_s at Q of the table's Lambda, order, flavours and heavy-quark masses:
// pi times the core's alpha_s / pi, as the alfa entries take it from the
// slot's entries of qcdtable and masstbl.
double table_alphas(const Table& t, double Q);

// Whether the interior case may take four (or eight) columns at a time where
// the processor has the instructions for it (the default); for tests, which
// compare both ways. Returns the previous setting.
bool use_wide_vectors(bool on);

// The values of columns first..first+count-1 (counted from 0, column
// -nflmax) of a member at the windows' point.
void column_values(const Table& t, int member, const XWindow& xw, const TWindow& tw, int first,
                   int count, double* out);

// Where the density routines give 0 without interpolating: x = 1, at a
// scale. A NaN scale is evaluated as at any other x, and so gives NaN.
inline bool at_x_one(double x, double Q) { return x == 1 && Q == Q; }

// The larger of 0 and v, as the density routines return it; NaN stays NaN.
inline double clipped(double v) { return v > 0.0 || v != v ? v : 0.0; }

constexpr std::size_t max_codes = 16;  // codes of one request
constexpr int batch = 16;              // columns interpolated side by side

// The parton codes of one density request, in order, with the column each
// reads (code if code < own_below, else -code), their bounds, and the places
// of the density array (0..12, flavour + 6) that take each code's value: one
// or two, the second -1 if there is none.
struct Request {
    std::size_t count = 0;
    int code[max_codes] = {};
    int column[max_codes] = {};
    int place[max_codes][2] = {};
    int min_code = 0, max_code = 0, min_column = 0, max_column = 0;
};

// No second place for a code's value.
constexpr int no_flavour = 99;

// codes[i] lands at flavours[i] (one or two flavour codes -6..6, the second
// no_flavour if there is none).
template <std::size_t N>
constexpr Request request(const int (&codes)[N], const int (&flavours)[N][2], int own_below) {
    static_assert(N >= 1 && N <= max_codes);
    Request r;
    r.count = N;
    r.min_code = r.max_code = codes[0];
    r.min_column = r.max_column = codes[0] < own_below ? codes[0] : -codes[0];
    for (std::size_t i = 0; i < N; ++i) {
        r.code[i] = codes[i];
        r.column[i] = codes[i] < own_below ? codes[i] : -codes[i];
        r.place[i][0] = flavours[i][0] + 6;
        r.place[i][1] = flavours[i][1] == no_flavour ? -1 : flavours[i][1] + 6;
        r.min_code = codes[i] < r.min_code ? codes[i] : r.min_code;
        r.max_code = codes[i] > r.max_code ? codes[i] : r.max_code;
        r.min_column = r.column[i] < r.min_column ? r.column[i] : r.min_column;
        r.max_column = r.column[i] > r.max_column ? r.column[i] : r.max_column;
    }
    // the columns of a request are interpolated together, in one batch (a
    // request of more is no constant: it does not compile)
    if (r.max_column - r.min_column >= batch) throw "the columns of a request span more than one batch";
    return r;
}

// The values of a request (Engine::values) to the codes' places of f; the
// request a constant, so that every place is one.
template <const Request& R, std::size_t I>
inline void put_one(const double* value, double* f) {
    constexpr int second = R.place[I][1];
    const double v = value[R.column[I] - R.min_column];
    f[R.place[I][0]] = v;
    if constexpr (second >= 0) f[second] = v;
}
template <const Request& R, std::size_t... I>
inline void put_each(const double* value, double* f, std::index_sequence<I...>) {
    (put_one<R, I>(value, f), ...);
}
template <const Request& R>
void put_values(const double* value, double* f) {
    put_each<R>(value, f, std::make_index_sequence<R.count>{});
}

// What tells the two backends apart.
struct Flavour {
    const char* pdf_routine;     // names in the messages
    const char* parton_routine;
    int own_columns_below;       // codes below it read their own column, the others -code
};

class Engine {
public:
    explicit Engine(Flavour flavour) : flavour_(flavour) {}

    // The checks of the density routine that stop: x outside 0..1, Q below Lambda.
    void check_range(const Table& t, double x, double Q) const {
        if (x < 0 || x > 1 || Q < t.lambda) out_of_range(t, x, Q);
    }
    // False, with the once-per-process warning, for a code outside +-nflmax.
    bool code_in_range(const Table& t, int code);
    // The interpolation routine for one code: warnings, windows, value.
    double parton(const Table& t, int member, int code, double x, double Q, Caller& caller);

    // The density routine for each code in order, with the messages and stops
    // of the calls one after another; the point is located once and all
    // columns are interpolated together. True: x times each column's result,
    // clipped at 0, in value[column - request.min_column], for the caller to
    // put in the density array (put_values); false: the codes' places of f
    // were written here (a code outside +-nflmax, or a warning printed).
    bool values(const Table& t, int member, const Request& request, double x, double Q,
                double* value, double* f, Caller& caller);
    // The same for a request known when compiling (cteq/located.hpp, which a
    // backend's source includes).
    template <const Request& R>
    bool values_of(const Table& t, int member, double x, double Q, double* value, double* f,
                   Caller& caller);

    // The same for n points of a request known when compiling, each at
    // f + 13 i with f[0] and f[12] zeroed, the values put by put_values:
    // bit for bit what values() and put_values give point by point, with the
    // same messages and stops in the same order (a stop leaves the points
    // before it written). In blocks of points: x^0.3 and ln ln(Q/Lambda) of
    // every point of a block first, then their windows, then the points in
    // order.
    // Where a point would print or stop, it takes the single call's path in
    // its turn. (cteq/located.hpp)
    template <const Request& R>
    void points_of(const Table& t, int member, std::size_t n, const double* x, const double* Q,
                   double* f, Caller& caller);

private:
    [[noreturn, gnu::cold]] void out_of_range(const Table& t, double x, double Q) const;
    // The stop of an x window that does not stand (locate_x false).
    [[noreturn, gnu::cold]] void x_stop(const XWindow& w) const;
    void evaluate_loudly(const Table& t, int member, const Request& request, double x, double Q,
                         double* f, Caller& caller);
    void range_warnings(const Table& t, double x, double Q);
    const XWindow& x_window(const Table& t, double x, Caller& caller);
    const TWindow& t_window(const Table& t, double Q, Caller& caller);
    static bool x_cached(const Caller& caller, double x) {
        return caller.windows.has_x && caller.windows.x.x == x;
    }
    static bool t_cached(const Caller& caller, double Q) {
        return caller.windows.has_t && caller.windows.t.Q == Q;
    }
    const XWindow& new_x_window(const Table& t, double x, double s, Caller& caller);
    const TWindow& new_t_window(const Table& t, double Q, double tt, Caller& caller);
    int column_index(const Table& t, int code) const;

    Flavour flavour_;
    // Counted for the whole process, by every caller (not yet per caller).
    frame::WarningLimit x_print_{10};
    frame::WarningLimit q_print_{10};
    std::atomic<bool> warn_{true};  // the out-of-range code warning, once per process
};

// The entry steps the CTEQ table backends share, over one backend's tables,
// engine and block; label names the family in the stops ("CTEQ6",
// "CTEQ6.5/6.6"). Kept is the backend's type of caller windows (derived from
// Windows).
template <class Kept>
struct TableBackend {
    const char* label;
    SlotTables& stores;
    Engine& engine;
    kelvor_ctqco_block& block;

    // The calling thread's windows for table t.
    static Windows& windows(const Table& t) { return frame::caller_cache<Kept>(t.id); }

    const Table& table_for(const char* routine, std::int32_t iset, std::int32_t imem) const {
        return stores.holding(routine, label, iset, imem);
    }

    // qxct6set / qxct65set: the block's reset values, and the calling
    // thread's windows forgotten (no set has the key 0).
    void reset() const {
        reset_block(block);
        frame::caller_cache<Kept>(0);
    }

    // What the read entry does to slot nset besides reading the table: the
    // cache reset, the slot's entries of the shared blocks and NAME's counts
    // and masses_ZEP from the table, and the table the slot's.
    void attach(std::int32_t nset, std::shared_ptr<const core::SetData> set) const {
        auto table = std::static_pointer_cast<const Table>(std::move(set));
        reset();
        publish(nset, *table);
        stores.put(nset, std::move(table));
    }

    // The member selection: recorded for the current slot.
    static void select(std::int32_t* mem) {
        std::int32_t iset = 0;
        getnset(&iset);
        setnmem(&iset, mem);
    }

    // The interpolation routine (CtQxPartonX6/65): the current member is
    // written to *imem.
    double parton(const char* routine, std::int32_t* imem, std::int32_t* Iparton, double* x,
                  double* Q) const {
        std::int32_t iset = 0;
        getnset(&iset);
        getnmem(&iset, imem);
        const Table& t = table_for(routine, iset, *imem);
        Caller caller{windows(t), &block};
        return engine.parton(t, *imem, *Iparton, *x, *Q, caller);
    }

    // The density routine (CtQxCtq6Pdf/65Pdf): the range checks, then
    // parton_entry (the interpolation routine), clipped at zero.
    double pdf(const char* routine, double (*parton_entry)(std::int32_t*, std::int32_t*, double*, double*),
               std::int32_t* imem, std::int32_t* Iparton, double* x, double* Q) const {
        std::int32_t iset = 0, member = 0;
        getnset(&iset);
        getnmem(&iset, &member);
        const Table& t = table_for(routine, iset, member);
        engine.check_range(t, *x, *Q);
        if (at_x_one(*x, *Q)) return 0.0;
        if (!engine.code_in_range(t, *Iparton)) return 0.0;
        return clipped(parton_entry(imem, Iparton, x, Q));
    }

    // The evolve routine: the request's densities of the current member.
    template <const Request& R>
    void densities(const char* routine, double x, double Q, double* f) const {
        std::int32_t iset = 0, imem = 0;
        getnset(&iset);
        getnmem(&iset, &imem);
        const Table& t = table_for(routine, iset, imem);
        Caller caller{windows(t), &block};
        evaluate<R>(t, imem, x, Q, f, caller);
    }

    // The same for a set and member given: what evolve computes, writing
    // nothing but f and the calling thread's windows.
    template <const Request& R>
    void xfx(const core::SetData& set, std::int32_t member, double x, double Q, double* f) const {
        const Table& t = static_cast<const Table&>(set);
        Caller caller{windows(t), nullptr};
        evaluate<R>(t, member, x, Q, f, caller);
    }

    // xfx at n points, f[13 i ..] for point i (Engine::points_of).
    template <const Request& R>
    void xfx_points(const core::SetData& set, std::int32_t member, std::size_t n, const double* x,
                    const double* Q, double* f) const {
        const Table& t = static_cast<const Table&>(set);
        Caller caller{windows(t), nullptr};
        engine.template points_of<R>(t, member, n, x, Q, f, caller);
    }

private:
    template <const Request& R>
    void evaluate(const Table& t, std::int32_t member, double x, double Q, double* f,
                  Caller& caller) const {
        f[0] = 0.0;
        f[12] = 0.0;
        double value[batch];
        if (engine.template values_of<R>(t, member, x, Q, value, f, caller)) put_values<R>(value, f);
    }
};

}  // namespace kelvor::cteq
