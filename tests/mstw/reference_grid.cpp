/*
 * Builds the bicubic coefficients of one member from a set file's text and evaluates densities
 * from them. The constructor does all the table work: it reads the node values, places the Q^2
 * nodes for the two masses, takes logarithms, differences along both axes and turns the corners of
 * each cell into 16 coefficients. Nothing changes after that, so the const methods may run in any
 * order. evolve chooses for each combination between interpolation, extrapolation and a
 * continuation below Q^2 = 1, and extrapolate itself works from interpolated values on the edge
 * nodes. coefficient_mismatches sets the finished table against the one the library holds in a
 * slot.
 */
#include "tests/mstw/reference_grid.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "mstw/bicubic.hpp"
#include "kelvor/mstw.h"
#include "mstw/q2_nodes.hpp"
#include "mstw/storage.hpp"

#include <gtest/gtest.h>

namespace kelvor::testing {

const double grid_x_nodes[64] = {
    1e-6,  2e-6,  4e-6,  6e-6,  8e-6,  1e-5,  2e-5,  4e-5,  6e-5,  8e-5,  1e-4,  2e-4,  4e-4,
    6e-4,  8e-4,  1e-3,  2e-3,  4e-3,  6e-3,  8e-3,  0.01,  0.014, 0.02,  0.03,  0.04,  0.06,
    0.08,  0.1,   0.125, 0.15,  0.175, 0.2,   0.225, 0.25,  0.275, 0.3,   0.325, 0.35,  0.375,
    0.4,   0.425, 0.45,  0.475, 0.5,   0.525, 0.55,  0.575, 0.6,   0.625, 0.65,  0.675, 0.7,
    0.725, 0.75,  0.775, 0.8,   0.825, 0.85,  0.875, 0.9,   0.925, 0.95,  0.975, 1.0};

namespace {

double d1(double (*d)(double*, double*, double*, double*, double*, double*), double x1,
          double x2, double x3, double y1, double y2, double y3) {
    // The derivative rules take their arguments by address; the by-value parameters provide those
    // addresses, so callers can pass expressions such as X(n - 1).
    return d(&x1, &x2, &x3, &y1, &y2, &y3);
}

}  // namespace

// Both tables start at zero, and part of ff_ stays so: the file has lines for 63 of the 64 x
// nodes, so every value at x = 1 is zero, as is any combination the recipe leaves out.
ReferenceGrid::ReferenceGrid(const std::string& path, int member, const MstwSetRecipe& recipe)
    : recipe_(recipe), ff_(12 * 64 * 48, 0.0), cc_(std::size_t(12) * 63 * 47 * 16, 0.0) {
    // the grid lines of the member, as text
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line) && line != "section") {}
    std::getline(in, line);  // nmem ndef
    // A member takes 11 lines of its own and then 63 * 48 grid lines. Member 1 therefore skips
    // 3035 + 11 = 3046 lines. Running off the end here goes unnoticed until the first grid line is
    // read, which throws.
    for (int skip = 0; skip < member * (11 + 63 * 48) + 11; ++skip) std::getline(in, line);

    // taken maps a text column to its combination. Columns are packed, so without the order 2 pair
    // the photon is the tenth column but still goes to combination 12.
    int taken[12], count = 0;
    const bool wide = recipe.order == 2, photon = recipe.extra_flavours == 1;
    for (int ip = 1; ip <= 9; ++ip) taken[count++] = ip;
    if (wide) taken[count++] = 10, taken[count++] = 11;
    if (photon) taken[count++] = 12;
    for (int n = 1; n <= 63; ++n)
        for (int m = 1; m <= 48; ++m) {
            if (!std::getline(in, line)) throw std::runtime_error("short grid in " + path);
            // Columns are cut by position, 12 characters each, so neighbouring numbers need no
            // blank between them.
            for (int k = 0; k < count; ++k)
                ff_[index(taken[k], n, m)] = std::strtod(line.substr(12 * k, 12).c_str(), nullptr);
        }

    mstw::Q2Nodes nodes;
    // The masses decide where the Q^2 nodes lie, so this must come before any logarithm or
    // difference in Q^2.
    if (mstw::place_threshold_nodes(recipe.mcharm, recipe.mbottom, nodes) != mstw::NodeFault::none)
        throw std::runtime_error("masses outside their windows");
    nqc0_ = nodes.nqc0;
    nqb0_ = nodes.nqb0;
    for (int n = 1; n <= 64; ++n) xxl_[n - 1] = std::log10(grid_x_nodes[n - 1]);
    for (int m = 1; m <= 48; ++m) qq_[m - 1] = nodes.qq[m - 1], qql_[m - 1] = std::log10(qq_[m - 1]);

    const int nx = 64, nq = 48;
    auto X = [&](int n) { return xxl_[n - 1]; };
    auto L = [&](int m) { return qql_[m - 1]; };
    std::vector<double> y1(64 * 48), y2(64 * 48), y12a(64 * 48), y12b(64 * 48);
    auto at = [](std::vector<double>& t, int n, int m) -> double& { return t[(m - 1) * 64 + n - 1]; };
    // the derivative rules, for a table g over the nodes
    auto dx = [&](auto g, int n, int m) {
        // The three rules give the slope at the first, middle and last of three points, so the end
        // nodes use one-sided differences.
        if (n == 1) return d1(polderiv1, X(1), X(2), X(3), g(1, m), g(2, m), g(3, m));
        if (n == nx)
            return d1(polderiv3, X(nx - 2), X(nx - 1), X(nx), g(nx - 2, m), g(nx - 1, m), g(nx, m));
        return d1(polderiv2, X(n - 1), X(n), X(n + 1), g(n - 1, m), g(n, m), g(n + 1, m));
    };
    auto dq = [&](auto g, int n, int m) {
        // With only two nodes up to the first threshold no three-point rule fits, and the general
        // branch for m = 2 would read L(0). This case has to be tested first.
        if ((m == 1 || m == 2) && nqc0_ == 2) return (g(n, 2) - g(n, 1)) / (L(2) - L(1));
        // Differences never reach across a threshold. With nqc0_ = 4, node 4 uses nodes 2, 3, 4
        // and node 5 uses nodes 5, 6, 7.
        if (m == 1 || m == nqc0_ + 1 || m == nqb0_ + 1)
            return d1(polderiv1, L(m), L(m + 1), L(m + 2), g(n, m), g(n, m + 1), g(n, m + 2));
        if (m == nq || m == nqc0_ || m == nqb0_)
            return d1(polderiv3, L(m - 2), L(m - 1), L(m), g(n, m - 2), g(n, m - 1), g(n, m));
        return d1(polderiv2, L(m - 1), L(m), L(m + 1), g(n, m - 1), g(n, m), g(n, m + 1));
    };
    for (int ip = 1; ip <= 12; ++ip) {
        auto y = [&](int n, int m) { return ff(ip, n, m); };
        auto g1 = [&](int n, int m) { return at(y1, n, m); };
        auto g2 = [&](int n, int m) { return at(y2, n, m); };
        for (int n = 1; n <= nx; ++n)
            for (int m = 1; m <= nq; ++m) at(y1, n, m) = dx(y, n, m), at(y2, n, m) = dq(y, n, m);
        // The mixed derivative is taken in both orders and averaged below. It reads neighbouring
        // first derivatives, so those must be complete for the whole table.
        for (int n = 1; n <= nx; ++n)
            for (int m = 1; m <= nq; ++m) at(y12a, n, m) = dx(g2, n, m), at(y12b, n, m) = dq(g1, n, m);
        for (int n = 1; n < nx; ++n)
            for (int m = 1; m < nq; ++m) {
                const double e1 = X(n + 1) - X(n), e2 = L(m + 1) - L(m);
                // The corners run around the cell, and the columns of iwt rely on this order.
                const int cn[4] = {n, n + 1, n + 1, n}, cm[4] = {m, m, m + 1, m + 1};
                double v[16];
                for (int k = 0; k < 4; ++k) {
                    v[k] = y(cn[k], cm[k]);
                    // Multiplying by the cell widths turns slopes per unit of logarithm into
                    // slopes per unit of t and u, which run from 0 to 1 across the cell.
                    v[4 + k] = at(y1, cn[k], cm[k]) * e1;
                    v[8 + k] = at(y2, cn[k], cm[k]) * e2;
                    v[12 + k] = (at(y12a, cn[k], cm[k]) + at(y12b, cn[k], cm[k])) / 2 * e1 * e2;
                }
                for (int l = 0; l < 16; ++l) {
                    double c = 0.0;
                    // The terms are added in the order of k; another order could round differently
                    // and break the bitwise comparison.
                    for (int k = 0; k < 16; ++k) c += double(mstw::iwt[l][k]) * v[k];
                    const int i = l / 4 + 1, j = l % 4 + 1;
                    cc_[((((ip - 1) * 63 + (n - 1)) * 47 + (m - 1)) * 4 + (i - 1)) * 4 + (j - 1)] = c;
                }
            }
    }
}

