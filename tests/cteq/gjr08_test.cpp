// The GJR08 backend: its fixed lattice, zep_dfint, the columns a set carries
// by its name, the undefined region below 0.5 GeV^2, alpha_s from the table,
// and one table per slot.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "core/alphas.hpp"
#include "cteq/gjr08.hpp"
#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/cteq.h"
#include "kelvor/kelvor.h"
#include "tests/cteq/cteq_sets.hpp"

namespace kelvor::cteqtest {
namespace {

// Numbers of x and Q^2 nodes. The lattice holds the x nodes first, so Q^2 node k is at index nx +
// k, and there are 118 + 99 = 217 values in all.
constexpr int nx = 118, nq = 99;
const double nan = std::numeric_limits<double>::quiet_NaN();

std::vector<double> lattice() {
    const auto l = cteq::gjr08_lattice();
    return {l.begin(), l.end()};
}

// Only these two prefixes, in capitals, bring the columns -5 and -4, making nine values to a line
// instead of seven. Writer, layout and expectations all ask this function, so they agree on the
// columns of a name.
bool heavy_name(const std::string& name) {
    return name.rfind("GJR08VF", 0) == 0 || name.rfind("GJR08LO", 0) == 0;
}

// A GJR08 set by hand: value(m, column, x node j, Q^2 node k), from 0.
std::string write_gjr_table(const testing::TempDir& dir, const std::string& file, const std::string& name,
                            int nmem, const std::function<double(int, int, int, int)>& value) {
    std::string s = "KELVOR-SET 1\nname: " + name + "\nbackend: gjr08\nsection\n" + std::to_string(nmem) + " 0\n";
    const int first = heavy_name(name) ? -5 : -3;
    char buf[32];
    // Q^2 runs fastest within an x node, with one line for each lattice point and its columns side
    // by side. The table handed to zep_gjr08 differs: there x runs fastest and the columns lie
    // apart.
    for (int m = 0; m <= nmem; ++m)
        for (int j = 0; j < nx; ++j)
            for (int k = 0; k < nq; ++k) {
                for (int c = first; c <= 3; ++c) {
                    std::snprintf(buf, sizeof buf, " %.17g", value(m, c, j, k));
                    s += buf;
                }
                s += '\n';
            }
    return dir.write(file, s);
}

// The table of a GJR08 file laid out as zep_gjr08 takes it:
// [member][column -5..3][Q^2 node][x node], marked below 0.5 GeV^2 as the read marks it.
std::vector<double> spec_layout(const std::string& path, const std::string& name, int& nmem) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line) && line != "section") {
    }
    int ndef = 0;
    in >> nmem >> ndef;
    const int first = heavy_name(name) ? -5 : -3;
    const bool marked = name.rfind("GJR08LO", 0) != 0;
    const std::vector<double> grid = lattice();
    // Nine columns are laid out whatever the name, so in a seven-column set columns -5 and -4 stay
    // 0.
    std::vector<double> fgrid(static_cast<std::size_t>(nmem + 1) * 9 * nx * nq, 0.0);
    std::string word;
    for (int m = 0; m <= nmem; ++m)
        for (int j = 0; j < nx; ++j)
            for (int k = 0; k < nq; ++k)
                for (int c = first; c <= 3; ++c) {
                    in >> word;
                    double v = std::strtod(word.c_str(), nullptr);
                    // Six nodes, 0.3 to 0.45, are set to NaN here unless the set is leading order;
                    // an interpolation that uses one of them then gives NaN.
                    if (marked && grid[static_cast<std::size_t>(nx + k)] < 0.5) v = nan;
                    // Member 0, column -3, Q^2 node 1 and x node 2 give ((0 + 2) * 99 + 1) * 118 +
                    // 2 = 23484.
                    fgrid[((static_cast<std::size_t>(m) * 9 + static_cast<std::size_t>(c + 5)) * nq +
                           static_cast<std::size_t>(k)) * nx + static_cast<std::size_t>(j)] = v;
                }
    // The stream stays good only when something, at least a line end, follows the last word; a
    // missing value or a file ending right on the word fails.
    EXPECT_TRUE(in.good()) << "short GJR08 section in " << path;
    return fgrid;
}

