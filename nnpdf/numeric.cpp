// The NNPDF numeric routines: bracket search, Neville interpolation in one
// and two variables, and the cubic-spline coefficients of a grid column.
#include <cmath>
#include <cstdint>
#include <string>

#include "frame/fatal.hpp"
#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/nnpdf.h"
#include "nnpdf/evaluate.hpp"
#include "nnpdf/store.hpp"

namespace kelvor::nnpdf {

namespace {

constexpr int work_places = 1000;  // the work arrays of the Neville routines
// The stride of ya in qx_polin2, a column-major table: ya(j, k) sits at offset (j-1) + 1000 (k-1),
// so ya(2, 3) is at 2001. Callers must lay the table out with this stride however few rows they
// fill.
constexpr int leading_dimension = 1000;
constexpr int spline_nodes = 60;

using frame::fatal;

// Guards the fixed local arrays of the callers: 1 and 1000 pass, 0 and 1001 stop.
void check_count(const char* routine, const char* name, std::int32_t n) {
    if (n < 1 || n > work_places)
        fatal(std::string(routine) + ": " + name + " = " + std::to_string(n) +
              " is outside 1.." + std::to_string(work_places));
}

// The spline of Forsythe, Malcolm and Moler through (x(i), y(i)), i = 1..n,
// n >= 2: s(t) = y(i) + b(i) (t - x(i)) + c(i) (t - x(i))^2 + d(i) (t - x(i))^3
// on [x(i), x(i+1)]. With four or more points the third derivative at each
// end matches the third divided difference of the four end points.
void fmm_spline(int n, const double* x, const double* y, double* b, double* c, double* d) {
    // 1-based views
    auto X = [x](int i) { return x[i - 1]; };
    auto Y = [y](int i) { return y[i - 1]; };
    auto B = [b](int i) -> double& { return b[i - 1]; };
    auto C = [c](int i) -> double& { return c[i - 1]; };
    auto D = [d](int i) -> double& { return d[i - 1]; };
    const int nm1 = n - 1;
    // Two points have no curvature to solve for, so both nodes get the slope of the joining line.
    if (n < 3) {
        B(1) = (Y(2) - Y(1)) / (X(2) - X(1));
        C(1) = 0.0;
        D(1) = 0.0;
        B(2) = B(1);
        C(2) = 0.0;
        D(2) = 0.0;
        return;
    }
    // the tridiagonal system: b the diagonal, d the off-diagonal, c the
    // right-hand side
    D(1) = X(2) - X(1);
    C(2) = (Y(2) - Y(1)) / D(1);
    // C(i+1) receives the slope of interval i; C(i), still holding the slope of interval i-1, then
    // becomes their difference. For x = 1, 2, 4 and y = 1, 4, 16 the slopes are 3 and 6, giving
    // C(2) = 3 and B(2) = 2 (1 + 2) = 6.
    for (int i = 2; i <= nm1; ++i) {
        D(i) = X(i + 1) - X(i);
        B(i) = 2.0 * (D(i - 1) + D(i));
        C(i + 1) = (Y(i + 1) - Y(i)) / D(i);
        C(i) = C(i + 1) - C(i);
    }
    // end conditions from the third divided differences
    B(1) = -D(1);
    B(n) = -D(n - 1);
    // With three points these zeros stay and the end rows force C(1) = C(2) = C(3), a single
    // parabola. In the example above each becomes 1/3, and the final tripling gives 1, the
    // coefficient of x^2.
    C(1) = 0.0;
    C(n) = 0.0;
    if (n > 3) {
        C(1) = C(3) / (X(4) - X(2)) - C(2) / (X(3) - X(1));
        C(n) = C(n - 1) / (X(n) - X(n - 2)) - C(n - 2) / (X(n - 1) - X(n - 3));
        C(1) = C(1) * (D(1) * D(1)) / (X(4) - X(1));
        C(n) = -C(n) * (D(n - 1) * D(n - 1)) / (X(n) - X(n - 3));
    }
    // forward elimination
    for (int i = 2; i <= n; ++i) {
        // Only B and C change here: D must keep the interval widths, which the back substitution
        // and the final coefficients still read.
        const double t = D(i - 1) / B(i - 1);
        B(i) = B(i) - t * D(i - 1);
        C(i) = C(i) - t * C(i - 1);
    }
    // back substitution
    C(n) = C(n) / B(n);
    for (int ib = 1; ib <= nm1; ++ib) {
        const int i = n - ib;
        C(i) = (C(i) - D(i) * C(i + 1)) / B(i);
    }
    // the polynomial coefficients
    B(n) = (Y(n) - Y(nm1)) / D(nm1) + D(nm1) * (C(nm1) + 2.0 * C(n));
    for (int i = 1; i <= nm1; ++i) {
        // B(i) and D(i) need C(i) and C(i+1) before their tripling, so the loop ascends and
        // triples C(i) last; B(n) was taken before the loop for the same reason.
        B(i) = (Y(i + 1) - Y(i)) / D(i) - D(i) * (C(i + 1) + 2.0 * C(i));
        D(i) = (C(i + 1) - C(i)) / D(i);
        C(i) = 3.0 * C(i);
    }
    C(n) = 3.0 * C(n);
    D(n) = D(n - 1);
}

}  // namespace

void polint_failure() {
    frame::message().text("failure in polint").emit();
    frame::stop();
}

void window_failure(const char* heading, const char* label, int position, int node) {
    frame::begin_stop_message();
    frame::message().text(heading).emit();
    frame::message().text(label).integer(position).integer(node).emit();
    frame::stop(frame::window_stop_status);
}

}  // namespace kelvor::nnpdf

using namespace kelvor::nnpdf;

