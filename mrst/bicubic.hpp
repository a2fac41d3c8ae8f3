// The bicubic kernel of the MRST family: cell location, the node derivatives,
// the weight matrix that turns corner values and derivatives into cell
// coefficients, and the evaluation of cells inside and beyond a lattice.
//
// One kernel serves two layouts of the coefficients: the literal table of the
// exported routines (member fastest, then x cell, Q^2 cell, k, l), and the
// cell-major store of the backends (the 16 coefficients of all N densities of
// one cell side by side). Every arithmetic step is written once here, so both
// give the same results bit for bit.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "frame/bicubic.hpp"
#include "frame/locate.hpp"

namespace kelvor::mrst {

// ---- Weight matrix (the one of frame/bicubic.hpp) -----------------------

using frame::bicubic::iwt;
using frame::bicubic::iwt_rows;
using frame::bicubic::weigh;
using frame::bicubic::weigh_all;
using frame::bicubic::WeightMatrix;
using frame::bicubic::WeightRow;

// ---- Cell location -------------------------------------------------------

// The bisection, the bin table and the walk of frame/locate.hpp.
using frame::CellIndex;
using frame::locate;
using frame::make_cell_index;

// A located cell kept inside the lattice (cells 1..n-1).
[[gnu::always_inline]] inline int inside_cell(int cell, int n) { return cell < 1 ? 1 : cell > n - 1 ? n - 1 : cell; }

// ---- Node derivatives ----------------------------------------------------

// The derivative at x2 of the parabola through (x1, y1), (x2, y2), (x3, y3).
inline double three_point(double x1, double x2, double x3, double y1, double y2, double y3) {
    return (x3 * x3 * (y1 - y2) - 2.0 * x2 * (x3 * (y1 - y2) + x1 * (y2 - y3)) +
            x2 * x2 * (y1 - y3) + x1 * x1 * (y2 - y3)) /
           ((x1 - x2) * (x1 - x3) * (x2 - x3));
}

enum class Stencil : std::uint8_t { forward, backward, three_point };

// Along x: one-sided differences at the two ends, the parabola inside.
inline Stencil x_stencil(int i, int nx) {
    return i == 1 ? Stencil::forward : i == nx ? Stencil::backward : Stencil::three_point;
}

// Along Q^2 on a lattice whose nodes c and b (from 1) are the last below a
// threshold: forward at the first node and just above each threshold,
// backward at the last node and just below each, so that no difference spans
// a threshold. A forward difference needs a node above: at the last node the
// backward one is taken. The plain rule of a lattice without thresholds is
// that of a threshold pair outside it (no_thresholds).
struct Thresholds {
    int c, b;
};
constexpr Thresholds no_thresholds{-100, -100};

inline Stencil q_stencil(int j, int nq, Thresholds th) {
    if (j == 1 || j == th.c + 1 || j == th.b + 1) return j < nq ? Stencil::forward : Stencil::backward;
    if (j == nq || j == th.c || j == th.b) return Stencil::backward;
    return Stencil::three_point;
}

// The derivative at node j (from 1) of values y(k) over node coordinates
// T[0..], by stencil s.
template <class Y>
inline double derivative(Stencil s, const double* T, int j, Y&& y) {
    switch (s) {
        case Stencil::forward: return (y(j + 1) - y(j)) / (T[j] - T[j - 1]);
        case Stencil::backward: return (y(j) - y(j - 1)) / (T[j - 1] - T[j - 2]);
        case Stencil::three_point: break;
    }
    return three_point(T[j - 2], T[j - 1], T[j], y(j - 1), y(j), y(j + 1));
}

// ---- Cells ---------------------------------------------------------------

// The coefficients of N densities of one cell: c[r][p] multiplies
// t^(k-1) u^(l-1), r = 4(k-1) + (l-1), for density p.
template <int N>
struct Cell {
    double c[16][N];
};

// The 16 inputs of cell (i, j) (from 1) of density p: corners (i, j),
// (i+1, j), (i+1, j+1), (i, j+1); values, x-derivatives times the cell's x
// width, Q^2-derivatives times its Q^2 width, cross derivatives times both.
constexpr int corner_di[4] = {0, 1, 1, 0};
constexpr int corner_dj[4] = {0, 0, 1, 1};

// The bicubic value of a cell (frame/bicubic.hpp).
using frame::bicubic::cell_sum;

// ---- Coefficient layouts -------------------------------------------------

// A lattice: node coordinates in x and Q^2 (increasing, from 0), and the bin
// tables that locate in them where the lattice has them.
struct Axes {
    const double* xx;
    int nx;
    const double* qq;
    int nq;
    const CellIndex* x_index = nullptr;
    const CellIndex* q_index = nullptr;

