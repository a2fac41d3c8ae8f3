// The NNPDF set writers: the lattices and counts they write, the header's
// limits, and sets that give back the model's values at the nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <ostream>
#include <string>

#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/nnpdf.h"
#include "tests/nnpdf/nnpdf_sets.hpp"
#include "tools/model.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::nnpdftest {
namespace {

struct WriterCase {
    const char* what;
    const char* family;
    Kind kind;
    double xmin;
    // GoogleTest finds this by argument lookup and prints a case by its name instead of its bytes.
    friend void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.what; }
};

class NnpdfWriter : public ::testing::TestWithParam<WriterCase> {};

// Checks the file twice: parsed as text, for lattice and counts, and loaded through the library,
// for limits and densities. Reading the text separately keeps a fault shared by writer and loader
// from going unseen.
TEST_P(NnpdfWriter, WritesTheModelOnTheFormatsLattice) {
    const WriterCase& c = GetParam();
    testing::TempDir dir;
    const std::string path = write_model_set(dir, "model.QXgrid", c.family, 2);
    const Parsed parsed = parse_section(path, c.kind);
    const int n = grid_x_nodes(c.kind);
    // Asserted rather than expected, because the node indices used further down, up to n - 2 and
    // 49, have to exist in the parsed lattices.
    ASSERT_EQ(parsed.nx, n);
    ASSERT_EQ(parsed.nq2, 50);
    EXPECT_EQ(parsed.nmem, 2);
    EXPECT_EQ(parsed.nrep, 2);
    EXPECT_EQ(parsed.x.front(), c.xmin);
    EXPECT_EQ(parsed.x[static_cast<std::size_t>(n / 2)], 0.1);
    EXPECT_EQ(parsed.x.back(), 1.0);
    EXPECT_EQ(parsed.q2.front(), 2.0);
    EXPECT_EQ(parsed.q2.back(), 1e8);
    // Strictly rising nodes also rule out duplicates, which would leave an interval of zero width.
    for (std::size_t i = 1; i < parsed.x.size(); ++i) EXPECT_LT(parsed.x[i - 1], parsed.x[i]);
    for (std::size_t j = 1; j < parsed.q2.size(); ++j) EXPECT_LT(parsed.q2[j - 1], parsed.q2[j]);

    load(1, path);
    std::int32_t slot = 1, mem = 0;
    double lo = 0, hi = 0;
    getxminm(&slot, &mem, &lo);
    getxmaxm(&slot, &mem, &hi);
    EXPECT_EQ(lo, c.xmin);
    EXPECT_EQ(hi, 1.0);
    getq2minm(&slot, &mem, &lo);
    getq2maxm(&slot, &mem, &hi);
    EXPECT_EQ(lo, 2.0);
    EXPECT_EQ(hi, 1e8);

    const tools::ReferenceModel model;
    select(1, 2);
    // Takes the lowest corner, two inner nodes and the highest Q^2; n - 2 stops one node short of
    // x = 1.
    for (auto [i, j] : {std::pair{0, 0}, {n / 2, 10}, {n - 2, 49}, {n / 4, 33}}) {
        const double x = parsed.x[static_cast<std::size_t>(i)];
        const double q2 = parsed.q2[static_cast<std::size_t>(j)];
        // Q * Q may round off the node: then the set's values near it
        const double Q = std::sqrt(q2);
        const Densities f = xf(1, x, Q);
        const int x0 = x_window(parsed, x), q0 = q2_window(parsed, Q, c.kind);
        for (int p = 0; p < 13; ++p) {
            // Exact, since both sides start from the numbers in the file. The model is compared
            // with a relative tolerance instead, because its values were rounded when written as
            // text; p = 0..12 stands for flavours -6..6.
            EXPECT_EQ(f[p], as_written(parsed, 2, p, x, Q, x0, q0));
            const double m = model.xf(p - 6, x, q2, 2);
            EXPECT_NEAR(f[p], m, 1e-11 * std::fabs(m)) << "flavour " << p - 6;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, NnpdfWriter,
                         ::testing::Values(WriterCase{"nnpdf10", "nnpdf10", Kind::nnpdf10, 1e-5},
                                           WriterCase{"nnpdf20", "nnpdf20", Kind::nnpdf20, 1e-9}),
                         testing::CaseName{});

TEST(NnpdfWriterOptions, WritesTheCountsItIsGiven) {
    testing::TempDir dir;
    const std::string path =
        write_model_set(dir, "none.QXgrid", "nnpdf20", 3, {{"nrep", "-1"}, {"ndef", "4"}});
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    EXPECT_EQ(s.substr(s.size() - 4), " -1\n") << "the section ends with NREP";
    {
        testing::CapturedOutput out;
        testing::StopsThrow throws;
        EXPECT_THROW(load(1, path), frame::Stopped);
        EXPECT_NE(out.text().find("nmem = 3, but the section holds no replicas (NREP = -1)"),
                  std::string::npos)
            << out.text();
    }

    load(1, write_model_set(dir, "more.QXgrid", "nnpdf20", 3, {{"nrep", "5"}, {"ndef", "4"}}));
    EXPECT_EQ(NAME.nmem[0], 3);
    EXPECT_EQ(NAME.ndef[0], 4);
    EXPECT_EQ(nnpdf20cnrep.nrep, 5);
}

TEST(NnpdfWriterOptions, RefusesWhatMakesNoSet) {
    testing::TempDir dir;
    tools::SetOptions options;
    // Each option is bad by itself: an xmin of 0.2 lies above the middle node at 0.1, and a q2max
    // of 1 below the default lower end of 2.
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"digits", "0"}, {"xmin", "0.2"}, {"q2min", "0"}, {"q2max", "1"}}) {
        SCOPED_TRACE(key + "=" + value);
        // Assigning replaces the whole map, so the previous bad option is gone and cannot cause
        // this refusal.
        options.extra = {{key, value}};
        EXPECT_FALSE(tools::write_set("nnpdf10", dir.file("bad.QXgrid"), options));
    }
    // With the options cleared, the negative member count is the one thing left to refuse.
    options.extra.clear();
    options.members = -1;
    EXPECT_FALSE(tools::write_set("nnpdf20", dir.file("bad.QXgrid"), options));
}

}  // namespace
}  // namespace kelvor::nnpdftest