double ReferenceGrid::coefficient(int ip, int n, int m, int i, int j) const {
    return cc_[((((ip - 1) * 63 + (n - 1)) * 47 + (m - 1)) * 4 + (i - 1)) * 4 + (j - 1)];
}

// Returns the 1-based interval holding v, 0 below the first node and n above the last.
int ReferenceGrid::locx(const double* t, int n, double v) const {
    if (v == t[0]) return 1;
    // The last node belongs to the last cell: for 64 nodes it gives 63, where the bisection would
    // give 64.
    if (v == t[n - 1]) return n - 1;
    int lo = 0, hi = n + 1;
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        if (v >= t[mid - 1]) lo = mid; else hi = mid;
    }
    return lo;
}

double ReferenceGrid::interpolate(int ip, double lx, double lq) const {
    const int n = locx(xxl_, 64, lx), m = locx(qql_, 48, lq);
    if (n < 1 || n > 63 || m < 1 || m > 47) throw std::logic_error("interpolation outside");
    const double t = (lx - xxl_[n - 1]) / (xxl_[n] - xxl_[n - 1]);
    const double u = (lq - qql_[m - 1]) / (qql_[m] - qql_[m - 1]);
    double r = 0.0;
    // Horner's scheme in t, with another in u inside it. At the lower corner t = u = 0, which
    // leaves coefficient (1, 1), the node value itself.
    for (int i = 4; i >= 1; --i)
        r = r * t + ((coefficient(ip, n, m, i, 4) * u + coefficient(ip, n, m, i, 3)) * u +
                     coefficient(ip, n, m, i, 2)) * u + coefficient(ip, n, m, i, 1);
    return r;
}

