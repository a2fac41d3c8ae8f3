// The density array's indexing and the warning counter.
#include <gtest/gtest.h>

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

}  // namespace
