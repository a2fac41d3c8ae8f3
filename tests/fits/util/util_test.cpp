// The two free-standing routines: eks_ratio's two pieces, the exponent of
// its high power, its order of summation; dvzero's count.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>

#include "kelvor/util.h"

namespace {

double eks(double x, double s, double x0, double xb, std::array<double, 10> p, int n) {
    const std::array<double, 10> copy = p;
    const double xs = x, ss = s, x0s = x0, xbs = xb;
    std::int32_t nn = n;
    const double r = eks_ratio(&x, &s, &x0, &xb, p.data(), &nn);
    // no argument is changed
    EXPECT_EQ(p, copy);
    EXPECT_EQ(x, xs);
    EXPECT_EQ(s, ss);
    EXPECT_EQ(x0, x0s);
    EXPECT_EQ(xb, xbs);
    EXPECT_EQ(nn, n);
    return r;
}

const std::array<double, 10> coefficients = {0.9, 0.12, -0.03, 0.4, -0.7,
                                             1.5, -2.0,  0.8,   3.0, 0.25};

TEST(EksRatio, TakesTheFirstPieceUpToXbAndMeetsTheSecondThere) {
    const double x0 = 0.02, xb = 0.3;
    const double s = std::log(xb / x0);
    for (int n : {1, 2, 3, 4}) {
        SCOPED_TRACE(::testing::Message() << "n " << n);
        // at xb: the first piece, with s and x - x0 as given
        const double at_xb = eks(xb, s, x0, xb, coefficients, n);
        EXPECT_EQ(at_xb, 0.9 + 0.12 * s + -0.03 * (s * s) + 0.4 * (xb - x0) + -0.7 * ((xb - x0) * (xb - x0)));
        // just above: the second piece, equal to it up to its first-order terms
        const double above = std::nextafter(xb, 1.0);
        EXPECT_NEAR(eks(above, 99.0, x0, xb, coefficients, n), at_xb, 1e-14);
        // the second piece ignores s
        EXPECT_EQ(eks(0.5, 99.0, x0, xb, coefficients, n), eks(0.5, -3.0, x0, xb, coefficients, n));
    }
    // the first piece below xb takes s as given
    EXPECT_NE(eks(0.1, 1.0, x0, xb, coefficients, 1), eks(0.1, 2.0, x0, xb, coefficients, 1));
}

TEST(EksRatio, IsConstantAboveXbWithoutTheTermsInD) {
    std::array<double, 10> p = coefficients;
    for (std::size_t i = 5; i < 10; ++i) p[i] = 0.0;
    const double x0 = 0.02, xb = 0.3;
    const double at = eks(0.31, 0.0, x0, xb, p, 3);
    for (double x : {0.35, 0.6, 0.99, 5.0}) EXPECT_EQ(eks(x, 0.0, x0, xb, p, 3), at) << "x " << x;
}

TEST(EksRatio, RaisesDToFourTimesNMinusTwoTimesNMinusOnePlusNineteen) {
    // only p9: the result is d^e, d = 2
    std::array<double, 10> p{};
    p[8] = 1.0;
    const double x0 = 0.5, xb = 1.0, x = 3.0;
    struct Case {
        int n;
        double e;
    } cases[] = {{1, 19}, {2, 19}, {3, 27}, {4, 43}, {0, 27}, {5, 67}, {-1, 43}};
    for (const Case& c : cases)
        EXPECT_EQ(eks(x, 0.0, x0, xb, p, c.n), std::ldexp(1.0, static_cast<int>(c.e))) << "n " << c.n;
    // a count far beyond any use gives some exponent, without overflow in the product
    const double big = eks(1.5, 0.0, x0, xb, p, INT_MAX);
    EXPECT_FALSE(std::isnan(big));
}

TEST(EksRatio, SumsTheBracketFirstThenEachTermInTurn) {
    // 1e16 + 1 rounds back to 1e16, so terms of 1 added one at a time vanish,
    // while added together first they would not
    std::array<double, 10> p{};
    p[0] = 1e16;
    p[5] = 1.0;  // d = 1
    p[6] = 1.0;
    const double x0 = 1.0, xb = 1.0, x = 2.0;
    EXPECT_EQ(eks(x, 0.0, x0, xb, p, 1), 1e16);
    // inside the bracket too: p1 + p2 L1 first, then the rest
    std::array<double, 10> q{};
    q[0] = 1e16;
    q[3] = 1.0;  // A = xb - x0 = 1
    q[4] = 1.0;
    EXPECT_EQ(eks(3.0, 0.0, 1.0, 2.0, q, 1), 1e16);
    // and the first piece
    EXPECT_EQ(eks(1.0, 0.0, 0.0, 2.0, q, 1), 1e16);
}

TEST(Dvzero, ClearsTheFirstNEntriesOnly) {
    struct Case {
        int n;
        int cleared;
    } cases[] = {{3, 3}, {1, 1}, {0, 0}, {-4, 0}, {INT_MIN, 0}};
    for (const Case& c : cases) {
        std::array<double, 5> a = {1, 2, 3, 4, 5};
        std::int32_t n = c.n;
        dvzero(a.data(), &n);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(a[static_cast<std::size_t>(i)], i < c.cleared ? 0.0 : i + 1.0)
                << "n " << c.n << " entry " << i;
        EXPECT_EQ(n, c.n);
    }
}

}  // namespace
