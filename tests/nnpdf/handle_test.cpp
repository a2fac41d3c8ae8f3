// NNPDF sets through a handle: alpha_s is the core's alphannpdf over the
// parameters init puts into the blocks, and evaluating a handle leaves the
// shared blocks alone while a slot's evaluation keeps the latest Q^2 there.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "kelvor/kelvor.h"
#include "kelvor/nnpdf.h"
#include "kelvor/set.h"
#include "tests/nnpdf/nnpdf_sets.hpp"

namespace kelvor::nnpdftest {
namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct AlphasCase {
    const char* what;
    Kind kind;
    int order;
    double alphas, alphas_q;
    double masses[3];
    friend void PrintTo(const AlphasCase& c, std::ostream* os) { *os << c.what; }
};

class NnpdfHandleAlphas : public ::testing::TestWithParam<AlphasCase> {};

TEST_P(NnpdfHandleAlphas, IsAlphannpdfOverTheBlocksInitFills) {
    const AlphasCase& c = GetParam();
    testing::TempDir dir;
    Section s = standard_section(c.kind, 1);
    s.order_pdf = c.order;
    s.alphas = c.alphas;
    s.alphas_q = c.alphas_q;
    std::memcpy(s.masses, c.masses, sizeof s.masses);
    const std::string path = write_section(dir, "set.QXgrid", s);
    load(1, path);  // its init leaves the set's parameters in the blocks
    kelvor_set* set = kelvor_open(path.c_str());
    ASSERT_NE(set, nullptr) << kelvor_error();
    for (double Q : {1.0, 1.2, 1.6, 4.0, 5.0, 30.0, 91.1876, 172.0, 200.0, 1e4}) {
        double from_handle = 0.0;
        ASSERT_EQ(kelvor_alphas(set, 1, Q, &from_handle), 0) << kelvor_error();
        const double from_blocks = alphannpdf(&Q);
        EXPECT_TRUE(same_bits(from_handle, from_blocks))
            << "Q = " << Q << ": " << from_handle << " vs " << from_blocks;
        EXPECT_TRUE(same_bits(alphas(1, Q), from_blocks)) << "Q = " << Q;
    }
    kelvor_close(set);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NnpdfHandleAlphas,
    ::testing::Values(AlphasCase{"lo", Kind::nnpdf10, 0, 0.130, 91.1876, {1.4, 4.75, 175.0}},
                      AlphasCase{"nlo", Kind::nnpdf20, 1, 0.119, 91.1876, {1.414213562, 4.5, 175.0}},
                      AlphasCase{"nnlo_reference_below_bottom", Kind::nnpdf10, 2, 0.25, 2.0,
                                 {1.3, 4.3, 172.5}},
                      AlphasCase{"nlo_no_top", Kind::nnpdf20, 1, 0.118, 91.1876, {1.5, 4.75, 1e30}}),
    testing::CaseName{});

TEST(NnpdfHandle, LeavesTheSharedBlocksAloneWhileASlotKeepsItsLatestQ2) {
    testing::TempDir dir;
    const std::string path = write_section(dir, "set.QXgrid", standard_section(Kind::nnpdf20, 1));
    load(1, path);
    kelvor_set* set = kelvor_open(path.c_str());
    ASSERT_NE(set, nullptr) << kelvor_error();
    xf(1, 0.01, 7.0);
    double f[13];
    ASSERT_EQ(kelvor_xfx(set, 1, 0.01, 3.0, f), 0) << kelvor_error();
    EXPECT_EQ(nnpdf10evscale.values[1], 49.0);
    xf(1, 0.01, 3.0);
    EXPECT_EQ(nnpdf10evscale.values[1], 9.0);
    kelvor_close(set);
}

}  // namespace
}  // namespace kelvor::nnpdftest
