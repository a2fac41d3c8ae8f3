// The density array's indexing and the warning counter.
#include <gtest/gtest.h>

#include <cstdint>

#include "frame/density.hpp"
#include "frame/warning.hpp"

namespace {

using namespace kelvor::frame;

TEST(DensityArray, FlavourCodesIndexFromTbarToTop) {
    EXPECT_EQ(density_index(tbar), 0u);
    EXPECT_EQ(density_index(gluon), 6u);
    EXPECT_EQ(density_index(up), 8u);
    EXPECT_EQ(density_index(charm), 10u);
    EXPECT_EQ(density_index(top), 12u);
    EXPECT_EQ(static_cast<int>(dbar), -1);
}

TEST(WarningLimit, AllowsTheFirstPrintingsThenFallsSilentButKeepsCounting) {
    WarningLimit w(2);
    EXPECT_TRUE(w.allow());
    EXPECT_TRUE(w.allow());
    EXPECT_FALSE(w.allow());
    EXPECT_FALSE(w.allow());
    EXPECT_EQ(w.count(), 4);
    w.reset();
    EXPECT_TRUE(w.allow());
}

// A warning inside an evaluation loop can be suppressed billions of times in
// one run (an event generator asking below the grid for every event): the
// counter must not wrap around and let the warning print again.
TEST(WarningLimit, StaysSilentAfterMoreCallsThan32BitsCanCount) {
    WarningLimit w(10);
    for (int k = 0; k < 10; ++k) ASSERT_TRUE(w.allow());
    const std::int64_t calls = (std::int64_t{1} << 31) + 16;
    std::int64_t printed = 0;
    for (std::int64_t k = 0; k < calls; ++k) printed += w.allow() ? 1 : 0;
    EXPECT_EQ(printed, 0);
    EXPECT_FALSE(w.allow());
    EXPECT_EQ(w.count(), 10 + calls + 1);
}

}  // namespace
