// The lattices of the MRST family: a main lattice in x and Q^2 (nodes as
// their logarithms) with charm and bottom sub-lattices whose Q^2 nodes from
// the second on are main nodes, and the densities of a member's cells at a
// point on them. MRST2006 (log10) and MRST / MRST QED (ln) differ only in
// their nodes, their offsets and how a table is evaluated outside the cell
// of a point.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "frame/prefetch.hpp"
#include "mrst/bicubic.hpp"

namespace kelvor::mrst {

// The three lattices, and where the sub-lattices' nodes lie on the main one:
// sub-lattice node k (from 0, k >= 1) is main node k + offset.
struct SubLattices {
    Axes main, charm, bottom;
    int charm_offset, bottom_offset;
};

// A guess of the cell a positive coordinate lies in, from its bits alone:
// one entry per 1/32 of an octave of the coordinate (its exponent and first
// five mantissa bits) between the first node's and the last node's, the
// cell of the entry's middle, kept inside the lattice; every coordinate
// beyond takes the entry at that end. Guessing takes a handful of
// instructions, before the logarithms are known; the cell is the located one
// but near a node, so a guess serves for fetching a cell ahead and for trying
// its cell first (lies_in), nothing more.
struct BitsGuess {
    static constexpr int shift = 47;
    static constexpr std::size_t most = 1024;  // 32 octaves
    std::int64_t first = 0, last = 0;          // bits >> shift of the first node; entries - 1
    std::array<std::uint16_t, most> cell{};    // cells from 1

    // Over nodes v[0..n-1] whose logarithms (by log) are t[0..n-1].
    static BitsGuess make(const double* v, const double* t, int n, double (*log)(double)) {
        BitsGuess g;
        g.first = std::bit_cast<std::int64_t>(v[0]) >> shift;
        g.last = (std::bit_cast<std::int64_t>(v[n - 1]) >> shift) - g.first;
        if (g.last >= static_cast<std::int64_t>(most)) g.last = most - 1;  // beyond: the last entry's cell
        for (std::int64_t k = 0; k <= g.last; ++k) {
            const double middle = std::bit_cast<double>(((g.first + k) << shift) | (std::int64_t{1} << (shift - 1)));
            const int c = inside_cell(locate(t, n, log(middle)), n);
            g.cell[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(c);
        }
        return g;
    }
    [[gnu::always_inline]] int operator()(double v) const {
        const std::int64_t k = (std::bit_cast<std::int64_t>(v) >> shift) - first;
        return cell[static_cast<std::size_t>(k < 0 ? 0 : k > last ? last : k)];
    }
};

// A main-lattice cell (x cell, Q^2 cell; from 1).
struct Cell2 {
    int ix, iq;
};

// The node logarithms of the three lattices and their bin tables.
template <int NX, int NQ, int NQC, int NQB>
struct LatticeAxes {
    std::array<double, NX> xxl;
    std::array<double, NQ> qql;
    std::array<double, NQC> qqlc;
    std::array<double, NQB> qqlb;
    CellIndex x_index, q_index, qc_index, qb_index;
    int charm_offset = 0, bottom_offset = 0;
    BitsGuess x_guess, q_guess;  // of the main lattice, by x and Q^2

    // log of the nodes; the sub-lattices from main node offset + 1 on, their
    // first node replaced by charm_first (bottom_first) where given.
    static LatticeAxes make(const std::array<double, NX>& xx, const std::array<double, NQ>& qq, double (*log)(double),
                            int charm_offset, int bottom_offset, std::optional<double> charm_first = std::nullopt,
                            std::optional<double> bottom_first = std::nullopt) {
        LatticeAxes t{};
        for (std::size_t i = 0; i < NX; ++i) t.xxl[i] = log(xx[i]);
        for (std::size_t j = 0; j < NQ; ++j) t.qql[j] = log(qq[j]);
        for (std::size_t j = 0; j < NQC; ++j) t.qqlc[j] = t.qql[j + static_cast<std::size_t>(charm_offset)];
        for (std::size_t j = 0; j < NQB; ++j) t.qqlb[j] = t.qql[j + static_cast<std::size_t>(bottom_offset)];
        if (charm_first) t.qqlc[0] = *charm_first;
        if (bottom_first) t.qqlb[0] = *bottom_first;
        t.x_index = make_cell_index(t.xxl.data(), NX);
        t.q_index = make_cell_index(t.qql.data(), NQ);
        t.qc_index = make_cell_index(t.qqlc.data(), NQC);
        t.qb_index = make_cell_index(t.qqlb.data(), NQB);
        t.charm_offset = charm_offset;
        t.bottom_offset = bottom_offset;
        t.x_guess = BitsGuess::make(xx.data(), t.xxl.data(), NX, log);
        t.q_guess = BitsGuess::make(qq.data(), t.qql.data(), NQ, log);
        return t;
    }

    // The guessed main cell of a point (x, Q^2), always inside the lattice.
    [[gnu::always_inline]] Cell2 guess(double x, double qsq) const { return {x_guess(x), q_guess(qsq)}; }