// Equal bit for bit, or both NaN.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Gjr08Lattice, HoldsTheDecimalNodes) {
    const std::vector<double> g = lattice();
    ASSERT_EQ(g.size(), 217u);
    std::vector<std::string> text;
    const char* mantissa[] = {"1", "1.25", "1.6", "2", "2.5", "3.16", "4", "5", "6.3", "8"};
    for (int d = -9; d <= -2; ++d)
        for (const char* m : mantissa) text.push_back(std::string(m) + "e" + std::to_string(d));
    // to_string prints six decimals, and cutting to five characters drops the rounding error of
    // the sum: k = 1 gives 0.125.
    for (int k = 0; k <= 32; ++k) text.push_back(std::to_string(0.1 + 0.025 * k).substr(0, 5));
    for (const char* v : {"0.92", "0.94", "0.96", "0.98", "1"}) text.push_back(v);
    for (const char* v : {"0.3", "0.31", "0.35", "0.375", "0.4", "0.45", "0.5", "0.51", "0.525", "0.55",
                          "0.575", "0.6", "0.65", "0.7", "0.75", "0.8", "0.85", "0.9"})
        text.push_back(v);
    for (int d = 0; d <= 7; ++d)
        for (const char* m : mantissa) text.push_back(std::string(m) + "e" + std::to_string(d));
    text.push_back("1e8");
    ASSERT_EQ(text.size(), g.size());
    for (std::size_t i = 0; i < g.size(); ++i) {
        EXPECT_EQ(g[i], std::strtod(text[i].c_str(), nullptr)) << "node " << i << " (" << text[i] << ")";
        if (i != 0 && i != nx) {
            EXPECT_LT(g[i - 1], g[i]) << i;
        }
    }
}

double dfint(std::vector<int32_t> nent, std::vector<double> ent, std::vector<double> table, std::vector<double> arg) {
    std::int32_t narg = static_cast<std::int32_t>(nent.size());
    return zep_dfint(&narg, arg.data(), nent.data(), ent.data(), table.data());
}

TEST(ZepDfint, InterpolatesLinearlyAndContinuesTheEdgeIntervals) {
    // one dimension: nodes 0, 1, 3 with values 1, 3, -3
    const std::vector<int32_t> n1{3};
    const std::vector<double> e1{0, 1, 3}, v1{1, 3, -3};
    struct Case {
        double at, expected;
    };
    // Inside, 2 lies halfway from the value 3 to -3 and gives 0. Outside, the slope of the nearest
    // interval goes on: 1 - 2 = -1 at -1, and -3 - 2 * 3 = -9 at 5.
    for (Case c : {Case{0.5, 2}, Case{1, 3}, Case{2, 0}, Case{3, -3}, Case{-1, -1}, Case{5, -9}, Case{0, 1}})
        EXPECT_DOUBLE_EQ(dfint(n1, e1, v1, {c.at}), c.expected) << c.at;

    // a bilinear function in two and a trilinear one in three dimensions is reproduced
    std::mt19937_64 rng(2);
    // The range goes past the nodes in each dimension, so continuation beyond the edges is
    // compared too, not only points inside.
    std::uniform_real_distribution<double> u(-1.0, 5.0);
    const std::vector<double> xs{0, 1, 2, 4}, ys{0, 2, 3}, zs{-1, 1};
    auto f2 = [](double x, double y) { return 1 + 2 * x - y + 0.5 * x * y; };
    auto f3 = [](double x, double y, double z) { return 1 + 2 * x - y + 0.5 * x * y * z - z; };
    std::vector<double> t2, t3;
    for (double y : ys)
        for (double x : xs) t2.push_back(f2(x, y));
    for (double z : zs)
        for (double y : ys)
            for (double x : xs) t3.push_back(f3(x, y, z));
    std::vector<double> e2 = xs, e3 = xs;
    e2.insert(e2.end(), ys.begin(), ys.end());
    e3.insert(e3.end(), ys.begin(), ys.end());
    e3.insert(e3.end(), zs.begin(), zs.end());
    for (int n = 0; n < 200; ++n) {
        const double x = u(rng), y = u(rng), z = u(rng);
        EXPECT_NEAR(dfint({4, 3}, e2, t2, {x, y}), f2(x, y), 1e-11);
        EXPECT_NEAR(dfint({4, 3, 2}, e3, t3, {x, y, z}), f3(x, y, z), 1e-11);
    }
    // a dimension of one node contributes that node
    EXPECT_DOUBLE_EQ(dfint({3, 1}, {0, 1, 3, 7}, v1, {0.5, 123.0}), 2.0);
    // five dimensions of two nodes each: the mean at the centre
    std::vector<double> ent, table;
    for (int d = 0; d < 5; ++d) ent.insert(ent.end(), {0.0, 1.0});
    for (int i = 0; i < 32; ++i) table.push_back(i);
    EXPECT_DOUBLE_EQ(dfint({2, 2, 2, 2, 2}, ent, table, {0.5, 0.5, 0.5, 0.5, 0.5}), 15.5);
}

