// Evaluating all twelve combinations of a member at (log10 x, log10 Q^2): the
// bicubic value inside the lattice, the extrapolation rules outside it. The
// path of a point inside is inline, so the vector-unit clones of the evolve
// routines (evolve.cpp) carry it whole; the rules outside are one routine.
#pragma once

#include <cstddef>

#include "frame/rough_log.hpp"
#include "mstw/bicubic.hpp"
#include "mstw/locate.hpp"
#include "mstw/storage.hpp"

namespace kelvor::mstw {

struct MemberView {
    const double* xxl;
    const CellIndex* x_index;  // nullptr: locate by bisection
    const double* qql;
    const CellIndex* q_index;  // nullptr: locate by bisection
    const Cell* cells;
};

// inline: every evolve call makes one. `cells`: the member's cells, or
// nullptr for a view of its nodes only.
inline MemberView member_view(const MstwSet& set, int member, const Cell* cells) {
    const MemberLattice& lattice = set.lattices[static_cast<std::size_t>(member)];
    return {set.x_nodes, set.x_nodes_index, lattice.qql.data(), &lattice.q_index, cells};
}

// The cell of a point, counted from 1: 0 below, nx or nq above.
struct Position {
    int n, m;
};

[[gnu::always_inline]] inline int locate_in(const double* t, int n, const CellIndex* index, double v) {
    return index ? locate(t, n, *index, v) : locate_by_bisection(t, n, v);
}

[[gnu::always_inline]] inline Position position(const MemberView& v, double lx, double lq) {
    return {locate_in(v.xxl, nx, v.x_index, lx), locate_in(v.qql, nq, v.q_index, lq)};
}

[[gnu::always_inline]] inline bool inside(Position p) {
    return p.n >= 1 && p.n <= x_cells && p.m >= 1 && p.m <= q_cells;
}

// The cell of an inside position.
[[gnu::always_inline]] inline const Cell& cell_at(const MemberView& v, Position p) {
    return v.cells[std::size_t(p.n - 1) * q_cells + std::size_t(p.m - 1)];
}

// The bicubic value of the twelve combinations in `cell`, that of the inside
// position p.
[[gnu::always_inline]] inline void bicubic_in(const Cell& cell, const MemberView& v, Position p, double lx, double lq,
                                              double* out) {
    const double t = (lx - v.xxl[p.n - 1]) / (v.xxl[p.n] - v.xxl[p.n - 1]);
    const double u = (lq - v.qql[p.m - 1]) / (v.qql[p.m] - v.qql[p.m - 1]);
    cell_sum<np>(cell, 0, t, u, out);
}

// The same in the cell of an inside position.
[[gnu::always_inline]] inline void bicubic(const MemberView& v, Position p, double lx, double lq, double* out) {
    bicubic_in(cell_at(v, p), v, p, lx, lq, out);
}

// A guess of the cell of v (counted from 1, always one of 1..n-1): the start
// of the bin table's walk and one step, right wherever a bin holds at most
// one node or a threshold pair (whose inner cell no evaluated value lies in).
// For a v known roughly early in a call, to fetch the cell's lines while the
// exact v is computed and to try its cell first. Any v, NaN included.
[[gnu::always_inline]] inline int guessed_cell(const double* t, int n, const CellIndex& index, double v) {
    double b = (v - index.first) * index.scale;
    b = b > 0.0 ? b : 0.0;  // and NaN
    b = b < CellIndex::bins - 1 ? b : CellIndex::bins - 1;
    int k = index.start[static_cast<std::size_t>(b)];
    k += v >= t[k];
    return k < n - 1 ? k : n - 1;
}

// The guessed cell of a point (x, qsq) of a view with both cell indexes,
// from rough logarithms: always an inside position. A qsq not yet moved out
// of a threshold pair serves as well (a guess in the pair's inner cell is
// merely wrong).
[[gnu::always_inline]] inline Position guessed_position(const MemberView& v, double x, double qsq) {
    constexpr double log10_e = 0.4342944819032518;
    return {guessed_cell(v.xxl, nx, *v.x_index, frame::rough_log(x) * log10_e),
            guessed_cell(v.qql, nq, *v.q_index, frame::rough_log(qsq) * log10_e)};
}

// Whether (lx, lq) lies in the cell of inside position p: then p is the
// position every locate finds for it (the count of nodes at or below each
// coordinate), and its value is that cell's bicubic value.
[[gnu::always_inline]] inline bool lies_in(const MemberView& v, Position p, double lx, double lq) {
    return v.xxl[p.n - 1] <= lx && lx < v.xxl[p.n] && v.qql[p.m - 1] <= lq && lq < v.qql[p.m];
}

// Every cache line of a cell (cells start on a line, storage.hpp).
[[gnu::always_inline]] inline void prefetch_cell(const Cell& cell) { frame::prefetch_lines<sizeof(Cell)>(&cell); }

// A point of position p that is not inside: below the first x node, above
// the last Q^2 node, or both, the continuation from the two edge nodes. A
// point in no case (above x = 1, below the first Q^2 node) stops with "Error
// in ExtrapolateMSTWPDF".
void evaluate_outside(const MemberView& v, Position p, double lx, double lq, double* out);

// out[ip - 1] for ip = 1..12 at a located point. Inside the lattice (cells
// 1..63 in x, 1..47 in Q^2 as located, also a point just outside whose
// logarithm rounded onto an edge node) the bicubic value; elsewhere
// evaluate_outside.
[[gnu::always_inline]] inline void evaluate_at(const MemberView& v, Position p, double lx, double lq, double* out) {
    if (inside(p))
        bicubic(v, p, lx, lq, out);
    else
        evaluate_outside(v, p, lx, lq, out);
}

// The same, locating the point.
[[gnu::always_inline]] inline void evaluate_all(const MemberView& v, double lx, double lq, double* out) {
    evaluate_at(v, position(v, lx, lq), lx, lq, out);
}

}  // namespace kelvor::mstw
