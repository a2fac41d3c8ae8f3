// Bicubic cells, as the MSTW and MRST families build them: the 16 x 16 weight
// matrix that turns the corner values and derivatives of a cell into its
// coefficients, found by inverting the bicubic system exactly, its product
// with the inputs of one cell for N densities at once, and the value of a cell
// at (t, u) for N densities side by side.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace kelvor::frame::bicubic {

// iwt[r][s]: weight of input s for coefficient r = 4(k-1) + (l-1) (from 0) of
// t^(k-1) u^(l-1). The 16 inputs are four blocks (p, dp/dt, dp/du, d2p/dtdu),
// each over the corners (0,0), (1,0), (1,1), (0,1).
using WeightMatrix = std::array<std::array<int, 16>, 16>;

namespace detail {

// Exact rational arithmetic for the inversion below.
struct Ratio {
    long long num = 0, den = 1;
};
constexpr long long gcd(long long a, long long b) {
    if (a < 0) a = -a;
    while (b != 0) {
        const long long r = a % b;
        a = b;
        b = r;
    }
    return a == 0 ? 1 : a;
}
constexpr Ratio ratio(long long num, long long den) {
    if (den < 0) num = -num, den = -den;
    const long long g = gcd(num, den);
    return {num / g, den / g};
}
constexpr Ratio operator-(Ratio a, Ratio b) { return ratio(a.num * b.den - b.num * a.den, a.den * b.den); }
constexpr Ratio operator*(Ratio a, Ratio b) { return ratio(a.num * b.num, a.den * b.den); }
constexpr Ratio operator/(Ratio a, Ratio b) { return ratio(a.num * b.den, a.den * b.num); }

// d^order/dt^order of t^power at t = at (0 or 1), order 0 or 1.
constexpr int monomial(int power, int order, int at) {
    if (order == 0) return power == 0 ? 1 : at;
    if (power == 0) return 0;
    return power == 1 ? 1 : power * at;
}

// The system maps the coefficients of p(t, u) = sum c(k, l) t^(k-1) u^(l-1)
// on the unit square to the 16 corner quantities; the weight matrix is its
// inverse, found by Gauss-Jordan elimination in exact fractions.
constexpr WeightMatrix invert_bicubic_system() {
    constexpr int corner_t[4] = {0, 1, 1, 0};
    constexpr int corner_u[4] = {0, 0, 1, 1};
    constexpr int order_t[4] = {0, 1, 0, 1};  // per block
    constexpr int order_u[4] = {0, 0, 1, 1};
    Ratio a[16][32]{};
    for (int s = 0; s < 16; ++s) {
        const int block = s / 4, corner = s % 4;
        for (int r = 0; r < 16; ++r)
            a[s][r] = ratio(monomial(r / 4, order_t[block], corner_t[corner]) *
                                monomial(r % 4, order_u[block], corner_u[corner]),
                            1);
        a[s][16 + s] = ratio(1, 1);
    }
    for (int col = 0; col < 16; ++col) {
        int pivot = col;
        while (pivot < 16 && a[pivot][col].num == 0) ++pivot;
        if (pivot == 16) throw "the bicubic system is singular";
        for (int k = 0; k < 32; ++k) std::swap(a[col][k], a[pivot][k]);
        const Ratio p = a[col][col];
        for (int k = 0; k < 32; ++k) a[col][k] = a[col][k] / p;
        for (int row = 0; row < 16; ++row) {
            if (row == col || a[row][col].num == 0) continue;
            const Ratio f = a[row][col];
            for (int k = 0; k < 32; ++k) a[row][k] = a[row][k] - f * a[col][k];
        }
    }
    WeightMatrix w{};
    for (int r = 0; r < 16; ++r)
        for (int s = 0; s < 16; ++s) {
            if (a[r][16 + s].den != 1) throw "the bicubic weights are not integers";
            w[r][s] = static_cast<int>(a[r][16 + s].num);
        }
    return w;
}

}  // namespace detail

constexpr WeightMatrix iwt = detail::invert_bicubic_system();

// The non-zero weights of each row, in column order.
struct WeightRow {
    int count = 0;
    std::array<std::uint8_t, 16> column{};
    std::array<double, 16> weight{};
};
constexpr std::array<WeightRow, 16> iwt_rows = [] {
    std::array<WeightRow, 16> rows{};
    for (int r = 0; r < 16; ++r)
        for (int s = 0; s < 16; ++s)
            if (iwt[r][s] != 0) {
                rows[r].column[rows[r].count] = static_cast<std::uint8_t>(s);
                rows[r].weight[rows[r].count] = iwt[r][s];
                ++rows[r].count;
            }
    return rows;
}();

