/*
 * Builds test set files and works out by its own route what a backend should answer from them.
 * Sets come from the family's writer or, row by row, from a caller's function. Reference parses a
 * section back into a flat table and fits a cubic in x for each member, Q^2 node and column;
 * evolve then combines those cubics across the Q^2 nodes, and alphas does the same with the bare
 * column 0. The row order, member outermost, then x, Q^2 and column, must agree between
 * write_table_file and the constructor.
 */
#include "tests/fits/abkm09/spline_sets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "kelvor/abkm09.h"
#include "kelvor/kelvor.h"
#include "tools/set_writer.hpp"

namespace kelvor::splinetest {

// npar is the highest member number, so the sets hold 26 and 18 members. nexp gives, per column,
// the power of 1 - x divided out before the splines are fitted; zeros leave the table as written.
const Format abkm09_format{"abkm09", 25, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
const Format a02m_format{"a02m", 17, {0, 3, 4, 5, 5, 5, 5, 5, 5, 5}};

std::string write_model_set(const testing::TempDir& dir, const std::string& file,
                            const Format& format, const tools::ReferenceModel& model,
                            int order_alphas) {
    tools::SetOptions options;
    options.name = std::string(format.key) + "-test";
    options.order_alphas = order_alphas;
    return testing::write_model_set(dir, format.key, file, options, model);
}

std::string write_table_file(const testing::TempDir& dir, const std::string& file,
                             const Format& format, const ValueFunction& value, int npdf) {
    const std::string path = dir.file(file);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr) << path;
    tools::SetFile set(out);
    tools::SetHeader header;
    header.set("name", "HANDMADE");
    header.set("backend", format.key);
    set.header(header);
    set.line(" " + std::to_string(npdf));
    std::string line;
    for (int m = 0; m <= format.npar; ++m)
        for (int i = 1; i <= 98; ++i)
            for (int j = 1; j <= 20; ++j) {
                line.clear();
                for (int k = 0; k <= npdf; ++k)
                    line += " " + tools::format_number(value(m, i, j, k));
                set.line(line);
            }
    std::fclose(out);
    return path;
}

const std::array<double, 99>& format_x_nodes() {
    static const std::array<double, 99> nodes = [] {
        std::array<double, 99> x{};
        const double delx = (std::log(0.3) - std::log(1e-7)) / 48;
        const double delx1 = (1 - 0.3) * (1 - 0.3) / 50;
        // Subtracting ln(1e7) rather than adding ln(1e-7) matters for the last bits: the lattice
        // test compares these nodes for equality, and node 1 is 9.999999999999994e-08.
        for (int i = 1; i <= 49; ++i) x[i - 1] = std::exp((i - 1) * delx - std::log(1e7));
        for (int i = 50; i <= 98; ++i)
            x[i - 1] = 1 - std::sqrt(std::fabs((1 - 0.3) * (1 - 0.3) - (i - 49) * delx1));
        // Set outright, since the formula would take the root of a rounding residue here: 0.49 -
        // 50 * 0.0098 need not cancel exactly.
        x[98] = 1;
        return x;
    }();
    return nodes;
}

const std::array<double, 20>& format_q2_nodes() {
    static const std::array<double, 20> nodes = [] {
        std::array<double, 20> q2{};
        // Node 1 lies at s = ln ln 20 = 1.0972; nineteen steps on, s is 3.1061 and the node is
        // 2e8.
        const double s08 = std::log(std::log(0.8 / 0.04));
        for (int j = 1; j <= 20; ++j)
            q2[j - 1] = 0.04 * std::exp(std::exp(s08 + (j - 1) * 0.1057296547175951));
        return q2;
    }();
    return nodes;
}

namespace {

// The constants of the evaluation as the format's description states them.
constexpr double dels = 0.1057296547175951;
// The densities take 0.04 in double, alphas the single-precision value widened; exchanging them
// would shift s slightly.
constexpr double lambda2 = 0.04;
constexpr double lambda2_single = 0.03999999910593033;
// Single-precision 0.1 widened, and its square: the divisors of the finite differences in evolve.
constexpr double tenth = 0.10000000149011612;
constexpr double hundredth = 0.010000000298023226;

double power(double y, int n) {  // an integer power by repeated squaring
    double r = 1, p = y;
    // For n = 5 the set bits multiply r by y and then by y^4; n = 0 leaves r at 1. n must not be
    // negative, as the cast would make it a huge exponent.
    for (unsigned u = static_cast<unsigned>(n);;) {
        if (u & 1) r *= p;
        u >>= 1;
        if (!u) break;
        p *= p;
    }
    return r;
}

std::vector<double> numbers_after_section(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::size_t p = text.find("\nsection\n");
    EXPECT_NE(p, std::string::npos) << path;
    p += 9;
    std::vector<double> out;
    const char* s = text.data() + p;
    const char* end = text.data() + text.size();
    while (s < end) {
        while (s < end && (*s == ' ' || *s == '\n')) ++s;
        if (s >= end) break;
        double v = 0;
        auto [next, ec] = std::from_chars(s, end, v);
        EXPECT_EQ(ec, std::errc{}) << path;
        // On text that is no number next stays at s, so the loop would never move on.
        if (ec != std::errc{}) break;
        out.push_back(v);
        s = next;
    }
    return out;
}

}  // namespace

Reference::Reference(const std::string& path, const Format& format) : format_(format) {
    const std::vector<double> numbers = numbers_after_section(path);
    const std::size_t members = static_cast<std::size_t>(format.npar) + 1;
    // There is room for 21 Q^2 nodes although 20 are filled: at the top of the range u reaches 19,
    // node 20 becomes the base and node 21 is read with weight 0.
    const std::size_t size = members * 99 * 21 * 10;
    file_.assign(size, 0.0);
    npdf_ = numbers.empty() ? 0 : static_cast<int>(numbers[0]);
    // With nine density columns an abkm09 set holds 1 + 26 * 98 * 20 * 10 = 509601 numbers. Values
    // missing at the end are read as zeros below.
    EXPECT_EQ(numbers.size(), 1 + members * 98 * 20 * static_cast<std::size_t>(npdf_ + 1)) << path;
    std::size_t n = 1;
    for (int m = 0; m <= format.npar; ++m)
        for (int i = 1; i <= 98; ++i)
            for (int j = 1; j <= 20; ++j)
                for (int k = 0; k <= npdf_; ++k)
                    file_[index(m, i, j, k)] = n < numbers.size() ? numbers[n++] : 0.0;

    // the read: x place 99, the large-x division, the splines
    const auto& xx = format_x_nodes();
    // The division works on a copy, so file_value keeps returning the numbers as written.
    f_ = file_;
    b_.assign(size, 0.0);
    c_.assign(size, 0.0);
    d_.assign(size, 0.0);
    std::vector<double> x(xx.begin(), xx.end()), y(99), b(99), c(99), d(99);
    for (int m = 0; m <= format.npar; ++m)
        for (int k = 0; k <= 9; ++k)
            for (int j = 1; j <= 20; ++j) {
                // At x = 1 the densities are zero and column 0 repeats node 98. The division below
                // stops at 98 because 1 - x is 0 at place 99.
                f_[index(m, 99, j, k)] = k == 0 ? f_[index(m, 98, j, 0)] : 0.0;
                for (int i = 1; i <= 98; ++i)
                    f_[index(m, i, j, k)] /= power(1 - xx[i - 1], format.nexp[k]);
                for (int i = 1; i <= 99; ++i) y[i - 1] = f_[index(m, i, j, k)];
                std::int32_t n99 = 99;
                abkm09spline(&n99, x.data(), y.data(), b.data(), c.data(), d.data());
                for (int i = 1; i <= 99; ++i) {
                    b_[index(m, i, j, k)] = b[i - 1];
                    c_[index(m, i, j, k)] = c[i - 1];
                    d_[index(m, i, j, k)] = d[i - 1];
                }
            }
}

double Reference::v(int m, int ix, int j, int k, double dx) const {
    const std::size_t at = index(m, ix, j, k);
    return f_[at] + b_[at] * dx + c_[at] * (dx * dx) + d_[at] * (dx * dx * dx);
}

// The rule in s at u: linear between nodes 1 and 2, quadratic elsewhere.
double Reference::in_s(int m, int ix, int k, double dx, double u) const {
    // u counts steps from Q^2 = 0.8. For u = 2.25, is = 3 and ds = 0.25, and nodes 2, 3 and 4 get
    // the weights -0.09375, 0.9375 and 0.15625, which sum to 1. With is = 1 the quadratic would
    // need a node 0, hence the linear rule.
    const int is = static_cast<int>(u) + 1;
    const double ds = u - static_cast<int>(u);
    if (is <= 1) return (1 - ds) * v(m, ix, is, k, dx) + ds * v(m, ix, is + 1, k, dx);
    return 0.5 * ds * (ds - 1) * v(m, ix, is - 1, k, dx) + (1 - ds * ds) * v(m, ix, is, k, dx) +
           0.5 * ds * (ds + 1) * v(m, ix, is + 1, k, dx);
}

Densities Reference::evolve(int m, double x, double Q) const {
    const bool a02m = format_.key == std::string("a02m");
    Densities out;
    const double q2 = Q * Q;
    // NaN has to leave before the casts to int below, which are undefined for it.
    if (std::isnan(x) || std::isnan(q2)) {
        out.fill(std::nan(""));
        return out;
    }
    x = std::min(std::max(x, 1e-7), 1.0);
    const auto& xx = format_x_nodes();
    // Up to 0.3 the quotient is zero or negative and truncates toward zero, so 0.3 itself falls in
    // interval 48, while 1e-7 gives 48 - 48 = 0 and is raised to 1. Above 0.3, x = 0.5 gives 0.24
    // / 0.0098 = 24.49 and so interval 73.
    int ix = x <= 0.3 ? 48 + static_cast<int>((std::log(x) - std::log(0.3)) /
                                              ((std::log(0.3) - std::log(1e-7)) / 48))
                      : 49 + static_cast<int>(((1 - 0.3) * (1 - 0.3) - (1 - x) * (1 - x)) /
                                              ((1 - 0.3) * (1 - 0.3) / 50));
    ix = std::max(ix, 1);
    const double dx = x - xx[ix - 1];
    auto s = [](double q) { return std::log(std::log(q / lambda2)); };

    double r[10];
    for (int k = 1; k <= 9; ++k) {
        if (a02m) {
            // Q^2 is held within the node range, and the power of 1 - x divided out by the
            // constructor is multiplied back.
            const double sq = q2 < 0.8 ? s(0.8) : q2 > 2e8 ? s(2e8) : s(q2);
            r[k] = in_s(m, ix, k, dx, (sq - s(0.8)) / dels) * power(1 - x, format_.nexp[k]);
        } else if (q2 >= 1) {
            r[k] = in_s(m, ix, k, dx, (s(std::min(q2, 2e8)) - s(0.8)) / dels);
        } else {
            // Below Q^2 = 1 a cubic in Q^2 without constant term takes over, so the result goes to
            // 0 with Q^2. Value, slope d1 and second derivative d2 at 1 fix it. Values 0.81, 1 and
            // 1.21 give d1 = 2 and d2 = 2 up to rounding, hence c3 = 0, c2 = 1 and c1 = 0.
            const double f11 = in_s(m, ix, k, dx, (s(1.1) - s(0.8)) / dels);
            const double f10 = in_s(m, ix, k, dx, (s(1.0) - s(0.8)) / dels);
            const double f09 = in_s(m, ix, k, dx, (s(0.9) - s(0.8)) / dels);
            const double d1 = (f11 - f09) * 0.5 / tenth;
            const double d2 = (f11 + f09 - 2 * f10) / hundredth;
            const double c3 = (2 * f10 - 2 * d1 + d2) / 2;
            const double c2 = d2 / 2 - 3 * c3;
            const double c1 = d1 - 2 * c2 - 3 * c3;
            r[k] = c1 * q2 + c2 * (q2 * q2) + c3 * (q2 * q2 * q2);
        }
    }
    // Entry 0 is flavour -6. Columns 5, 7, 8 and 9 serve both signs; columns 2 and 1 are what
    // flavours 1 and 2 have beyond -1 and -2.
    out = {r[9],        r[8],        r[7], r[5], r[4], r[6], r[3],
           r[6] + r[2], r[4] + r[1], r[5], r[7], r[8], r[9]};
    return out;
}

double Reference::alphas(int m, double Q) const {
    const bool a02m = format_.key == std::string("a02m");
    const double q2 = Q * Q;
    if (std::isnan(q2)) return q2;
    auto s = [](double q) { return std::log(std::log(q / lambda2_single)); };
    const double low = a02m ? 0.8 : 1.0;
    const double sq = q2 < low ? s(low) : q2 > 2e8 ? s(2e8) : s(q2);
    const double u = (sq - s(0.8)) / dels;
    const int is = static_cast<int>(u) + 1;
    const double ds = u - static_cast<int>(u);
    // Column 0 is read at x node 1 without its spline; its exponent is 0 in both formats, so this
    // is the file's value.
    auto A = [&](int j) { return f_[index(m, 1, j, 0)]; };
    if (a02m || is <= 1) return (1 - ds) * A(is) + ds * A(is + 1);
    return 0.5 * ds * (ds - 1) * A(is - 1) + (1 - ds * ds) * A(is) +
           0.5 * ds * (ds + 1) * A(is + 1);
}

double node_x(int i) { return format_x_nodes()[static_cast<std::size_t>(i - 1)]; }
double node_q(int j) { return std::sqrt(format_q2_nodes()[static_cast<std::size_t>(j - 1)]); }

Densities assembled(const Reference& r, int m, int i, int j) {
    auto c = [&](int k) { return r.file_value(m, i, j, k); };
    return {c(9),        c(8),        c(7), c(5), c(4), c(6), c(3),
            c(6) + c(2), c(4) + c(1), c(5), c(7), c(8), c(9)};
}

void expect_close(const Densities& got, const Densities& want, double relative,
                  const std::string& where) {
    // The tiny addend only matters where want is 0, and there got must practically be 0 too.
    for (int k = 0; k < 13; ++k)
        EXPECT_NEAR(got[k], want[k], relative * (std::fabs(want[k]) + 1e-300))
            << where << " flavour " << k - 6;
}

}  // namespace kelvor::splinetest