TEST(ZepDfint, APointOnANodeTakesThatNodeAlone) {
    // the GJR08 lattice at Q^2 = 0.5 exactly, with the nodes below it undefined
    {
        std::vector<double> grid = lattice();
        std::vector<double> table(static_cast<std::size_t>(nx) * nq, 2.0);
        // These are the six nodes below 0.5. NaN times a weight of 0 is still NaN, so the result
        // at 0.5 is defined only if the node below is left out of the sum altogether.
        for (int k = 0; k < 6; ++k)
            std::fill_n(table.begin() + static_cast<std::ptrdiff_t>(k) * nx, nx, nan);
        std::int32_t narg = 2, ng[2] = {nx, nq};
        double at_half[2] = {0.01, 0.5}, below[2] = {0.01, 0.49};
        EXPECT_DOUBLE_EQ(zep_dfint(&narg, at_half, ng, grid.data(), table.data()), 2.0);
        EXPECT_TRUE(std::isnan(zep_dfint(&narg, below, ng, grid.data(), table.data())));
    }
    // the node after x = 1 holds NaN: on the node the result stays defined
    const std::vector<double> e{0, 1, 2, 0, 1};
    const std::vector<double> t{1, 2, nan, 3, 4, nan};
    EXPECT_DOUBLE_EQ(dfint({3, 2}, e, t, {1.0, 0.0}), 2.0);
    // On x = 1 the values are 2 and 4 at the two nodes of the second dimension, and 0.75 * 2 +
    // 0.25 * 4 = 2.5; at 1.1 the NaN entries take part.
    EXPECT_DOUBLE_EQ(dfint({3, 2}, e, t, {1.0, 0.25}), 2.5);
    EXPECT_TRUE(std::isnan(dfint({3, 2}, e, t, {1.1, 0.25})));
    // on the last node of a dimension, nothing past it is read
    const std::vector<double> u{1, 2, 3, nan, 5, 6};
    EXPECT_DOUBLE_EQ(dfint({3, 2}, e, u, {2.0, 0.0}), 3.0);
}

TEST(ZepDfint, RefusesANumberOfDimensionsOutsideOneToFive) {
    for (std::int32_t narg : {0, 6, -1}) {
        testing::StopsThrow throws;
        testing::CapturedOutput out;
        double arg[6] = {}, ent[12] = {}, table[64] = {};
        std::int32_t nent[6] = {2, 2, 2, 2, 2, 2};
        EXPECT_THROW(zep_dfint(&narg, arg, nent, ent, table), frame::Stopped);
        EXPECT_EQ(out.text(), "       FUNCTION DFINT... NARG =" + frame::field_i(narg, 6) + " NOT WITHIN RANGE\n");
    }
    std::int32_t narg = 6;
    double arg[6] = {}, ent[12] = {}, table[64] = {};
    std::int32_t nent[6] = {2, 2, 2, 2, 2, 2};
    KELVOR_EXPECT_STOP(zep_dfint(&narg, arg, nent, ent, table), "FUNCTION DFINT\\.\\.\\. NARG =     6 NOT WITHIN RANGE");
}

