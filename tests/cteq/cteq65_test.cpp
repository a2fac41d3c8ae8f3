// The CTEQ6.5/6.6 backend: its three read variants and three evolve
// variants, the columns each pairing takes, the interpolation against a plain
// evaluation, the nodes as the section holds them, and its limits.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <map>
#include <random>

#include "cteq/engine.hpp"
#include "cteq/table.hpp"
#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/cteq.h"
#include "kelvor/kelvor.h"
#include "tests/cteq/cteq_sets.hpp"

namespace kelvor::cteqtest {
namespace {

// Shared by t_of and wide_table, so that the t nodes written to a table agree with the Lambda in
// its header.
constexpr double lambda = 0.2;

// These readers take t nodes as they stand in the file, so the tests must convert Q themselves: t
// = ln ln(Q / Lambda), which for Q = 10 is ln ln 50, about 1.364. Q must lie above Lambda for the
// outer logarithm to exist.
std::vector<double> t_of(const std::vector<double>& Q) {
    std::vector<double> t;
    for (double q : Q) t.push_back(std::log(std::log(q / lambda)));
    return t;
}

// Nine x nodes and seven t nodes, well inside the format's limits. The value function receives
// member, column, x node and t node, in that order. Node 0 is x = 0, and xlow is the first node
// above it.
HandTable wide_table(const std::string& key, std::function<double(int, int, int, int)> value) {
    HandTable t;
    t.key = key;
    t.lambda = lambda;
    t.x = {0.0, 1e-4, 1e-3, 0.01, 0.05, 0.1, 0.3, 0.6, 1.0};
    t.t_nodes = t_of({1.3, 2.0, 4.0, 10.0, 30.0, 100.0, 1000.0});
    t.qlow = 1.3;
    t.qhigh = 1000.0;
    t.xlow = 1e-4;
    t.value = std::move(value);
    return t;
}

// The column each flavour of the density array takes, per backend key (the
// evolve variant its descriptor pairs with the read).
const std::map<std::string, std::map<int, int>>& columns_by_key() {
    // Flavours 1 and 2 swap columns, as do -1 and -2, under every key. The keys differ in the
    // positive heavy flavours: 3 has its own column only for cteq65s and cteq65c, 4 only for
    // cteq65c, and 5 shares column -5 throughout. A new variant needs its row here, since several
    // tests loop over this map.
    static const std::map<std::string, std::map<int, int>> m = {
        {"cteq65", {{-5, -5}, {-4, -4}, {-3, -3}, {-2, -1}, {-1, -2}, {0, 0}, {1, 2}, {2, 1}, {3, -3}, {4, -4}, {5, -5}}},
        {"cteq66", {{-5, -5}, {-4, -4}, {-3, -3}, {-2, -1}, {-1, -2}, {0, 0}, {1, 2}, {2, 1}, {3, -3}, {4, -4}, {5, -5}}},
        {"cteq65s", {{-5, -5}, {-4, -4}, {-3, -3}, {-2, -1}, {-1, -2}, {0, 0}, {1, 2}, {2, 1}, {3, 3}, {4, -4}, {5, -5}}},
        {"cteq65c", {{-5, -5}, {-4, -4}, {-3, -3}, {-2, -1}, {-1, -2}, {0, 0}, {1, 2}, {2, 1}, {3, 3}, {4, 4}, {5, -5}}},
    };
    return m;
}

// Column k holds the constant 10 + k, which interpolation leaves unchanged, so the result names
// the column that was read: at x = 0.02, column -3 gives 0.02 * 7 = 0.14. The lowest value is 5,
// so clipping at zero cannot hide a wrong column.
TEST(Cteq65Evolve, EachPairingTakesItsColumns) {
    testing::TempDir dir;
    const double x = 0.02, Q = 10.0;
    for (const auto& [key, columns] : columns_by_key()) {
        SCOPED_TRACE(key);
        testing::load_set(1, write_hand_table(dir, key + ".set", wide_table(key, [](int, int k, int, int) { return 10.0 + k; })));
        const Densities f = evolve(1, x, Q);
        for (const auto& [flavour, column] : columns)
            EXPECT_DOUBLE_EQ(at(f, flavour), x * (10.0 + column)) << "flavour " << flavour;
        EXPECT_EQ(at(f, 6), 0.0);
        EXPECT_EQ(at(f, -6), 0.0);
    }
    // a table read by cteq65read: cteq65evolve takes s from column -3 though
    // column 3 is stored; cteq65sevolve on the same slot takes column 3
    testing::load_set(1, write_hand_table(dir, "s.set", wide_table("cteq65", [](int, int k, int, int) { return 10.0 + k; })));
    Densities f = evolve(1, x, Q);
    EXPECT_DOUBLE_EQ(at(f, 3), x * 7.0);
    double xx = x, QQ = Q;
    // The variant takes no slot argument and works on the slot that the evolve call above made
    // current. It overwrites f, so the two checks below see its result.
    cteq65sevolve(&xx, &QQ, f.data());
    EXPECT_DOUBLE_EQ(at(f, 3), x * 13.0);
    EXPECT_DOUBLE_EQ(at(f, -3), x * 7.0);
}

TEST(Cteq65Evolve, AVariantAskingForAColumnTheTableLacksStops) {
    testing::TempDir dir;
    struct Case {
        const char* key;
        void (*variant)(double*, double*, double*);
        std::string message;
    };
    // The message shows how far each read stores: cteq66 stops at column 2 and cteq65 at column 3.
    // Each variant asks for the first column beyond that.
    const Case cases[] = {
        {"cteq66", cteq65sevolve, " CtQxPartonX65: Iparton 3 reads column 3, but the table holds columns -5 to 2"},
        {"cteq65", cteq65cevolve, " CtQxPartonX65: Iparton 4 reads column 4, but the table holds columns -5 to 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        testing::load_set(1, write_hand_table(dir, "t.set", wide_table(c.key, [](int, int k, int, int) { return 10.0 + k; })));
        // Makes the slot current through its own evolve variant, which finds its columns, before
        // the mismatched one is called directly.
        evolve(1, 0.1, 10.0);
        testing::StopsThrow throws;
        testing::CapturedOutput out;
        double x = 0.1, Q = 10.0, f[13];
        EXPECT_THROW(c.variant(&x, &Q, f), frame::Stopped);
        // The whole output is compared; x = 0.1 and Q = 10 lie within the table's range, so no
        // warning may precede the message.
        EXPECT_EQ(out.text(), c.message + "\n");
    }
}

// The generator has a fixed seed, so each run visits the same points. They are spread evenly in ln
// x and ln Q, which gives the small values as much weight as the large ones.
TEST(Cteq65Evolve, IsThePlainTableInterpolationBitForBit) {
    testing::TempDir dir;
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> lx(std::log(1e-7), std::log(0.9999)), lq(std::log(0.5), std::log(4e5));
    for (const auto& [key, columns] : columns_by_key()) {
        SCOPED_TRACE(key);
        const std::string path = write_model_set(dir, key + ".set", key, 1, {{"asymmetry", "0.1"}, {"nxtop", "40"}, {"nttop", "12"}});
        const ParsedTable table = parse_cteq_file(path, key);
        testing::load_set(2, path);
        testing::select_member(2, 1);
        testing::CapturedOutput quiet;
        for (int n = 0; n < 1000; ++n) {
            const double x = std::exp(lx(rng)), Q = std::exp(lq(rng));
            for (bool wide : {true, false}) {
                // The call returns the previous setting, which is put back right after the
                // evaluation. The assertions below leave the function on failure, so restoring
                // later would let the changed setting reach other tests.
                const bool before = cteq::use_wide_vectors(wide);
                const Densities f = evolve(2, x, Q);
                cteq::use_wide_vectors(before);
                for (const auto& [flavour, column] : columns) {
                    // code 5 and code -5 both read column -5; any other code its own column
                    const double expected = x * std::max(0.0, plain_value(table, 1, column, x, Q, 5));
                    // Exact equality is intended: the vector code must round like the plain
                    // evaluation. In particular the clipping at zero comes before the
                    // multiplication by x.
                    ASSERT_EQ(at(f, flavour), expected)
                        << "flavour " << flavour << " at x = " << x << ", Q = " << Q << (wide ? "" : ", two columns at a time");
                }
            }
        }
    }
}

TEST(Cteq65Read, NodeZeroAndTheUnusedValuesHaveNoEffect) {
    testing::TempDir dir;
    auto value = [](int, int k, int ix, int it) { return 1.0 + 0.1 * k + 0.37 * ix * ix + 0.11 * it; };
    // The two tables differ only in the ignored numbers. The points include x = 2e-5, below the
    // first node above zero, and Q = 1 and 2000, outside the t nodes, since edge intervals are
    // where node 0 would matter.
    HandTable plain = wide_table("cteq65c", value);
    HandTable other = plain;
    other.ignored = 0.3;  // in place of x node 0 and of each Q before a t node
    testing::load_set(1, write_hand_table(dir, "a.set", plain));
    testing::load_set(2, write_hand_table(dir, "b.set", other));
    // The file of slot 2 has 0.3 in this place; the reader stores zero regardless.
    EXPECT_EQ(cteq::cteq65_table(2)->xnode[0], 0.0);
    testing::CapturedOutput quiet;
    for (double x : {2e-5, 1e-4, 5e-4, 0.003, 0.2, 0.7})
        for (double Q : {1.0, 3.0, 50.0, 2000.0}) EXPECT_EQ(evolve(1, x, Q), evolve(2, x, Q)) << x << " " << Q;
}

TEST(Cteq65Read, TakesTheTNodesAsWritten) {
    testing::TempDir dir;
    HandTable t = wide_table("cteq65", [](int, int k, int ix, int it) { return 1.0 + 0.1 * k + 0.3 * ix + 0.2 * it * it; });
    // With Lambda = 0.2 the Q values tried below become t of about 0.48, 1.36, 2.57 and 4.26: one
    // below the first node and one in each of the first three intervals. A reader that took ln ln
    // of these numbers would fail both checks.
    t.t_nodes = {1.3, 2.0, 4.0, 10.0, 30.0, 100.0, 1000.0};  // Q values, taken as t
    const std::string path = write_hand_table(dir, "t.set", t);
    testing::load_set(1, path);
    EXPECT_EQ(cteq::cteq65_table(1)->tnode, t.t_nodes);
    ParsedTable parsed = parse_cteq_file(path, "cteq65");
    testing::CapturedOutput quiet;
    for (double Q : {1.0, 10.0, 1e5, 1e30})
        EXPECT_EQ(at(evolve(1, 0.02, Q), 0), 0.02 * std::max(0.0, plain_value(parsed, 0, 0, 0.02, Q, 5))) << Q;
}

TEST(Cteq65Read, HoldsFiftyTwoErrorMembersAndRefusesMore) {
    testing::TempDir dir;
    auto value = [](int m, int k, int ix, int it) { return 1.0 + m + k + ix + it; };
    HandTable t = wide_table("cteq65", value);
    t.x = {0.0, 0.01, 0.1, 1.0};
    t.t_nodes = t_of({1.3, 10.0, 100.0, 1000.0});
    t.nmem = 52;
    testing::load_set(1, write_hand_table(dir, "52.set", t));
    testing::select_member(1, 52);
    EXPECT_NEAR(at(evolve(1, 0.1, 10.0), 0), 0.1 * (1 + 52 + 2 + 1), 1e-12);

    t.nmem = 53;
    testing::StopsThrow throws;
    testing::CapturedOutput out;
    const std::string more = write_hand_table(dir, "53.set", t);
    EXPECT_THROW(testing::load_set(1, more), frame::Stopped);
    EXPECT_EQ(out.text(), " fatal error:  nmem= " + frame::free_integer(53) + "  > nhess= " +
                              frame::free_integer(52) + "\n kelvor: cteq65read: " + more +
                              ": nmem = 53 is more members than the table holds\n");
}

TEST(Cteq65Read, RefusesTablesBeyondTheLimitsOfTheFormat) {
    // Evenly spaced nodes with both ends included; n must be at least 2 because of the division by
    // n - 1.
    auto nodes = [](std::size_t n, double first, double last) {
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = first + (last - first) * static_cast<double>(i) / static_cast<double>(n - 1);
        return v;
    };
    struct Case {
        const char* key;
        std::function<void(HandTable&)> change;
        std::string message;
    };
    // The nxtop and nttop in the messages are the last node's index, one less than the count: 206
    // nodes give 205. The npts case keeps both at allowed values, 200 and 25, so only the product
    // is refused: 201 * 26 nodes times 10 columns is 52260.
    const std::vector<Case> cases = {
        {"cteq65", [&](HandTable& t) { t.x = nodes(206, 0.0, 1.0); }, "cteq65read: PATH: nxtop = 205 is outside 3..204"},
        {"cteq66", [&](HandTable& t) { t.t_nodes = nodes(27, 1.0, 3.0); }, "cteq66read: PATH: nttop = 26 is outside 3..25"},
        {"cteq65c", [&](HandTable& t) {
             t.x = nodes(201, 0.0, 1.0);
             t.t_nodes = nodes(26, 1.0, 3.0);
         }, "cteq65cread: PATH: npts = 52260 exceeds 51000"},
        {"cteq65", [](HandTable& t) { t.t_nodes[3] = t.t_nodes[2]; }, "cteq65read: PATH: t node 3 = "},
    };
    testing::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        HandTable t = wide_table(c.key, [](int, int, int, int) { return 1.0; });
        c.change(t);
        const std::string path = write_hand_table(dir, "limits.set", t);
        testing::StopsThrow throws;
        testing::CapturedOutput out;
        EXPECT_THROW(testing::load_set(1, path), frame::Stopped);
        std::string expected = c.message;
        // The path is known only at run time, so PATH holds its place in the case list.
        expected.replace(expected.find("PATH"), 4, path);
        // Only the start is compared, one character longer for the leading space, because the t
        // node message goes on with a printed value.
        EXPECT_EQ(out.text().substr(0, expected.size() + 1), " " + expected);
    }
}

// The table holds 3 at every node, x = 1 included, so the zeros come from the rule for x = 1 and
// not from the data.
TEST(Cteq65Evolve, AtXOneEveryVariantGivesZeros) {
    testing::TempDir dir;
    for (const auto& entry : columns_by_key()) {
        const std::string& key = entry.first;
        testing::load_set(3, write_hand_table(dir, key + ".set", wide_table(key, [](int, int, int, int) { return 3.0; })));
        Densities zero{};
        EXPECT_EQ(evolve(3, 1.0, 10.0), zero) << key;
    }
}

TEST(Cteq65ReadDeathTest, AReadingFailureInAMemberBlockNamesTheFileAndLine) {
    testing::TempDir dir;
    HandTable t = wide_table("cteq65s", [](int, int, int, int) { return 1.0; });
    t.nmem = 2;
    std::vector<std::string> lines = testing::split_lines(hand_table_text(t));
    // Dropping the last three lines ends the file inside the values of the last member, after the
    // header and the earlier members have been read.
    lines.resize(lines.size() - 3);
    const std::string path = dir.write("short.set", testing::joined(lines));
    testing::expect_load_fails(path, path + ":[0-9]+: expected a real for item [0-9]+ of [0-9]+, found end of file");
}

}  // namespace
}  // namespace kelvor::cteqtest
