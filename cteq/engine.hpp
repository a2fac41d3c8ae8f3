// The evaluation of a CTEQ table, shared step for step by the CTEQ6 and the
// CTEQ6.5/6.6 backends; each backend has its own Engine, so its own cache,
// warning counters and Iparton flag.
//
// A point is located once: the x window (bracket, start node, s = x^0.3 and
// the per-x constants of the four-point formula) and the t window (t =
// ln ln(Q/Lambda), bracket, start node, per-Q constants). Both are kept and
// reused for the next evaluation of the same table at the same x (resp. the
// same Q): the cache belongs to one table of one slot, never to another.
// Then every column a request asks for is interpolated from the same windows
// over the values of the four t rows, which lie side by side in the table.
#pragma once

#include <cstdint>
#include <span>

#include "core/neville.hpp"
#include "cteq/blocks.hpp"
#include "cteq/four_point.hpp"
#include "cteq/table.hpp"
#include "frame/reader.hpp"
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

// Whether the interior case may take four columns at a time where the
// processor has the instructions for it (the default); for tests, which
// compare both ways. Returns the previous setting.
bool use_wide_vectors(bool on);

// The values of columns first..first+count-1 (counted from 0, column
// -nflmax) of a member at the windows' point.
void column_values(const Table& t, int member, const XWindow& xw, const TWindow& tw, int first,
                   int count, double* out);

// The larger of 0 and v, as the density routines return it; NaN stays NaN.
inline double clipped(double v) { return v > 0.0 || v != v ? v : 0.0; }

constexpr std::size_t max_codes = 16;  // codes of one request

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
    return r;
}

// What tells the two backends apart.
struct Flavour {
    const char* pdf_routine;     // names in the messages
    const char* parton_routine;
    int own_columns_below;       // codes below it read their own column, the others -code
};

class Engine {
public:
    static constexpr int batch = 16;              // columns interpolated side by side

    Engine(Flavour flavour, kelvor_ctqco_block& cache_block);

    // qxct6set / qxct65set
    void reset();

    // The checks of the density routine that stop: x outside 0..1, Q below Lambda.
    void check_range(const Table& t, double x, double Q) const {
        if (x < 0 || x > 1 || Q < t.lambda) out_of_range(t, x, Q);
    }
    // False, with the once-per-process warning, for a code outside +-nflmax.
    bool code_in_range(const Table& t, int code);
    // The interpolation routine for one code: warnings, windows, value.
    double parton(const Table& t, int member, int code, double x, double Q);

    // The density routine for each code in order, with the messages and stops
    // of the calls one after another, x times each result written to the
    // code's places in the density array f; the point is located once and all
    // columns are interpolated together.
    void evaluate(const Table& t, int member, const Request& request, double x, double Q,
                  double* f);

private:
    [[noreturn, gnu::cold]] void out_of_range(const Table& t, double x, double Q) const;
    void evaluate_loudly(const Table& t, int member, const Request& request, double x, double Q,
                         double* f);
    void range_warnings(const Table& t, double x, double Q);
    const XWindow& x_window(const Table& t, double x);
    const TWindow& t_window(const Table& t, double Q);
    bool x_cached(const Table& t, double x) const {
        return x_cache_.table == t.id && x_cache_.window.x == x;
    }
    bool t_cached(const Table& t, double Q) const {
        return t_cache_.table == t.id && t_cache_.window.Q == Q;
    }
    const XWindow& new_x_window(const Table& t, double x, double s);
    const TWindow& new_t_window(const Table& t, double Q, double tt);
    int column_index(const Table& t, int code) const;

    struct XCache {
        std::uint64_t table = 0;  // 0: nothing cached
        XWindow window;
    };
    struct TCache {
        std::uint64_t table = 0;
        TWindow window;
    };

    Flavour flavour_;
    kelvor_ctqco_block& block_;
    XCache x_cache_;
    TCache t_cache_;
    frame::WarningLimit x_print_{10};
    frame::WarningLimit q_print_{10};
    bool warn_ = true;
};

// The entry steps the CTEQ table backends share, over one backend's tables
// and engine; label names the family in the stops ("CTEQ6", "CTEQ6.5/6.6").
struct TableBackend {
    const char* label;
    SlotTables& stores;
    Engine& engine;

    const Table& table_for(const char* routine, std::int32_t iset, std::int32_t imem) const {
        return stores.holding(routine, label, iset, imem);
    }

    // The read entry: the blocks' defaults, the engine reset, then
    // read(channel) puts the slot's new table; its entries are published.
    // A read that stops leaves the slot's entries as they were.
    template <class Read>
    void load(std::int32_t nset, Read&& read) const {
        EntriesGuard guard(nset);
        ctqxbldat1();
        ctqxbldat2();
        engine.reset();
        read(frame::channel());
        publish(nset, *stores.get(nset));
        guard.commit();
    }

    // The member selection: recorded for the current slot.
    static void select(std::int32_t* mem);

    // The interpolation routine (CtQxPartonX6/65): the current member is
    // written to *imem.
    double parton(const char* routine, std::int32_t* imem, std::int32_t* Iparton, double* x,
                  double* Q) const;
    // The density routine (CtQxCtq6Pdf/65Pdf): the range checks, then
    // parton_entry (the interpolation routine), clipped at zero.
    double pdf(const char* routine, double (*parton_entry)(std::int32_t*, std::int32_t*, double*, double*),
               std::int32_t* imem, std::int32_t* Iparton, double* x, double* Q) const;
    // The evolve routine: the request's densities of the current member.
    void densities(const char* routine, const Request& request, double x, double Q, double* f) const;
};

}  // namespace kelvor::cteq