TEST(Gjr08Evolve, IsTheBilinearInterpolationOfEachColumn) {
    testing::TempDir dir;
    std::vector<double> grid = lattice();
    std::int32_t ng[2] = {nx, nq};
    std::mt19937_64 rng(23);
    // Points are spread evenly in the logarithm and reach past both ends of each axis: x from
    // 1e-10 to 1.5 around 1e-9 to 1, Q^2 from 0.2 to 3e8 around 0.3 to 1e8.
    std::uniform_real_distribution<double> lx(std::log(1e-10), std::log(1.5)), lq(std::log(0.2), std::log(3e8));
    for (const std::string name : {"GJR08VFnlo", "GJR08FFnlo"}) {
        SCOPED_TRACE(name);
        const std::string path = write_model_set(dir, name + ".set", "gjr08", 1, {}, name);
        int nmem = 0;
        std::vector<double> fgrid = spec_layout(path, name, nmem);
        testing::load_set(1, path);
        testing::select_member(1, 1);
        std::vector<std::pair<double, double>> points;
        for (int n = 0; n < 2000; ++n) points.emplace_back(std::exp(lx(rng)), std::exp(lq(rng)));
        // Lattice points are added because a point on a node is treated apart, and random draws
        // hardly ever hit one.
        for (int j = 0; j < nx; j += 7)
            for (int k = 0; k < nq; k += 5) points.emplace_back(grid[static_cast<std::size_t>(j)], grid[static_cast<std::size_t>(nx + k)]);
        for (const auto& point : points) {
            double x = point.first;  // a plain variable: the lambda below takes it
            const double q2 = point.second;
            const double Q = std::sqrt(q2);
            // The square of the rounded root can differ from q2 in its last bits. evolve gets Q,
            // so the direct calls use Q * Q as well, or a comparison bit for bit could fail.
            double qq = Q * Q;
            std::int32_t member = 1;
            auto V = [&](std::int32_t column) { return zep_gjr08(&x, &qq, grid.data(), fgrid.data(), ng, &column, &member); };
            const Densities f = evolve(1, x, Q);
            const bool heavy = heavy_name(name);
            // Entries run from flavour -6 to 6. Columns -1 and -2 are ubar and dbar, the reverse
            // of the flavour codes, and 1 and 2 hold the valence parts of u and d, to which the
            // antiquark is added; strange, charm and bottom are the same for quark and antiquark.
            const double expected[13] = {0.0, heavy ? V(-5) : 0.0, heavy ? V(-4) : 0.0, V(-3), V(-1), V(-2), V(0),
                                         V(2) + V(-2), V(1) + V(-1), V(-3), heavy ? V(-4) : 0.0, heavy ? V(-5) : 0.0, 0.0};
            for (int i = 0; i < 13; ++i)
                ASSERT_TRUE(same(f[static_cast<std::size_t>(i)], expected[i]))
                    << "flavour " << i - 6 << " at x = " << x << ", Q^2 = " << q2 << ": " << f[static_cast<std::size_t>(i)]
                    << " against " << expected[i];
            std::int32_t three = 3;
            double first_x = 1e-9;
            double a = zep_gjr08(&first_x, &qq, grid.data(), fgrid.data(), ng, &three, &member);
            ASSERT_TRUE(same(alphas(1, Q), a)) << "alpha_s at Q^2 = " << q2;
        }
    }
}

// The same value at every lattice point, so interpolation returns it at any x and Q and only the
// choice of columns shows: column -5 gives 25, -4 gives 18, 0 gives 10.
double column_value(int, int c, int, int) { return c * c + 2.0 * c + 10.0; }

TEST(Gjr08Evolve, TheSetNameDecidesOnCharmAndBottom) {
    testing::TempDir dir;
    const double x = 0.01, Q = 10.0;
    // The last name starts like a VF set but in lower-case letters, and must count as one without
    // heavy columns.
    for (const std::string name : {"GJR08VFnlo", "GJR08LO", "GJR08FFnlo", "gjr08vf"}) {
        SCOPED_TRACE(name);
        testing::load_set(2, write_gjr_table(dir, "t.set", name, 0, column_value));
        const Densities f = evolve(2, x, Q);
        auto V = [](int c) { return column_value(0, c, 0, 0); };
        EXPECT_DOUBLE_EQ(at(f, 2), V(1) + V(-1));   // u = u valence + ubar
        EXPECT_DOUBLE_EQ(at(f, 1), V(2) + V(-2));   // d = d valence + dbar
        EXPECT_DOUBLE_EQ(at(f, -2), V(-1));
        EXPECT_DOUBLE_EQ(at(f, -1), V(-2));
        EXPECT_DOUBLE_EQ(at(f, 3), V(-3));
        EXPECT_DOUBLE_EQ(at(f, -3), V(-3));
        EXPECT_DOUBLE_EQ(at(f, 0), V(0));
        const bool heavy = heavy_name(name);
        for (int flavour : {4, -4}) EXPECT_DOUBLE_EQ(at(f, flavour), heavy ? V(-4) : 0.0) << flavour;
        for (int flavour : {5, -5}) EXPECT_DOUBLE_EQ(at(f, flavour), heavy ? V(-5) : 0.0) << flavour;
        EXPECT_EQ(at(f, 6), 0.0);
        EXPECT_EQ(at(f, -6), 0.0);
    }
}