    SubLattices lattices() const {
        return {{xxl.data(), NX, qql.data(), NQ, &x_index, &q_index},
                {xxl.data(), NX, qqlc.data(), NQC, &x_index, &qc_index},
                {xxl.data(), NX, qqlb.data(), NQB, &x_index, &qb_index},
                charm_offset,
                bottom_offset};
    }
};

// Where a point (x, q) (the lattices' logarithms) lies: its x cell, and its
// Q^2 cell on the main lattice and on each sub-lattice (cells from 1, as
// located; the sub-lattices' from the main one). x is located once for the
// three lattices, q once on the main one.
struct Located {
    int ix, iq, iqc, iqb;
};

[[gnu::always_inline]] inline Located locate_point(const SubLattices& a, double x, double q) {
    const int ix = a.main.x_cell(x), iq = a.main.q_cell(q);
    return {ix, iq, sub_cell(iq, a.charm_offset, a.charm.qq, q), sub_cell(iq, a.bottom_offset, a.bottom.qq, q)};
}

// The main-lattice cell of a point located inside the main lattice, nullptr
// elsewhere: the memory an evaluation there reads.
template <int Columns>
[[gnu::always_inline]] inline const Cell<Columns>* main_cell(const SubLattices& a, const Cell<Columns>* cells,
                                                             Located c) {
    const Axes& main = a.main;
    if (c.ix < 1 || c.ix >= main.nx || c.iq < 1 || c.iq >= main.nq) return nullptr;
    return &cells[std::size_t(c.ix - 1) * std::size_t(main.nq - 1) + std::size_t(c.iq - 1)];
}

// Main-lattice cell c of member cells `cells`.
template <int Columns>
[[gnu::always_inline]] inline const Cell<Columns>& cell_of(const SubLattices& a, const Cell<Columns>* cells, Cell2 c) {
    return cells[std::size_t(c.ix - 1) * std::size_t(a.main.nq - 1) + std::size_t(c.iq - 1)];
}

// Whether (x, q) lies in main cell c (inside the lattice): then c is the cell
// every locate finds for it (the count of nodes at or below each coordinate,
// the last node taken into the cell below it, which this test leaves out).
[[gnu::always_inline]] inline bool lies_in(const SubLattices& a, Cell2 c, double x, double q) {
    const Axes& m = a.main;
    return m.xx[c.ix - 1] <= x && x < m.xx[c.ix] && m.qq[c.iq - 1] <= q && q < m.qq[c.iq];
}

// Fetches main-lattice cell `guess` of member cells `cells` (a point's
// guessed cell, kept inside the lattice, so also the edge cell a point beyond
// it is continued from): asked for before the exact logarithms are known, its
// lines arrive while they are computed. A wrong guess costs a wasted fetch.
// The cells need not be computed yet: a fetch never faults.
template <int Columns>
[[gnu::always_inline]] inline void prefetch_guessed_cell(const SubLattices& a, const Cell<Columns>* cells,
                                                         Cell2 guess) {
    const Cell<Columns>& cell = cell_of(a, cells, guess);
    // Cells start on a pair of lines (the array on a page, each a whole
    // number of pairs); the first line of each pair is asked for, the
    // processor brings its neighbour along. Asking for every line measured
    // no faster, and slower where the cell is at hand already.
    static_assert(sizeof cell % (2 * frame::cache_line_bytes) == 0);
    frame::prefetch_lines<sizeof cell, 2>(&cell);
}

// The L + 2 densities of a member's cells at (x, q), located at c: the L main
// densities, then charm and bottom, each 0 where it is not active. Inside the
// lattice, one pass over the cell evaluates every density, each with the u of
// its own lattice; elsewhere value(table, ix, iq, out) evaluates each
// lattice's own table in its located cell.
template <int L, class Value>
[[gnu::always_inline]] inline void densities_located(const SubLattices& a, const Cell<L + 2>* cells, Located c,
                                                     double x, double q, bool with_charm, bool with_bottom, double* v,
                                                     Value&& value) {
    constexpr int charm = L, bottom = L + 1, columns = L + 2;
    const Axes& main = a.main;
    const int q_cells = main.nq - 1;
    const int ix = c.ix, iq = c.iq, iqc = c.iqc, iqb = c.iqb;
    if (ix >= 1 && ix < main.nx && iq >= 1 && iq < main.nq && (!with_charm || iqc == iq - a.charm_offset) &&
        (!with_bottom || iqb == iq - a.bottom_offset)) {
        const double t = (x - main.xx[ix - 1]) / (main.xx[ix] - main.xx[ix - 1]);
        double u[columns];
        u[0] = (q - main.qq[iq - 1]) / (main.qq[iq] - main.qq[iq - 1]);
        for (int p = 1; p < L; ++p) u[p] = u[0];
        // a sub-lattice cell above its first is bounded by main nodes, so its
        // u is the main cell's (the same quotient of the same values)
        const Axes &ca = a.charm, &ba = a.bottom;
        u[charm] = !with_charm ? 0.0 : iqc > 1 ? u[0] : (q - ca.qq[0]) / (ca.qq[1] - ca.qq[0]);
        u[bottom] = !with_bottom ? 0.0 : iqb > 1 ? u[0] : (q - ba.qq[0]) / (ba.qq[1] - ba.qq[0]);
        cell_sum<columns, columns>(
            cells[std::size_t(ix - 1) * std::size_t(q_cells) + std::size_t(iq - 1)].c, 0, t, u, v);
    } else {
        value(CellTable<L, columns, 0>{main, cells}, ix, iq, v);
        if (with_charm)
            value(CellTable<1, columns, charm>{a.charm, cells, q_cells, a.charm_offset}, ix, iqc, v + charm);
        if (with_bottom)
            value(CellTable<1, columns, bottom>{a.bottom, cells, q_cells, a.bottom_offset}, ix, iqb, v + bottom);
    }
    if (!with_charm) v[charm] = 0.0;
    if (!with_bottom) v[bottom] = 0.0;
}

}  // namespace kelvor::mrst
