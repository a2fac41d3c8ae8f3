// What both evolve operations are made of: the bracket search, the windows of
// lattice nodes with their guards, and Neville's tableau run over many sets of
// ordinates at once.
//
// The tableau over lanes performs, lane by lane, exactly the operations of
// qx_polint on that lane's ordinates (the same differences, divisions,
// products and sums in the same order), so a pass over 52 lanes gives bit for
// bit the 52 results of qx_polint; the abscissa differences, the choice of
// the starting node and of each correction are shared by all lanes.
#pragma once

#include <cmath>
#include <cstdint>

#include "frame/clones.hpp"

// The lane loops are compiled for the widest vector units the machine has:
// the same IEEE operations lane by lane at every width (no contraction into
// fused multiply-adds, -ffp-contract=off), so the results do not depend on
// the clone that runs.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define KELVOR_NNPDF_LANES KELVOR_CLONES("avx512f", "avx2", "default")
#else
#define KELVOR_NNPDF_LANES
#endif

namespace kelvor::nnpdf {

// qx_jisearch: the largest k (from 1) with xa(k) <= x; 1 below xa(1), n at or
// above xa(n) (and for NaN).
inline int bracket(int n, const double* xa, double x) {
    int lo = 1, hi = n + 1;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (xa[mid - 1] > x)
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

// The first node (from 1) of a window of four nodes out of n for the search
// result k: the point between its second and third node, the end windows at
// the ends of the lattice and beyond.
inline int window_of_four(int k, int n) {
    if (k <= 1) return 1;
    if (k <= n - 2) return k - 1;
    return n - 3;
}

// The first node of a window of two nodes out of n: the interval that holds
// the point, the end intervals beyond the lattice.
inline int window_of_two(int k, int n) {
    if (k <= 0) return 1;
    if (k <= n - 1) return k;
    return n - 1;
}

// The guard of a window: every node index must lie in 1..nodes. An index
// outside prints the heading ("Error in grids" or "Error in grids! ") and
// "I, IXIA(I) = " (x) or "J, IXIA(J) = " (Q^2) with the window position and
// the index, then ends the process with the window stop status.
[[noreturn]] void window_failure(const char* heading, const char* label, int position,
                                 int node);
inline void check_window(const int* window, int count, int nodes, const char* heading,
                         const char* label) {
    for (int p = 0; p < count; ++p)
        if (window[p] < 1 || window[p] > nodes) window_failure(heading, label, p + 1, window[p]);
}

// Prints "failure in polint" and stops.
[[noreturn]] void polint_failure();

// Whether Neville's tableau over the n abscissae xa at x meets a zero
// denominator (they depend on the abscissae and x alone), in the tableau's
// order.
inline bool tableau_fails(const double* xa, int n, double x) {
    for (int m = 1; m < n; ++m)
        for (int i = 1; i <= n - m; ++i)
            if ((xa[i - 1] - x) - (xa[i + m - 1] - x) == 0.0) return true;
    return false;
}

// Neville's tableau over L lanes: on entry c[k][l] is the ordinate of lane l
// at abscissa xa[k]; y[l] receives the value of lane l's polynomial at x.
// c is overwritten. Always inlined, so that its lane loops are compiled for
// the vector units of the function built for several (KELVOR_NNPDF_LANES)
// that calls it.
template <int N, int L>
[[gnu::always_inline]] inline void neville_lanes(const double* xa, double x, double (&c)[N][L],
                                                 double (&y)[L]) {
    double d[N][L];
    for (int k = 0; k < N; ++k)
        for (int l = 0; l < L; ++l) d[k][l] = c[k][l];
    // ns counts from 1, as the tableau is usually written
    int ns = 1;
    double dif = std::fabs(x - xa[0]);
    for (int i = 1; i <= N; ++i) {
        const double dift = std::fabs(x - xa[i - 1]);
        if (dift < dif) {
            ns = i;
            dif = dift;
        }
    }
    for (int l = 0; l < L; ++l) y[l] = c[ns - 1][l];
    ns -= 1;
    for (int m = 1; m < N; ++m) {
        for (int i = 1; i <= N - m; ++i) {
            const double ho = xa[i - 1] - x;
            const double hp = xa[i + m - 1] - x;
            const double den0 = ho - hp;
            if (den0 == 0.0) polint_failure();
            for (int l = 0; l < L; ++l) {
                const double w = c[i][l] - d[i - 1][l];
                const double den = w / den0;
                d[i - 1][l] = hp * den;
                c[i - 1][l] = ho * den;
            }
        }
        if (2 * ns < N - m) {
            for (int l = 0; l < L; ++l) y[l] = y[l] + c[ns][l];
        } else {
            for (int l = 0; l < L; ++l) y[l] = y[l] + d[ns - 1][l];
            ns -= 1;
        }
    }
}

}  // namespace kelvor::nnpdf