// A Q whose square is q2 exactly, where the root or one of its neighbours has one.
double root_of(double q2) {
    // Squaring a rounded root may miss q2 in the last bits, which would put the point beside the
    // node. Where no neighbour fits, the plain root is returned, so callers may still land just
    // off the node.
    const double r = std::sqrt(q2);
    for (double c : {r, std::nextafter(r, 0.0), std::nextafter(r, 2 * r)})
        if (c * c == q2) return c;
    return r;
}

TEST(Gjr08Evolve, BelowHalfAGeVSquaredOnlyTheLeadingOrderSetIsDefined) {
    testing::TempDir dir;
    // Q^2 at 0.5 or just above: only the nodes from 0.5 on
    const double half = std::nextafter(std::sqrt(0.5), 1.0);
    ASSERT_GE(half * half, 0.5);
    for (const std::string name : {"GJR08VFnlo", "GJR08FFnlo", "GJR08LO"}) {
        SCOPED_TRACE(name);
        const bool lo = name == "GJR08LO";
        testing::load_set(1, write_gjr_table(dir, "t.set", name, 0, column_value));
        // 0.47 lies between the nodes 0.45 and 0.5 and is undefined through the lower one; 0.2
        // lies below the table and continues its first interval.
        for (double Q : {std::sqrt(0.3), std::sqrt(0.4), std::sqrt(0.47), std::sqrt(0.2)}) {
            const Densities f = evolve(1, 0.1, Q);
            // Charm and bottom are left out: they are plain zeros in the FF set, not NaN.
            for (int flavour = -3; flavour <= 3; ++flavour)
                EXPECT_EQ(std::isnan(at(f, flavour)), !lo) << "flavour " << flavour << " at Q = " << Q;
            EXPECT_EQ(std::isnan(alphas(1, Q)), !lo) << Q;
        }
        for (double Q : {half, std::sqrt(0.51), 3.0}) {
            const Densities f = evolve(1, 0.1, Q);
            for (int flavour = -5; flavour <= 5; ++flavour) EXPECT_FALSE(std::isnan(at(f, flavour))) << Q;
            EXPECT_FALSE(std::isnan(alphas(1, Q)));
        }
    }
}

TEST(Gjr08Alphas, ComesFromColumnThreeAtTheFirstXNode) {
    testing::TempDir dir;
    const std::vector<double> grid = lattice();
    // alpha_s column: 0.1 + j/1000 + k/100, so the first x node is visible
    auto value = [](int, int c, int j, int k) { return c == 3 ? 0.1 + j / 1000.0 + k / 100.0 : 1.0; };
    // A leading-order name keeps the nodes below 0.5 defined, so the first one, 0.3, can be asked
    // for.
    testing::load_set(1, write_gjr_table(dir, "lo.set", "GJR08LO", 0, value));
    const double q2_first = grid[nx];
    EXPECT_DOUBLE_EQ(alphas(1, root_of(q2_first)), 0.1);   // Q^2 = 0.3, the table value
    const double q2a = grid[nx + 40], q2b = grid[nx + 41];
    EXPECT_DOUBLE_EQ(alphas(1, root_of(q2a)), 0.1 + 0.40);
    // Nodes 40 and 41 hold 0.5 and 0.51, so halfway in Q^2, not in Q or its logarithm, gives
    // 0.505.
    EXPECT_NEAR(alphas(1, std::sqrt(0.5 * (q2a + q2b))), 0.1 + 0.405, 1e-12);  // linear in Q^2
    evolve(1, 0.5, 10.0);  // whatever x the caller used last
    EXPECT_NEAR(alphas(1, std::sqrt(0.5 * (q2a + q2b))), 0.1 + 0.405, 1e-12);
}