    [[gnu::always_inline]] int x_cell(double x) const {
        return x_index ? locate(xx, nx, *x_index, x) : locate(xx, nx, x);
    }
    [[gnu::always_inline]] int q_cell(double q) const {
        return q_index ? locate(qq, nq, *q_index, q) : locate(qq, nq, q);
    }
};

// The literal table of one member: element (m, i, j, k, l) at
// m + M(i-1) + M nx (j-1) + M nx nq (k-1) + 4 M nx nq (l-1), M the member
// dimension.
struct LiteralTable {
    static constexpr int count = 1;
    Axes axes;
    const double* cc;
    std::size_t members;
    std::size_t member;

    std::size_t at(int i, int j, int r) const {
        const std::size_t nx = static_cast<std::size_t>(axes.nx), nq = static_cast<std::size_t>(axes.nq);
        const std::size_t k = static_cast<std::size_t>(r / 4), l = static_cast<std::size_t>(r % 4);
        return member + members * (static_cast<std::size_t>(i - 1) + nx * static_cast<std::size_t>(j - 1) +
                                   nx * nq * k + 4 * nx * nq * l);
    }
    void sum(int i, int j, double t, double u, double* out) const {
        double c[16][1];
        for (int r = 0; r < 16; ++r) c[r][0] = cc[at(i, j, r)];
        cell_sum<1, 1>(c, 0, t, u, out);
    }
};

// The cell-major store of one member: the cells of a lattice hold the
// coefficients of Total densities; columns First .. First + Count - 1 are
// those of this table. Its cell (i, j) is cells[(i-1) q_cells + (j-1) + offset]:
// a sub-lattice whose Q^2 nodes from the second on are main nodes offset + 2
// on keeps its cells in the main lattice's cells over the same ground.
template <int Count, int Total = Count, int First = 0>
struct CellTable {
    static constexpr int count = Count;
    Axes axes;
    const Cell<Total>* cells;
    int q_cells = axes.nq - 1;  // Q^2 cells of the lattice the cells are laid out for
    int offset = 0;

