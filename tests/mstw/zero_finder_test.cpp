// The root search: both algorithms find zeros to the tolerance within their
// bound on calls, and report a bracket without a sign change, an illegal mode
// and too many calls with their lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kelvor/mstw.h"
#include "tests/support/testing.hpp"

namespace kelvor::testing {
namespace {

// The callback receives nothing but a pointer to x, so the function under test and the count of
// its calls have to live outside it.
int calls = 0;
double (*target)(double) = nullptr;
double counted(double* x) {
    ++calls;
    return target(*x);
}

// Takes values and passes their addresses on. The caller sets target first; the count starts
// afresh with each search.
double search(double a, double b, double eps, int32_t maxf, int32_t mode) {
    calls = 0;
    return mstwdzerox(&a, &b, &eps, &maxf, counted, &mode);
}

struct Zero {
    const char* name;
    double (*f)(double);
    double a, b, root;
};

double cubic(double x) { return (x * x - 2) * x - 5; }
double exponential(double x) { return std::exp(x) - 2; }
double cosine(double x) { return std::cos(x) - x; }
double triple(double x) { return (x - 1) * (x - 1) * (x - 1); }   // flat at its zero
double step(double x) { return x < 0.3 ? -1.0 : 1.0; }              // no slope to follow
double steep(double x) { return std::atan(1e6 * (x - 0.7)); }

// The cosine bracket is given with a > b, so the ends may come in either order.
const Zero zeros[] = {
    {"cubic", cubic, 2, 3, 2.0945514815423265},
    {"exponential", exponential, 0, 2, std::log(2.0)},
    {"cosine", cosine, 1, 0, 0.7390851332151607},
    {"triple", triple, 0, 3.5, 1.0},
    {"step", step, -1, 1, 0.3},
    {"steep", steep, 0, 1, 0.7},
};

class ZeroFinder : public ::testing::TestWithParam<int> {};

TEST_P(ZeroFinder, FindsTheZeroToTheToleranceWithinItsBoundOnCalls) {
    const int32_t mode = GetParam();
    const double eps = 1e-10;
    for (const Zero& z : zeros) {
        target = z.f;
        const double root = search(z.a, z.b, eps, 10000, mode);
        // the bracket holds the zero and is at most 2 eps (|b| + 1) wide
        EXPECT_NEAR(root, z.root, 2 * eps * (std::fabs(root) + 1)) << z.name;
        // The halvings that plain bisection would need. For the cubic, 1 / (1e-10 * 3.0946) is
        // about 3.2e9, so 32 halvings, and mode 1 may use 2 + 4 * 32 = 130 calls. The 2 covers the
        // ends of the bracket.
        const int bisections = int(std::ceil(std::log2(std::fabs(z.b - z.a) / (eps * (std::fabs(z.root) + 1)))));
        EXPECT_LE(calls, 2 + (mode == 1 ? 4 : 5) * bisections) << z.name;
    }
}

TEST_P(ZeroFinder, ConvergesFasterThanBisectionOnASmoothFunction) {
    target = cubic;
    search(2, 3, 1e-12, 10000, GetParam());
    // Bisection would need 39 halvings for this tolerance.
    EXPECT_LT(calls, 15);
}

INSTANTIATE_TEST_SUITE_P(Modes, ZeroFinder, ::testing::Values(1, 2));

// These messages fill a field of 80 characters, so the trailing blanks are part of the comparison.
std::string padded(std::string s) {
    s.resize(80, ' ');
    return s;
}

TEST(ZeroFinderMessages, ReportABracketWithoutASignChange) {
    CapturedOutput out;
    target = [](double x) { return x * x + 1; };
    EXPECT_EQ(search(1, 2.5, 1e-10, 100, 1), 0.0);
    EXPECT_EQ(out.text(), " Error in MSTWDZEROX: " +
                              padded("F(A) AND F(B) HAVE THE SAME SIGN, A =  1.00000000D+00, B =  2.50000000D+00") +
                              "\n");
    // The two ends are evaluated and the search gives up; 0.0 is the returned value in each error
    // case.
    EXPECT_EQ(calls, 2);
}

TEST(ZeroFinderMessages, ReportAnIllegalMode) {
    CapturedOutput out;
    target = cubic;
    // The mode is printed three characters wide, hence the blanks before 3 and none before -12.
    EXPECT_EQ(search(2, 3, 1e-10, 100, 3), 0.0);
    EXPECT_EQ(search(2, 3, 1e-10, 100, -12), 0.0);
    EXPECT_EQ(out.text(), " Error in MSTWDZEROX: " + padded("MODE =   3 ILLEGAL") + "\n" +
                              " Error in MSTWDZEROX: " + padded("MODE = -12 ILLEGAL") + "\n");
    // The mode is checked before the function is touched. The count covers the second search only,
    // as each search resets it.
    EXPECT_EQ(calls, 0);
}

TEST(ZeroFinderMessages, ReportTooManyCalls) {
    CapturedOutput out;
    target = cubic;
    EXPECT_EQ(search(2, 3, 1e-10, 4, 1), 0.0);
    EXPECT_EQ(out.text(), " Error in MSTWDZEROX: TOO MANY FUNCTION CALLS\n");
    // The limit is used up exactly and not exceeded. This message, unlike the others, carries no
    // padding.
    EXPECT_EQ(calls, 4);
}

}  // namespace
}  // namespace kelvor::testing