double ReferenceGrid::extrapolate(int ip, double lx, double lq) const {
    const int n = locx(xxl_, 64, lx), m = locx(qql_, 48, lq);
    const double X1 = xxl_[0], X2 = xxl_[1], LN = qql_[47], LN1 = qql_[46];
    // Continues from the edge value a at p, with b at the next node inward r. Values both above
    // 0.001 continue in their logarithm: a = 4, b = 2 one spacing beyond p gives 8, where the
    // linear form would give 6.
    auto rule = [](double a, double b, double p, double r, double v) {
        if (a > 0.001 && b > 0.001) return std::exp(std::log(a) + (std::log(a) - std::log(b)) * (v - p) / (p - r));
        return a + (a - b) * (v - p) / (p - r);
    };
    // a point whose logarithm rounded onto an edge node is evaluated there
    if (n >= 1 && n <= 63 && m >= 1 && m <= 47) return interpolate(ip, lx, lq);
    if (n == 0 && m > 0 && m < 48)
        return rule(interpolate(ip, X1, lq), interpolate(ip, X2, lq), X1, X2, lx);
    if (n >= 1 && n <= 63 && m == 48)
        return rule(interpolate(ip, lx, LN), interpolate(ip, lx, LN1), LN, LN1, lq);
    // In the corner, Q^2 is continued first on the two lowest x nodes, then x is continued from
    // those results.
    if (n == 0 && m == 48) {
        const double g1 = rule(interpolate(ip, X1, LN), interpolate(ip, X1, LN1), LN, LN1, lq);
        const double g2 = rule(interpolate(ip, X2, LN), interpolate(ip, X2, LN1), LN, LN1, lq);
        return rule(g1, g2, X1, X2, lx);
    }
    // Reached for x above the last node or Q^2 below the first.
    throw NoExtrapolationCase{};
}