// c[r][p] = sum over s of iwt[r][s] in[s][p], each weight converted to double,
// summed from 0 in order of s: the full product of the algorithm.
template <int N>
inline void weigh_all(const double (&in)[16][N], double (&c)[16][N]) {
    for (int r = 0; r < 16; ++r)
        for (int p = 0; p < N; ++p) {
            double sum = 0.0;
            for (int s = 0; s < 16; ++s) sum += static_cast<double>(iwt[r][s]) * in[s][p];
            c[r][p] = sum;
        }
}

namespace detail {

// The terms of row r with a non-zero weight only, unrolled so the weights are
// constants. For finite inputs this is the full sum: a sum from +0 never holds
// -0 (+0 + -0 is +0), so a zero term, +-0, leaves it unchanged.
template <int N, int r, int... e>
[[gnu::always_inline]] inline void weigh_row(const double (&in)[16][N], double (&c)[16][N],
                                             std::integer_sequence<int, e...>) {
    constexpr WeightRow row = iwt_rows[r];
    for (int p = 0; p < N; ++p) {
        double sum = 0.0;
        ((sum += row.weight[e] * in[row.column[e]][p]), ...);
        c[r][p] = sum;
    }
}

template <int N, int... r>
[[gnu::always_inline]] inline void weigh_rows(const double (&in)[16][N], double (&c)[16][N],
                                              std::integer_sequence<int, r...>) {
    (weigh_row<N, r>(in, c, std::make_integer_sequence<int, iwt_rows[r].count>{}), ...);
}

}  // namespace detail

// The same product as weigh_all for any inputs: the zero-weight terms are left
// out where every input is finite, and kept where one is not (0 * inf is NaN).
template <int N>
[[gnu::always_inline]] inline void weigh(const double (&in)[16][N], double (&c)[16][N]) {
    bool finite = true;
    for (int s = 0; s < 16; ++s)
        for (int p = 0; p < N; ++p) finite &= std::isfinite(in[s][p]);
    if (finite)
        detail::weigh_rows<N>(in, c, std::make_integer_sequence<int, 16>{});
    else
        weigh_all<N>(in, c);
}

// The bicubic value of a cell at (t, u): from 0, for k = 4 down to 1,
// sum = t sum + ((c(k,4) u + c(k,3)) u + c(k,2)) u + c(k,1).
namespace detail {

// Four densities at once, each with its own u: the same operations on each
// element as the scalar form (GCC's vector operations round each element as
// the scalar operation does; no fused multiply-adds).
using Four = double __attribute__((vector_size(32)));

template <int Total>
[[gnu::always_inline]] inline void sum_four(const double (&c)[16][Total], int p, double t, const double* u,
                                            double* __restrict out) {
    const Four zero = {0.0, 0.0, 0.0, 0.0};
    const Four tt = zero + t;
    Four uu;
    __builtin_memcpy(&uu, u, sizeof uu);
    Four sum = zero;
#pragma GCC unroll 4
    for (int k = 3; k >= 0; --k) {
        Four c0, c1, c2, c3;
        __builtin_memcpy(&c0, &c[4 * k][p], sizeof c0);
        __builtin_memcpy(&c1, &c[4 * k + 1][p], sizeof c1);
        __builtin_memcpy(&c2, &c[4 * k + 2][p], sizeof c2);
        __builtin_memcpy(&c3, &c[4 * k + 3][p], sizeof c3);
        sum = tt * sum + ((c3 * uu + c2) * uu + c1) * uu + c0;
    }
    __builtin_memcpy(out, &sum, sizeof sum);
}

}  // namespace detail

// Columns first .. first + Count - 1 of a cell at (t, u[p]), u[p] for column
// first + p, into out[0 .. Count - 1].
template <int Count, int Total>
[[gnu::always_inline]] inline void cell_sum(const double (&c)[16][Total], int first, double t, const double* u,
                                            double* __restrict out) {
    if constexpr (Count >= 4) {
        // in runs of four, the last run ending on the last column (runs may
        // overlap: a column computed twice comes out the same both times)
        for (int p = 0; p + 4 < Count; p += 4) detail::sum_four<Total>(c, first + p, t, u + p, out + p);
        detail::sum_four<Total>(c, first + Count - 4, t, u + Count - 4, out + Count - 4);
    } else {
        for (int p = 0; p < Count; ++p) {
            const int q = first + p;
            double sum = 0.0;
#pragma GCC unroll 4
            for (int k = 3; k >= 0; --k)
                sum = t * sum + ((c[4 * k + 3][q] * u[p] + c[4 * k + 2][q]) * u[p] + c[4 * k + 1][q]) * u[p] + c[4 * k][q];
            out[p] = sum;
        }
    }
}

// The same with one u for every column.
template <int Count, int Total>
[[gnu::always_inline]] inline void cell_sum(const double (&c)[16][Total], int first, double t, double u,
                                            double* __restrict out) {
    double us[Count];
    for (double& each : us) each = u;
    cell_sum<Count, Total>(c, first, t, us, out);
}

}  // namespace kelvor::frame::bicubic
