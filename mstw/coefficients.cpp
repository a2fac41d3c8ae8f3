#include "frame/clones.hpp"
#include "mstw/coefficients.hpp"

#include <new>
#include <utility>
#include <vector>

#include "frame/stop.hpp"
#include "mstw/bicubic.hpp"

namespace kelvor::mstw {

namespace {

// The parabola through three points in Newton form: y1 + s12 (x - x1)
// + c (x - x1)(x - x2), with s12, s23 the chord slopes and c = (s23 - s12)/(x3 - x1);
// its derivative is s12 + c (2x - x1 - x2).
struct Parabola {
    double s12, c;
    Parabola(double x1, double x2, double x3, double y1, double y2, double y3)
        : s12((y2 - y1) / (x2 - x1)), c(((y3 - y2) / (x3 - x2) - s12) / (x3 - x1)) {}
};

// The derivative at a node from three nodes (x1, y1), (x2, y2), (x3, y3):
// the parabola's at x1 (polderiv1), x2 (polderiv2) or x3 (polderiv3), or the
// chord slope of the first two.
enum class Rule { chord, at_first, at_middle, at_last };

template <Rule rule>
inline double derivative(double x1, double x2, double x3, double y1, double y2, double y3) {
    if constexpr (rule == Rule::chord) {
        return (y2 - y1) / (x2 - x1);
    } else {
        const Parabola p(x1, x2, x3, y1, y2, y3);
        if constexpr (rule == Rule::at_first) return p.s12 - p.c * (x2 - x1);
        if constexpr (rule == Rule::at_middle) return p.s12 + p.c * (x2 - x1);
        if constexpr (rule == Rule::at_last) return p.s12 + p.c * ((x3 - x1) + (x3 - x2));
    }
}

}  // namespace

}  // namespace kelvor::mstw

extern "C" double polderiv1(double* x1, double* x2, double* x3, double* y1, double* y2,
                            double* y3) {
    using namespace kelvor::mstw;
    return derivative<Rule::at_first>(*x1, *x2, *x3, *y1, *y2, *y3);
}

extern "C" double polderiv2(double* x1, double* x2, double* x3, double* y1, double* y2,
                            double* y3) {
    using namespace kelvor::mstw;
    return derivative<Rule::at_middle>(*x1, *x2, *x3, *y1, *y2, *y3);
}

extern "C" double polderiv3(double* x1, double* x2, double* x3, double* y1, double* y2,
                            double* y3) {
    using namespace kelvor::mstw;
    return derivative<Rule::at_last>(*x1, *x2, *x3, *y1, *y2, *y3);
}