    [[gnu::always_inline]] void sum(int i, int j, double t, double u, double* out) const {
        const Cell<Total>& cell = cells[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(q_cells) +
                                        static_cast<std::size_t>(j - 1 + offset)];
        cell_sum<Count, Total>(cell.c, First, t, u, out);
    }
};

// ---- Evaluation ----------------------------------------------------------

// Every routine of the evaluation is inline, so that a backend's routine
// built for several vector units carries the whole of it.

// The bicubic value at (x, q) in cell (ix, iq) as located; a point outside
// the lattice takes the polynomial of the nearest edge cell, so no point
// reaches beyond the table; inside, this is the plain evaluation.
template <class Table>
[[gnu::always_inline]] inline void interpolate_at(const Table& g, double x, int ix, double q, int iq, double* out) {
    const Axes& a = g.axes;
    ix = inside_cell(ix, a.nx);
    iq = inside_cell(iq, a.nq);
    const double t = (x - a.xx[ix - 1]) / (a.xx[ix] - a.xx[ix - 1]);
    const double u = (q - a.qq[iq - 1]) / (a.qq[iq] - a.qq[iq - 1]);
    g.sum(ix, iq, t, u, out);
}

// The same, locating the point.
template <class Table>
[[gnu::always_inline]] inline void interpolate(const Table& g, double x, double q, double* out) {
    interpolate_at(g, x, g.axes.x_cell(x), q, g.axes.q_cell(q), out);
}

// The cell of q on a sub-axis whose nodes from the second on are those of
// the main axis from offset + 1 on (sub[k] = main[k + offset] for k >= 1), from
// its cell on the main axis: the cell locate() finds on the sub-axis.
[[gnu::always_inline]] inline int sub_cell(int main_cell, int offset, const double* sub, double q) {
    if (main_cell >= offset + 2) return main_cell - offset;
    return q >= sub[0] ? 1 : 0;  // below the sub-axis's second node
}

// Continuation below the first x node from the values a at x1 and b at x2:
// linear in log(value) where both are strictly positive, linear otherwise.
[[gnu::always_inline]] inline double continue_below_x(double a, double b, double x1, double x2, double x) {
    if (a > 0 && b > 0) {
        const double la = std::log(a);  // once: the call is not merged
        return std::exp(la + (std::log(b) - la) * (x - x1) / (x2 - x1));
    }
    return a + (b - a) * (x - x1) / (x2 - x1);
}

// Continuation above the last Q^2 node qn from the values a there and b at
// the node before it, qn1; the same rule.
[[gnu::always_inline]] inline double continue_above_q(double a, double b, double qn, double qn1, double q) {
    if (a > 0 && b > 0) {
        const double la = std::log(a);
        return std::exp(la + (la - std::log(b)) * (q - qn) / (qn - qn1));
    }
    return a + (a - b) * (q - qn) / (qn - qn1);
}

// Above the last Q^2 node at x.
template <class Table>
[[gnu::always_inline]] inline void above_q(const Table& g, double x, double q, double* out) {
    constexpr int N = Table::count;
    const Axes& a = g.axes;
    const double qn = a.qq[a.nq - 1], qn1 = a.qq[a.nq - 2];
    double at_last[N], before_last[N];
    interpolate(g, x, qn, at_last);
    interpolate(g, x, qn1, before_last);
    for (int p = 0; p < N; ++p) out[p] = continue_above_q(at_last[p], before_last[p], qn, qn1, q);
}

// The value at (x, q), in cell (ix, iq) as located, anywhere: the bicubic
// value inside the lattice; below the first x node, above the last Q^2 node,
// or both, the continuation from the two edge nodes; elsewhere (above the
// last x node, below the first Q^2 node) what `outside` gives. NaN
// coordinates give NaN.
template <class Table, class Outside>
[[gnu::always_inline]] inline void evaluate_at(const Table& g, double x, int ix, double q, int iq, double* out,
                                               Outside&& outside) {
    constexpr int N = Table::count;
    if (std::isnan(x) || std::isnan(q)) {
        for (int p = 0; p < N; ++p) out[p] = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const Axes& a = g.axes;
    const bool x_inside = ix >= 1 && ix <= a.nx - 1;
    const bool q_inside = iq >= 1 && iq <= a.nq - 1;
    if (x_inside && q_inside) {
        // also a point just outside whose coordinate rounded onto an edge node
        const double t = (x - a.xx[ix - 1]) / (a.xx[ix] - a.xx[ix - 1]);
        const double u = (q - a.qq[iq - 1]) / (a.qq[iq] - a.qq[iq - 1]);
        g.sum(ix, iq, t, u, out);
        return;
    }
    const double x1 = a.xx[0], x2 = a.xx[1];
    double low[N], high[N];
    if (ix == 0 && q_inside) {
        interpolate(g, x1, q, low);
        interpolate(g, x2, q, high);
        for (int p = 0; p < N; ++p) out[p] = continue_below_x(low[p], high[p], x1, x2, x);
    } else if (x_inside && iq == a.nq) {
        above_q(g, x, q, out);
    } else if (ix == 0 && iq == a.nq) {
        above_q(g, x1, q, low);
        above_q(g, x2, q, high);
        for (int p = 0; p < N; ++p) out[p] = continue_below_x(low[p], high[p], x1, x2, x);
    } else {
        outside(out);
    }
}

// The same, locating the point.
template <class Table, class Outside>
[[gnu::always_inline]] inline void evaluate(const Table& g, double x, double q, double* out, Outside&& outside) {
    evaluate_at(g, x, g.axes.x_cell(x), q, g.axes.q_cell(q), out, outside);
}

// ---- Coefficients --------------------------------------------------------

// The literal coefficient builder: the derivative tables d1 (x), d2 (Q^2) and
// d12 (the x-derivative of d2), nx * nq values each at (i-1) + nx (j-1), then
// every cell of member m, x cell outer, into the literal table. The values
// are f[(i-1) + column (j-1)].
inline void fill_literal(std::size_t member, std::size_t members, const Axes& a, Thresholds th,
                         const double* f, std::size_t column, double* cc, double* d1, double* d2,
                         double* d12) {
    const int nx = a.nx, nq = a.nq;
    auto node = [nx](int i, int j) {
        return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(nx) * static_cast<std::size_t>(j - 1);
    };
    auto value = [&](int i, int j) {
        return f[static_cast<std::size_t>(i - 1) + column * static_cast<std::size_t>(j - 1)];
    };
    for (int j = 1; j <= nq; ++j)
        for (int i = 1; i <= nx; ++i)
            d1[node(i, j)] = derivative(x_stencil(i, nx), a.xx, i, [&](int k) { return value(k, j); });
    for (int i = 1; i <= nx; ++i)
        for (int j = 1; j <= nq; ++j)
            d2[node(i, j)] = derivative(q_stencil(j, nq, th), a.qq, j, [&](int k) { return value(i, k); });
    for (int j = 1; j <= nq; ++j)
        for (int i = 1; i <= nx; ++i)
            d12[node(i, j)] = derivative(x_stencil(i, nx), a.xx, i, [&](int k) { return d2[node(k, j)]; });

    const LiteralTable table{a, cc, members, member};
    for (int i = 1; i < nx; ++i) {
        const double dx = a.xx[i] - a.xx[i - 1];
        for (int j = 1; j < nq; ++j) {
            const double dq = a.qq[j] - a.qq[j - 1];
            double in[16][1], c[16][1];
            for (int k = 0; k < 4; ++k) {
                const int ci = i + corner_di[k], cj = j + corner_dj[k];
                in[k][0] = value(ci, cj);
                in[4 + k][0] = d1[node(ci, cj)] * dx;
                in[8 + k][0] = d2[node(ci, cj)] * dq;
                in[12 + k][0] = d12[node(ci, cj)] * dx * dq;
            }
            weigh_all<1>(in, c);
            for (int r = 0; r < 16; ++r) cc[table.at(i, j, r)] = c[r][0];
        }
    }
}

// Node values of N densities and their derivatives, one row of N per node,
// x node outer: node (i, j) (from 1) at row (i-1) nq + (j-1).
template <int N>
struct NodeRows {
    int nx, nq;
    double* v;    // values
    double* d1;   // x-derivatives
    double* d2;   // Q^2-derivatives
    double* d12;  // x-derivatives of d2

    std::size_t row(int i, int j) const {
        return (static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(nq) + static_cast<std::size_t>(j - 1)) * N;
    }
};

// The cells of N densities at once, from their node rows: the steps of
// fill_literal on each density, so every coefficient is the one fill_literal
// gives. Columns first .. first + N - 1 of cells[(i-1) q_cells + (j-1) + offset]
// receive cell (i, j) (see CellTable).
template <int N, int Total>
void fill_cells(const Axes& a, Thresholds th, const NodeRows<N>& g, Cell<Total>* cells, int first, int q_cells,
                int offset) {
    const int nx = a.nx, nq = a.nq;
    for (int i = 1; i <= nx; ++i)
        for (int j = 1; j <= nq; ++j) {
            const Stencil sx = x_stencil(i, nx), sq = q_stencil(j, nq, th);
            double* d1 = g.d1 + g.row(i, j);
            double* d2 = g.d2 + g.row(i, j);
            for (int p = 0; p < N; ++p) {
                d1[p] = derivative(sx, a.xx, i, [&](int k) { return g.v[g.row(k, j) + p]; });
                d2[p] = derivative(sq, a.qq, j, [&](int k) { return g.v[g.row(i, k) + p]; });
            }
        }
    for (int i = 1; i <= nx; ++i)
        for (int j = 1; j <= nq; ++j) {
            const Stencil sx = x_stencil(i, nx);
            double* d12 = g.d12 + g.row(i, j);
            for (int p = 0; p < N; ++p)
                d12[p] = derivative(sx, a.xx, i, [&](int k) { return g.d2[g.row(k, j) + p]; });
        }
    for (int i = 1; i < nx; ++i) {
        const double dx = a.xx[i] - a.xx[i - 1];
        for (int j = 1; j < nq; ++j) {
            const double dq = a.qq[j] - a.qq[j - 1];
            double in[16][N];
            for (int k = 0; k < 4; ++k) {
                const std::size_t r = g.row(i + corner_di[k], j + corner_dj[k]);
                for (int p = 0; p < N; ++p) {
                    in[k][p] = g.v[r + p];
                    in[4 + k][p] = g.d1[r + p] * dx;
                    in[8 + k][p] = g.d2[r + p] * dq;
                    in[12 + k][p] = g.d12[r + p] * dx * dq;
                }
            }
            double c[16][N];
            weigh<N>(in, c);
            Cell<Total>& cell = cells[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(q_cells) +
                                      static_cast<std::size_t>(j - 1 + offset)];
            for (int r = 0; r < 16; ++r)
                for (int p = 0; p < N; ++p) cell.c[r][first + p] = c[r][p];
        }
    }
}

}  // namespace kelvor::mrst
