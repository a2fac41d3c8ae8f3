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

#include "cteq/table.hpp"
#include "frame/warning.hpp"
#include "kelvor/cteq.h"

namespace kelvor::cteq {

// The node constants of the four-point formula for nodes s1 < s2 < s3 < s4
// and a point s. The formula reproduces f2 at s2, f3 at s3 and any quadratic.
struct FourPoint {
    double d23, y2, y3, c1, c2, c3, c4, c5, c6;
};
FourPoint four_point_constants(const double* nodes, double s);

inline double four_point(const FourPoint& w, double f1, double f2, double f3, double f4) {
    const double g1 = w.c1 * f2 - w.c2 * f3;  // the line through nodes 2 and 3, at s1
    const double g4 = w.c4 * f3 - w.c3 * f2;  // the same line at s4
    return (w.c5 * (f1 - g1) + w.c6 * (f4 - g4) + f2 * w.y3 - f3 * w.y2) / w.d23;
}

// The largest i in 0..top with nodes[i] <= v, or -1 (also for NaN): what the
// bisection between -1 and top + 1 gives over rising nodes.
int bracket(const double* nodes, int top, double v);

struct XWindow {
    enum class Branch : std::uint8_t { small_x, interior, top, undefined };
    Branch branch = Branch::undefined;  // undefined: x is NaN
    int jlx = 0, jx = 0;
    double x = 0, s = 0;
    FourPoint w{};
};

struct TWindow {
    enum class Branch : std::uint8_t { low, interior, high };
    Branch branch = Branch::low;
    int jlq = 0, jq = 0;
    double Q = 0, t = 0;
    FourPoint w{};
};

// The values of columns first..first+count-1 (counted from 0, column
// -nflmax) of a member at the windows' point.
void column_values(const Table& t, int member, const XWindow& xw, const TWindow& tw, int first,
                   int count, double* out);

// What tells the two backends apart.
struct Flavour {
    const char* pdf_routine;     // names in the messages
    const char* parton_routine;
    int own_columns_below;       // codes below it read their own column, the others -code
};

class Engine {
public:
    Engine(Flavour flavour, kelvor_ctqco_block& cache_block);

    // qxct6set / qxct65set
    void reset();

    // The checks of the density routine that stop: x outside 0..1, Q below Lambda.
    void check_range(const Table& t, double x, double Q) const;
    // False, with the once-per-process warning, for a code outside +-nflmax.
    bool code_in_range(const Table& t, int code);
    // The interpolation routine for one code: warnings, windows, value.
    double parton(const Table& t, int member, int code, double x, double Q);
    // The density routine for one code, after check_range.
    double density(const Table& t, int member, int code, double x, double Q);

    // The density routine for each code in order, as P = x * density, with
    // the messages and stops of the calls one after another; the point is
    // located once and all columns are interpolated together.
    void evaluate(const Table& t, int member, std::span<const int> codes, double x, double Q,
                  double* P);

    // The window cache, for tests: the x and Q last located and the table.
    std::uint64_t cached_x_table() const { return x_cache_.table; }
    std::uint64_t cached_t_table() const { return t_cache_.table; }

private:
    void range_warnings(const Table& t, double x, double Q);
    const XWindow& x_window(const Table& t, double x);
    const TWindow& t_window(const Table& t, double Q);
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

}  // namespace kelvor::cteq
