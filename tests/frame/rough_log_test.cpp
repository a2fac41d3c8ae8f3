// The guessing logarithm: close to the exact one across the whole normal
// range (both sides of every power of two and of sqrt(2), where its range
// reduction switches), and finite for what it is not meant for.
#include "frame/rough_log.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using kelvor::frame::rough_log;

TEST(RoughLog, WithinItsToleranceOverTheNormalRange) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> exponent(-1020.0, 1020.0);
    for (int i = 0; i < 200000; ++i) {
        const double x = std::exp2(exponent(rng));
        ASSERT_NEAR(rough_log(x), std::log(x), 1e-4) << "x = " << x;
    }
    for (int e = -1021; e <= 1022; ++e)
        for (double z : {1.0, std::sqrt(2.0), std::sqrt(0.5)}) {
            const double at = std::ldexp(z, e);
            for (double x : {std::nextafter(at, 0.0), at, std::nextafter(at, HUGE_VAL)})
                ASSERT_NEAR(rough_log(x), std::log(x), 1e-4) << "x = " << x;
        }
}

TEST(RoughLog, FiniteOutsideItsDomain) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (double x : {0.0, -0.0, -1.0, 1e-310, inf, -inf, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(std::isfinite(rough_log(x))) << "x = " << x;
}

}  // namespace