namespace kelvor::mstw {

namespace {

// Which rule takes the derivative at a node, from which three nodes (from 1).
struct Stencil {
    Rule rule;
    int k1, k2, k3;
};

// In log10 x at node n: one-sided parabolas at the ends.
[[gnu::always_inline]] inline Stencil x_stencil(int n) {
    if (n == 1) return {Rule::at_first, 1, 2, 3};
    if (n == nx) return {Rule::at_last, nx - 2, nx - 1, nx};
    return {Rule::at_middle, n - 1, n, n + 1};
}

// In log10 Q^2 at node m; no parabola spans a threshold pair: the lower node of
// a pair is the end of a backward one, the upper node the start of a forward
// one. With the charm pair at nodes 2, 3 only a chord fits below it.
[[gnu::always_inline]] inline Stencil q_stencil(int m, int nqc0, int nqb0) {
    if ((m == 1 || m == 2) && nqc0 == 2) return {Rule::chord, 1, 2, 2};
    if (m == 1 || m == nqc0 + 1 || m == nqb0 + 1) return {Rule::at_first, m, m + 1, m + 2};
    if (m == nq || m == nqc0 || m == nqb0) return {Rule::at_last, m - 2, m - 1, m};
    return {Rule::at_middle, m - 1, m, m + 1};
}

// The derivative by stencil s over node coordinates T (from 1) of values y(k).
template <class Y>
double derivative_at(const Stencil& s, const double* T, Y&& y) {
    const double x1 = T[s.k1 - 1], x2 = T[s.k2 - 1], x3 = T[s.k3 - 1];
    const double y1 = y(s.k1), y2 = y(s.k2), y3 = y(s.k3);
    switch (s.rule) {
        case Rule::chord: return derivative<Rule::chord>(x1, x2, x3, y1, y2, y3);
        case Rule::at_first: return derivative<Rule::at_first>(x1, x2, x3, y1, y2, y3);
        case Rule::at_middle: return derivative<Rule::at_middle>(x1, x2, x3, y1, y2, y3);
        case Rule::at_last: break;
    }
    return derivative<Rule::at_last>(x1, x2, x3, y1, y2, y3);
}

// A table over the lattice, node (n, m) from 0.
struct NodeTable {
    std::vector<double> v;
    NodeTable() {
        try {
            v.resize(std::size_t{nx} * nq);
        } catch (const std::bad_alloc&) {
            frame::allocation_failed();
        }
    }
    double& operator()(int n, int m) { return v[std::size_t(m) * nx + n]; }
};

}  // namespace

void fill_coefficients(int ip, const double* ff, const double* xxl, const double* qql,
                       int nqc0, int nqb0, Cell* cells) {
    const double* X = xxl;
    const double* L = qql;
    auto y = [&](int n, int m) { return ff[(std::size_t(m - 1) * nx + (n - 1)) * np + ip]; };

    NodeTable y1, y2, y12x, y12q;
    for (int m = 1; m <= nq; ++m)
        for (int n = 1; n <= nx; ++n)
            y1(n - 1, m - 1) = derivative_at(x_stencil(n), X, [&](int k) { return y(k, m); });
    for (int n = 1; n <= nx; ++n)
        for (int m = 1; m <= nq; ++m)
            y2(n - 1, m - 1) =
                derivative_at(q_stencil(m, nqc0, nqb0), L, [&](int k) { return y(n, k); });
    for (int m = 1; m <= nq; ++m)
        for (int n = 1; n <= nx; ++n)
            y12x(n - 1, m - 1) =
                derivative_at(x_stencil(n), X, [&](int k) { return y2(k - 1, m - 1); });
    for (int n = 1; n <= nx; ++n)
        for (int m = 1; m <= nq; ++m)
            y12q(n - 1, m - 1) = derivative_at(q_stencil(m, nqc0, nqb0), L,
                                               [&](int k) { return y1(n - 1, k - 1); });

    // corners (n, m), (n+1, m), (n+1, m+1), (n, m+1)
    constexpr int dn[4] = {0, 1, 1, 0};
    constexpr int dm[4] = {0, 0, 1, 1};
    for (int n = 1; n < nx; ++n) {
        const double d1 = X[n] - X[n - 1];
        for (int m = 1; m < nq; ++m) {
            const double d2 = L[m] - L[m - 1];
            double in[16];
            for (int k = 0; k < 4; ++k) {
                int cn = n + dn[k], cm = m + dm[k];
                double y12 = (y12x(cn - 1, cm - 1) + y12q(cn - 1, cm - 1)) / 2;
                in[k] = y(cn, cm);
                in[4 + k] = y1(cn - 1, cm - 1) * d1;
                in[8 + k] = y2(cn - 1, cm - 1) * d2;
                in[12 + k] = y12 * d1 * d2;
            }
            // c(k) = the sum over l of iwt[k][l] in[l], from 0 in column order; the
            // zero weights are skipped (see frame/bicubic.hpp)
            Cell& cell = cells[std::size_t(n - 1) * q_cells + (m - 1)];
            for (int k = 0; k < 16; ++k) {
                const WeightRow& row = iwt_rows[k];
                double c = 0.0;
                for (int e = 0; e < row.count; ++e) c += row.weight[e] * in[row.column[e]];
                cell.c[k][ip] = c;
            }
        }
    }
}

// All combinations at once: the same steps as fill_coefficients, each over a
// row of np values per node, so that every row operation is one loop over the
// combinations (vectorised, with the same operations in the same order on each
// element, hence the same results).
namespace {

// The derivatives of a row of combinations, by stencil s over T, from the rows
// of values at the stencil's nodes.
template <Rule rule>
inline void row_derivative(const double* T, const Stencil& s, const double* __restrict r1,
                           const double* __restrict r2, const double* __restrict r3,
                           double* __restrict out) {
    const double x1 = T[s.k1 - 1], x2 = T[s.k2 - 1], x3 = T[s.k3 - 1];
    for (int ip = 0; ip < np; ++ip) out[ip] = derivative<rule>(x1, x2, x3, r1[ip], r2[ip], r3[ip]);
}

template <class Row>
inline void row_derivative(const double* T, const Stencil& s, Row&& row, double* out) {
    const double *r1 = row(s.k1), *r2 = row(s.k2), *r3 = row(s.k3);
    // Every path writes out: the last rule takes any value the first three are
    // not (a Rule holds only the four, but the compiler cannot know that).
    switch (s.rule) {
        case Rule::chord: return row_derivative<Rule::chord>(T, s, r1, r2, r3, out);
        case Rule::at_first: return row_derivative<Rule::at_first>(T, s, r1, r2, r3, out);
        case Rule::at_middle: return row_derivative<Rule::at_middle>(T, s, r1, r2, r3, out);
        case Rule::at_last:
        default: return row_derivative<Rule::at_last>(T, s, r1, r2, r3, out);
    }
}

// Built for AVX2 as well as the baseline and chosen when the library loads:
// only the width of the vector operations differs, not their results (no fused
// multiply-adds either way).
KELVOR_CLONES("avx2", "default")
void fill_rows(MemberGrid& grid, const double* xxl, const double* qql, int nqc0, int nqb0,
               Cell* cells) {
    const double* X = xxl;
    const double* L = qql;
    auto row = [](std::vector<double>& t, int n, int m) { return &t[MemberGrid::index(n, m)]; };
    auto& y = grid.y;
    auto& y1 = grid.y1;
    auto& y2 = grid.y2;
    auto& y12 = grid.y12;

    Stencil qs[nq + 1];
    for (int m = 1; m <= nq; ++m) qs[m] = q_stencil(m, nqc0, nqb0);
    for (int n = 1; n <= nx; ++n)
        for (int m = 1; m <= nq; ++m) {
            row_derivative(X, x_stencil(n), [&](int k) { return row(y, k, m); }, row(y1, n, m));
            row_derivative(L, qs[m], [&](int k) { return row(y, n, k); }, row(y2, n, m));
        }
    // the cross derivative: the mean of the x derivative of y2 and the Q^2
    // derivative of y1
    for (int n = 1; n <= nx; ++n)
        for (int m = 1; m <= nq; ++m) {
            double from_y2[np], from_y1[np];
            row_derivative(X, x_stencil(n), [&](int k) { return row(y2, k, m); }, from_y2);
            row_derivative(L, qs[m], [&](int k) { return row(y1, n, k); }, from_y1);
            double* out = row(y12, n, m);
            for (int ip = 0; ip < np; ++ip) out[ip] = (from_y2[ip] + from_y1[ip]) / 2;
        }

    // corners (n, m), (n+1, m), (n+1, m+1), (n, m+1); in[l][ip] is input l of
    // combination ip
    constexpr int dn[4] = {0, 1, 1, 0};
    constexpr int dm[4] = {0, 0, 1, 1};
    for (int n = 1; n < nx; ++n) {
        const double d1 = X[n] - X[n - 1];
        for (int m = 1; m < nq; ++m) {
            const double d2 = L[m] - L[m - 1];
            double in[16][np];
            for (int k = 0; k < 4; ++k) {
                const int cn = n + dn[k], cm = m + dm[k];
                const double *v = row(y, cn, cm), *v1 = row(y1, cn, cm), *v2 = row(y2, cn, cm),
                             *v12 = row(y12, cn, cm);
                for (int ip = 0; ip < np; ++ip) {
                    in[k][ip] = v[ip];
                    in[4 + k][ip] = v1[ip] * d1;
                    in[8 + k][ip] = v2[ip] * d2;
                    in[12 + k][ip] = v12[ip] * d1 * d2;
                }
            }
            Cell& cell = cells[std::size_t(n - 1) * q_cells + (m - 1)];
            // the zero-weight terms left out where every input is finite
            frame::bicubic::weigh<np>(in, cell.c);
        }
    }
}

}  // namespace

MemberGrid::MemberGrid() {
    const std::size_t size = std::size_t{nx} * nq * np;
    try {
        y.resize(size);
        y1.resize(size);
        y2.resize(size);
        y12.resize(size);
    } catch (const std::bad_alloc&) {
        frame::allocation_failed();
    }
}

void fill_member_coefficients(MemberGrid& grid, const double* xxl, const double* qql, int nqc0,
                              int nqb0, Cell* cells) {
    fill_rows(grid, xxl, qql, nqc0, nqb0, cells);
}

}  // namespace kelvor::mstw

extern "C" void initialisemstwpdf(int32_t* ip, int32_t* /*np*/, int32_t* member,
                                  int32_t* /*nmem*/, int32_t* /*nx*/, int32_t* /*nq*/,
                                  int32_t* nqc0, int32_t* nqb0, double* xxl, double* qql,
                                  double* ff, double* cc) {
    using namespace kelvor::mstw;
    Cell* cells = reinterpret_cast<Cell*>(cc) + std::size_t(*member) * cells_per_member;
    fill_coefficients(*ip - 1, ff, xxl, qql, *nqc0, *nqb0, cells);
}
