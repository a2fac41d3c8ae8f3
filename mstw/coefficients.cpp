#include "mstw/coefficients.hpp"

#include <new>
#include <vector>

#include "frame/stop.hpp"
#include "mstw/bicubic.hpp"

// The parabola through three points in Newton form: y1 + s12 (x - x1)
// + c (x - x1)(x - x2), with s12, s23 the chord slopes and c = (s23 - s12)/(x3 - x1);
// its derivative is s12 + c (2x - x1 - x2).
namespace {
struct Parabola {
    double s12, c;
    Parabola(double x1, double x2, double x3, double y1, double y2, double y3)
        : s12((y2 - y1) / (x2 - x1)), c(((y3 - y2) / (x3 - x2) - s12) / (x3 - x1)) {}
};
}  // namespace

extern "C" double polderiv1(double* x1, double* x2, double* x3, double* y1, double* y2,
                            double* y3) {
    Parabola p(*x1, *x2, *x3, *y1, *y2, *y3);
    return p.s12 - p.c * (*x2 - *x1);
}

extern "C" double polderiv2(double* x1, double* x2, double* x3, double* y1, double* y2,
                            double* y3) {
    Parabola p(*x1, *x2, *x3, *y1, *y2, *y3);
    return p.s12 + p.c * (*x2 - *x1);
}

extern "C" double polderiv3(double* x1, double* x2, double* x3, double* y1, double* y2,
                            double* y3) {
    Parabola p(*x1, *x2, *x3, *y1, *y2, *y3);
    return p.s12 + p.c * ((*x3 - *x1) + (*x3 - *x2));
}

namespace kelvor::mstw {

namespace {

using Deriv = double (*)(double*, double*, double*, double*, double*, double*);

double three_point(Deriv d, double x1, double x2, double x3, double y1, double y2,
                   double y3) {
    return d(&x1, &x2, &x3, &y1, &y2, &y3);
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

// Derivative in log10 x at node n (from 1): one-sided parabolas at the ends.
template <class Y>
double x_derivative(const double* X, Y&& y, int n) {
    auto x = [&](int k) { return X[k - 1]; };
    if (n == 1) return three_point(polderiv1, x(1), x(2), x(3), y(1), y(2), y(3));
    if (n == nx)
        return three_point(polderiv3, x(nx - 2), x(nx - 1), x(nx), y(nx - 2), y(nx - 1), y(nx));
    return three_point(polderiv2, x(n - 1), x(n), x(n + 1), y(n - 1), y(n), y(n + 1));
}

// Derivative in log10 Q^2 at node m (from 1); no parabola spans a threshold pair:
// the lower node of a pair is the end of a backward one, the upper node the start
// of a forward one. With the charm pair at nodes 2, 3 only a chord fits below it.
template <class Y>
double q_derivative(const double* L, Y&& y, int m, int nqc0, int nqb0) {
    auto l = [&](int k) { return L[k - 1]; };
    if ((m == 1 || m == 2) && nqc0 == 2) return (y(2) - y(1)) / (l(2) - l(1));
    if (m == 1 || m == nqc0 + 1 || m == nqb0 + 1)
        return three_point(polderiv1, l(m), l(m + 1), l(m + 2), y(m), y(m + 1), y(m + 2));
    if (m == nq || m == nqc0 || m == nqb0)
        return three_point(polderiv3, l(m - 2), l(m - 1), l(m), y(m - 2), y(m - 1), y(m));
    return three_point(polderiv2, l(m - 1), l(m), l(m + 1), y(m - 1), y(m), y(m + 1));
}

}  // namespace

void fill_coefficients(int ip, const double* ff, const double* xxl, const double* qql,
                       int nqc0, int nqb0, Cell* cells) {
    const double* X = xxl;
    const double* L = qql;
    auto y = [&](int n, int m) { return ff[(std::size_t(m - 1) * nx + (n - 1)) * np + ip]; };

    NodeTable y1, y2, y12x, y12q;
    for (int m = 1; m <= nq; ++m)
        for (int n = 1; n <= nx; ++n)
            y1(n - 1, m - 1) = x_derivative(X, [&](int k) { return y(k, m); }, n);
    for (int n = 1; n <= nx; ++n)
        for (int m = 1; m <= nq; ++m)
            y2(n - 1, m - 1) = q_derivative(L, [&](int k) { return y(n, k); }, m, nqc0, nqb0);
    for (int m = 1; m <= nq; ++m)
        for (int n = 1; n <= nx; ++n)
            y12x(n - 1, m - 1) = x_derivative(X, [&](int k) { return y2(k - 1, m - 1); }, n);
    for (int n = 1; n <= nx; ++n)
        for (int m = 1; m <= nq; ++m)
            y12q(n - 1, m - 1) =
                q_derivative(L, [&](int k) { return y1(n - 1, k - 1); }, m, nqc0, nqb0);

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

}  // namespace kelvor::mstw

extern "C" void initialisemstwpdf(int32_t* ip, int32_t* /*np*/, int32_t* member,
                                  int32_t* /*nmem*/, int32_t* /*nx*/, int32_t* /*nq*/,
                                  int32_t* nqc0, int32_t* nqb0, double* xxl, double* qql,
                                  double* ff, double* cc) {
    using namespace kelvor::mstw;
    Cell* cells = reinterpret_cast<Cell*>(cc) + std::size_t(*member) * cells_per_member;
    fill_coefficients(*ip - 1, ff, xxl, qql, *nqc0, *nqb0, cells);
}