Densities ReferenceGrid::evolve(double x, double Q) const {
    double qsq = Q * Q;
    const double mc2 = recipe_.mcharm * recipe_.mcharm, mb2 = recipe_.mbottom * recipe_.mbottom;
    // A Q^2 just above a squared mass is raised to 1e-6 above it; one exactly at the mass stays.
    // For a mass of 1.4, 1.9600005 becomes 1.960001.
    if (mc2 < qsq && qsq < mc2 + 1e-6) qsq = mc2 + 1e-6;
    if (mb2 < qsq && qsq < mb2 + 1e-6) qsq = mb2 + 1e-6;
    const double lx = std::log10(x), lq = std::log10(qsq);
    // Places 0 to 6 hold the values for j = 0 to 6, places 7 to 12 the differences for j = 1 to 6,
    // and place 13 the photon. A 0 marks a place without a combination.
    const int ips[14] = {1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10, 11, 0, 12};
    double res[14];
    for (int k = 0; k < 14; ++k) {
        const int ip = ips[k];
        if (ip == 0) {
            res[k] = 0;
        } else if (qsq < 1) {
            double r0, r1;
            if (x >= 1e-6) {
                r0 = interpolate(ip, lx, 0.0), r1 = interpolate(ip, lx, std::log10(1.01));
            } else {
                r0 = extrapolate(ip, lx, 0.0), r1 = extrapolate(ip, lx, std::log10(1.01));
            }
            // The relative slope at Q^2 = 1: r0 = 2 and r1 = 2.02 give 1. A tiny r0 would make the
            // quotient meaningless, so it gets 1 directly.
            const double anom = std::fabs(r0) < 1e-5 ? 1 : std::max((r1 - r0) / r0 / 0.01, -2.5);
            // At Q^2 = 1 the power is 1 and the result joins r0; towards zero the exponent tends
            // to 1, so the density falls like Q^2.
            res[k] = r0 * std::pow(qsq, anom * qsq + 1 - qsq);
        } else if (x < 1e-6 || qsq > 1e9) {
            res[k] = extrapolate(ip, lx, lq);
        } else {
            res[k] = interpolate(ip, lx, lq);
        }
    }
    Densities d{};
    for (int j = 0; j <= 6; ++j) d.f[6 + j] = res[j];
    // The negative side is the positive one less the difference: 5 and 2 give 3.
    for (int j = 1; j <= 6; ++j) d.f[6 - j] = d.f[6 + j] - res[6 + j];
    d.photon = res[13];
    return d;
}

int coefficient_mismatches(int nset, int member, const ReferenceGrid& reference) {
    const mstw::Cell* cells = mstw::slot_store(nset)->member_cells(member);
    int mismatches = 0;
    for (int n = 1; n <= 63; ++n)
        for (int m = 1; m <= 47; ++m)
            for (int ip = 1; ip <= 12; ++ip)
                for (int k = 0; k < 16; ++k) {
                    const double got = cells[(n - 1) * 47 + (m - 1)].c[k][ip - 1];
                    const double want = reference.coefficient(ip, n, m, k / 4 + 1, k % 4 + 1);
                    // Comparing bits tells -0.0 from 0.0 and lets identical NaNs match. Counting
                    // goes on after the fifth mismatch, only the reports stop.
                    if (std::bit_cast<std::uint64_t>(got) != std::bit_cast<std::uint64_t>(want) && ++mismatches <= 5)
                        ADD_FAILURE() << "member " << member << " cell (" << n << ", " << m
                                      << ") ip " << ip << " k " << k << ": " << got << " vs "
                                      << want;
                }
    return mismatches;
}

}  // namespace kelvor::testing