extern "C" {

// Invariant: xa(lo) <= x unless lo is still 1, and xa(hi) > x unless hi is still n + 1. With xa =
// 1, 2, 4, 8 and x = 4, lo moves to 3, hi to 4, and the result is 3. Among equal nodes the last
// wins. The bounds are 64-bit so that n + 1 and lo + hi cannot overflow.
int32_t qx_jisearch(int32_t* n, double* xa, double* x) {
    std::int64_t lo = 1, hi = std::int64_t{*n} + 1;
    while (hi - lo > 1) {
        const std::int64_t mid = (lo + hi) / 2;
        if (xa[mid - 1] > *x)
            hi = mid;
        else
            lo = mid;
    }
    return static_cast<int32_t>(lo);
}

// Works on copies, so ya is left unchanged. dy returns the last correction added to y, the usual
// error estimate; it is 0 for a single point.
void qx_polint(double* xa, double* ya, int32_t* n, double* x, double* y, double* dy) {
    check_count("qx_polint", "n", *n);
    const int N = *n;
    const double X = *x;
    double c[work_places], d[work_places];
    int ns = 1;
    double dif = std::fabs(X - xa[0]);
    for (int i = 1; i <= N; ++i) {
        const double dift = std::fabs(X - xa[i - 1]);
        // The strict comparison gives a tie to the lower node, the same choice as in
        // neville_lanes, which must match this routine bit for bit.
        if (dift < dif) {
            ns = i;
            dif = dift;
        }
        c[i - 1] = ya[i - 1];
        d[i - 1] = ya[i - 1];
    }
    double result = ya[ns - 1];
    double last = 0.0;
    ns -= 1;
    for (int m = 1; m < N; ++m) {
        for (int i = 1; i <= N - m; ++i) {
            const double ho = xa[i - 1] - X;
            const double hp = xa[i + m - 1] - X;
            // c[i] still belongs to the previous column, because this pass has overwritten only
            // places below it; running i downwards would break that.
            const double w = c[i] - d[i - 1];
            double den = ho - hp;
            if (den == 0.0) polint_failure();
            den = w / den;
            d[i - 1] = hp * den;
            c[i - 1] = ho * den;
        }
        // Picks the correction that keeps the path near the middle of the tableau. For N = 4 with
        // node 2 nearest, ns starts at 1 and the corrections are c[1], d[0], c[0]. At ns = 0 the
        // test holds for every m < N, so d[-1] is never read.
        if (2 * ns < N - m) {
            last = c[ns];
        } else {
            last = d[ns - 1];
            ns -= 1;
        }
        result = result + last;
    }
    *y = result;
    *dy = last;
}

void qx_polin2(double* x1a, double* x2a, double* ya, int32_t* m, int32_t* n, double* x1,
               double* x2, double* y, double* dy) {
    check_count("qx_polin2", "m", *m);
    check_count("qx_polin2", "n", *n);
    double ymtmp[work_places], yntmp[work_places];
    // Each row j is reduced along x2 to one value, and the final pass runs along x1 through those
    // values. Each call overwrites dy, so the caller sees only the estimate of the x1 pass.
    for (int j = 1; j <= *m; ++j) {
        for (int k = 1; k <= *n; ++k)
            yntmp[k - 1] = ya[(j - 1) + static_cast<std::size_t>(leading_dimension) * (k - 1)];
        qx_polint(x2a, yntmp, n, x2, &ymtmp[j - 1], dy);
    }
    qx_polint(x1a, ymtmp, m, x1, y, dy);
}

void qx_jspline(double* b, double* c, double* d, int32_t* ifl, int32_t* iq, int32_t* ientry) {
    int32_t nset = 0;
    getnset(&nset);
    if (*ifl < -6 || *ifl > 6)
        fatal("qx_jspline: flavour " + std::to_string(*ifl) + " is outside -6..6");
    if (*iq < 1 || *iq > q2_places)
        fatal("qx_jspline: Q2 node " + std::to_string(*iq) + " is outside 1..50");
    const GridSet* set = grid_store.get(nset);
    // Each slot owns 101 consecutive pool entries, starting at 0 for slot 1: entry 103 with slot 2
    // current is member 2. An entry belonging to another slot falls outside 0..nrep or is taken
    // relative to the current slot.
    const std::int64_t member = std::int64_t{*ientry} - std::int64_t{nset - 1} * 101;
    if (set == nullptr || member < 0 || member > set->nrep)
        fatal("qx_jspline: pool entry " + std::to_string(*ientry) + " holds no member of slot " +
              std::to_string(nset));

    double xs[spline_nodes], ys[spline_nodes], bs[spline_nodes], cs[spline_nodes],
        ds[spline_nodes];
    for (int i = 0; i < spline_nodes; ++i) {
        xs[i] = set->x[static_cast<std::size_t>(i)];
        ys[i] = set->at(static_cast<std::int32_t>(member), i, *iq - 1)[*ifl + 6];
    }
    fmm_spline(spline_nodes, xs, ys, bs, cs, ds);
    // The output arrays are laid out as (60 x nodes, 50 Q^2 nodes, 13 flavours), x running
    // fastest. Flavour -5 at Q^2 node 2 starts at 60 + 3000 = 3060. Only this column's 60 places
    // are written.
    const std::size_t column = static_cast<std::size_t>(spline_nodes) * (*iq - 1) +
                               static_cast<std::size_t>(spline_nodes) * q2_places * (*ifl + 6);
    for (int i = 0; i < spline_nodes; ++i) {
        b[column + static_cast<std::size_t>(i)] = bs[i];
        c[column + static_cast<std::size_t>(i)] = cs[i];
        d[column + static_cast<std::size_t>(i)] = ds[i];
    }
}

}  // extern "C"
