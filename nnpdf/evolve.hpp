// The evolve step both NNPDF formats take, apart from the size of the Q^2
// window: the range warnings, the member's set, the window of four x nodes and
// QW Q^2 nodes around the point with its guards, then Neville's tableau along
// ln Q^2 at each window x node for all flavours at once and along x (ln x
// below x = 0.1) through the row values.
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "kelvor/kelvor.h"
#include "kelvor/nnpdf.h"
#include "nnpdf/evaluate.hpp"
#include "nnpdf/store.hpp"

namespace kelvor::nnpdf {

constexpr int x_window = 4;
constexpr double log_x_below = 0.1;

// Row lanes: window x node r, flavour p at lane r * 13 + p. The x pass runs
// over 16 lanes, the last three zero.
constexpr int row_lanes = x_window * flavours;
constexpr int x_lanes = 16;

// The thirteen densities from the window starting at x node x0 and Q^2 node
// q0 (from 1) with abscissae xa, qa at (u, v). Each format's evolve calls it
// from one function built for the vector units it may run on.
template <int QW>
[[gnu::always_inline]] inline void interpolate_window(const GridSet& set, std::int32_t m, int x0, int q0,
                                                      const double* xa, const double* qa, double u, double v,
                                                      double* f) {
    double rows[QW][row_lanes];
    for (int r = 0; r < x_window; ++r) {
        const double* run = set.at(m, x0 - 1 + r, q0 - 1);
        for (int k = 0; k < QW; ++k)
            for (int p = 0; p < flavours; ++p) rows[k][r * flavours + p] = run[k * flavours + p];
    }
    double at_v[row_lanes];
    neville_lanes<QW, row_lanes>(qa, v, rows, at_v);

    double cols[x_window][x_lanes] = {};
    for (int r = 0; r < x_window; ++r)
        for (int p = 0; p < flavours; ++p) cols[r][p] = at_v[r * flavours + p];
    double result[x_lanes];
    neville_lanes<x_window, x_lanes>(xa, u, cols, result);
    for (int p = 0; p < flavours; ++p) f[p] = result[p];
}

// x*f of member m (0..nmem, which the set holds) of the set at (x, Q) into
// f[0..12], for a format of x_nodes x nodes with a Q^2 window of QW nodes (4
// or 2) and the window guard's heading; interpolate is the format's
// interpolate_window<QW>. What both the set form and the entry operation run.
template <int x_nodes, int QW, auto interpolate>
[[gnu::always_inline]] inline void evaluate_window(const GridSet& set, std::int32_t m, double X, double Q,
                                                   const char* window_heading, double* f) {
    static_assert(QW == 4 || QW == 2);
    const double q2 = Q * Q;
    if (set.held_by_slot.load(std::memory_order_relaxed))
        std::atomic_ref<double>(nnpdf10evscale.values[1]).store(q2, std::memory_order_relaxed);
    check_range(set.limits, X, q2);

    const int iq = bracket(q2_places, set.q2.data(), q2);
    const int ix = bracket(x_nodes, set.x.data(), X);
    int ixia[x_window], iqia[QW];
    const int x0 = window_of_four(ix, x_nodes);
    const int q0 = QW == 4 ? window_of_four(iq, q2_places) : window_of_two(iq, q2_places);
    for (int k = 0; k < x_window; ++k) ixia[k] = x0 + k;
    for (int k = 0; k < QW; ++k) iqia[k] = q0 + k;
    check_window(ixia, x_window, x_nodes, window_heading, "I, IXIA(I) = ");
    check_window(iqia, QW, q2_places, window_heading, "J, IXIA(J) = ");

    const bool log_x = X < log_x_below;
    const double u = log_x ? std::log(X) : X;
    const double v = std::log(q2);
    double xa[x_window], qa[QW];
    for (int k = 0; k < x_window; ++k) {
        const auto i = static_cast<std::size_t>(ixia[k] - 1);
        xa[k] = log_x ? set.ln_x[i] : set.x[i];
    }
    for (int k = 0; k < QW; ++k) qa[k] = set.ln_q2[static_cast<std::size_t>(iqia[k] - 1)];

    // A vanishing denominator stops here, outside the routine built for
    // several vector units: GCC at -O3 takes the call of such a clone for one
    // that cannot throw, so a stop thrown inside it would never reach a caller
    // with a throwing stop handler.
    if (tableau_fails(qa, QW, v) || tableau_fails(xa, x_window, u)) polint_failure();
    interpolate(set, m, ixia[0], iqia[0], xa, qa, u, v, f);
}

// The evolve entry operation of a format: evaluate (the format's
// evaluate_window) on the current slot's set and NAME.mem. A slot without a
// set of the format, or a NAME.mem its set does not hold (NAME is a public
// block), warns as the slot's limits say, then stops.
template <auto evaluate>
inline void evolve_window(const Format& format, double* x, double* Q, double* f) {
    const std::int32_t m = NAME.mem;
    std::int32_t s = 0;
    getnset(&s);
    const GridSet* set = grid_store.get(s);
    if (set == nullptr || set->format != &format || m < 0 || m > set->nrep) {
        const double q2 = *Q * *Q;
        nnpdf10evscale.values[1] = q2;
        check_range(slot_limits(s, m), *x, q2);
        no_member(format, s, m);
    }
    evaluate(*set, m, *x, *Q, f);
}

}  // namespace kelvor::nnpdf
