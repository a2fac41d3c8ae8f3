// The page-backed store: new elements read as zero, also where the store
// shrank and grew again or its mapping moved; under the address sanitizer a
// read past the end, inside the mapping, is reported.
#include <gtest/gtest.h>

#include <cstddef>
#include <utility>

#include "frame/page_array.hpp"

namespace {

using kelvor::frame::PageArray;

bool all_zero(const double* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != 0.0) return false;
    return true;
}

TEST(PageArray, NewElementsReadAsZeroAfterShrinkingAndAfterTheMappingGrows) {
    PageArray<double> a;
    EXPECT_TRUE(a.empty());
    double* first = a.grow(100);
    ASSERT_TRUE(all_zero(first, 100));
    for (std::size_t i = 0; i < 100; ++i) a[i] = 1.0 + static_cast<double>(i);
    EXPECT_EQ(a.bytes(), 100 * sizeof(double));

    a.resize(10);  // shrink inside the mapping, then grow over the old values
    a.resize(60);
    EXPECT_EQ(a[9], 10.0);
    EXPECT_TRUE(all_zero(a.data() + 10, 50));

    a.resize(5);  // shrink, then grow past the mapping (it may move)
    a.resize(200000);
    EXPECT_EQ(a[4], 5.0);
    EXPECT_TRUE(all_zero(a.data() + 5, 200000 - 5));
}

TEST(PageArray, AMoveHandsOverTheValues) {
    PageArray<int> a;
    a.resize(3);
    a[2] = 7;
    PageArray<int> b = std::move(a);
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(b[2], 7);
    EXPECT_EQ(a.size(), 0u);  // NOLINT: a moved-from store is empty
}

#ifdef KELVOR_PAGES_POISON
// A read one element past the end: inside the mapping, so only the poisoned
// tail shows it.
double read_past_end(const PageArray<double>& a) {
    const volatile double* p = a.data();
    return p[a.size()];
}

TEST(PageArrayDeathTest, AReadPastTheEndIsReportedByTheSanitizer) {
    PageArray<double> a;
    a.resize(3);
    EXPECT_DEATH(read_past_end(a), "use-after-poison");
    a.resize(1000);  // the elements grown over are readable again
    EXPECT_TRUE(all_zero(a.data(), 1000));
    a.resize(500);  // and unreadable after a shrink
    EXPECT_DEATH(read_past_end(a), "use-after-poison");
}
#endif

}  // namespace