TEST(Gjr08Alphas, AnswersTheHeadersAlphaS) {
    testing::TempDir dir;
    for (int order : {0, 1}) {
        const std::string name = order == 0 ? "GJR08LO" : "GJR08VFnlo";
        testing::load_set(1, write_model_set(dir, "m.set", "gjr08", 0, {}, name, order));
        // on a node the table's value: the core's running from the header's alpha_s(MZ)
        const core::RunResult r = core::run_alphas({0.118, 91.1876, order + 1, {1.4, 4.75, 175.0}, 6}, 100.0);
        // Q = 100 squares to 1e4 exactly, which is a node, so no interpolation enters and the
        // values can be compared for equality.
        EXPECT_EQ(alphas(1, 100.0), r.alphas);
        // The square of 91.1876 is about 8315, between the nodes 8000 and 10000; the straight line
        // between them accounts for the tolerance.
        EXPECT_NEAR(alphas(1, 91.1876), 0.118, 5e-5);  // between nodes: linear in Q^2
    }
}

TEST(Gjr08Slots, EachSlotKeepsItsOwnTable) {
    testing::TempDir dir;
    testing::load_set(1, write_gjr_table(dir, "a.set", "GJR08VFnlo", 0, [](int, int c, int, int) { return 1.0 + c; }));
    const Densities a = evolve(1, 0.01, 10.0);
    // Member 1 of this set holds 6 + c, against 1 + c in the other slot, so a mixed-up table would
    // show; column 0 gives the 6 checked at the end.
    testing::load_set(2, write_gjr_table(dir, "b.set", "GJR08FFnlo", 1, [](int m, int c, int, int) { return 5.0 + c + m; }));
    testing::select_member(2, 1);
    const Densities b = evolve(2, 0.01, 10.0);
    EXPECT_NE(a, b);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(evolve(1, 0.01, 10.0), a);
        EXPECT_EQ(evolve(2, 0.01, 10.0), b);
    }
    EXPECT_DOUBLE_EQ(at(b, 0), 6.0);
    // Charm reads column -4, which holds 1 - 4 = -3: negative values come through without being
    // cut at 0.
    EXPECT_DOUBLE_EQ(at(a, 4), -3.0);
}

TEST(Gjr08Read, HoldsAsManyMembersAsTheSetHas) {
    testing::TempDir dir;
    testing::load_set(1, write_gjr_table(dir, "big.set", "GJR08FFnlo", 27, [](int m, int, int, int) { return 1.0 + m; }));
    EXPECT_EQ(NAME.nmem[0], 27);
    testing::select_member(1, 27);
    EXPECT_DOUBLE_EQ(at(evolve(1, 0.01, 10.0), 0), 28.0);
}

TEST(Gjr08ReadDeathTest, RefusesANegativeMemberCountAndReportsReadingFailures) {
    testing::TempDir dir;
    {
        testing::StopsThrow throws;
        testing::CapturedOutput out;
        const std::string path = dir.write("neg.set", "KELVOR-SET 1\nname: GJR08FFnlo\nbackend: gjr08\nsection\n-1 0\n");
        EXPECT_THROW(testing::load_set(1, path), frame::Stopped);
        EXPECT_EQ(out.text(), " gjrread: " + path + ": nmem = -1 is negative\n");
    }
    std::string text = "KELVOR-SET 1\nname: GJR08VFnlo\nbackend: gjr08\nsection\n0 0\n";
    // Nine values to a line, as the VF name asks. Four header lines, the counts and these 100
    // lines make 105, so the faulty line is number 106 of the file and its x is item 5.
    for (int i = 0; i < 100; ++i) text += " 1 2 3 4 5 6 7 8 0.1\n";
    text += " 1 2 3 4 x 6 7 8 0.1\n";
    const std::string path = dir.write("bad.set", text);
    testing::expect_load_fails(path, path + ":106: expected a real for item 5 of 9, found 'x'");
}

}  // namespace
}  // namespace kelvor::cteqtest
