// h1evolve through the public interface: stored values at the nodes, the
// model between them, the assembly of the thirteen densities, continuation
// outside the lattice, and the single-precision arithmetic bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>

#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "tests/fits/h1/h1_sets.hpp"
#include "tools/model.hpp"

namespace kelvor::h1test {
namespace {

// The thirteen entries from the eight stored densities (file order dv, dbar,
// uv, ubar, s, c, b, g), the two valence sums in single precision.
Densities assemble(const std::array<float, 8>& v) {
    const auto w = [](float a) { return static_cast<double>(a); };
    return {0.0,  w(v[6]), w(v[5]), w(v[4]),        w(v[3]),        w(v[1]), w(v[7]),
            w(v[0] + v[1]), w(v[2] + v[3]), w(v[4]), w(v[5]), w(v[6]), 0.0};
}

// The evaluation written out plainly over the table in file order: linear
// cell searches, single-precision differences, double-precision sums.
Densities reference_evolve(const H1Table& t, int m, double x, double Q) {
    const float q2 = static_cast<float>(Q * Q);
    const float lnx = static_cast<float>(std::log(x));
    const float lnq2 = std::log(q2);
    std::array<float, 86> q2l;
    for (int j = 0; j < 86; ++j) q2l[j] = std::log(t.q2[j]);
    int i = 98, j = 84;
    for (int n = 1; n < 100; ++n)
        if (t.xl[n] > lnx || t.xl[n] >= 0.0f) {
            i = n - 1;
            break;
        }
    for (int n = 1; n < 86; ++n)
        if (q2l[n] > lnq2) {
            j = n - 1;
            break;
        }
    const float dx = lnx - t.xl[i], wx = t.xl[i + 1] - t.xl[i];
    const float dq = lnq2 - q2l[j], wq = q2l[j + 1] - q2l[j];
    const double tt = double(dx) / double(wx), uu = double(dq) / double(wq);
    std::array<float, 8> v;
    for (int k = 0; k < 8; ++k) {
        const float a = t.value(m, k, i, j), b = t.value(m, k, i + 1, j);
        const float c = t.value(m, k, i, j + 1), d = t.value(m, k, i + 1, j + 1);
        const float ba = b - a, ca = c - a, abcd = a + d - b - c;
        v[k] = static_cast<float>(double(a) + double(ba) * tt + double(ca) * uu +
                                  double(abcd) * tt * uu);
    }
    return assemble(v);
}

// A model set with members 0..2, written once for the suite. Held by pointer:
// a death test's child must not remove the directory on its way out.
class H1ModelSet : public testing::SetSuite<H1ModelSet, H1Table> {
public:
    static std::string write(const testing::TempDir& dir) { return write_model_set(dir, "model.h1", 2); }
    static H1Table parse(const std::string& path) { return parse_h1_file(path); }
};

TEST_F(H1ModelSet, ReturnsTheStoredValuesAtLatticeNodes) {
    const H1Table& t = *reference;
    for (int m : {0, 2}) {
        select(1, m);
        for (int i : {0, 1, 50, 98, 99}) {
            for (int j : {0, 1, 40, 84, 85}) {
                const double x = std::exp(double(t.xl[i]));
                const double Q = std::sqrt(double(t.q2[j]));
                ASSERT_EQ(static_cast<float>(std::log(x)), t.xl[i]);
                ASSERT_EQ(static_cast<float>(Q * Q), t.q2[j]);
                std::array<float, 8> stored;
                for (int k = 0; k < 8; ++k) stored[k] = t.value(m, k, i, j);
                const Densities want = assemble(stored), got = xf(1, x, Q);
                for (int fl = -6; fl <= 6; ++fl) {
                    SCOPED_TRACE(::testing::Message() << "member " << m << " node (" << i << ", "
                                                    << j << ") flavour " << fl);
                    // the last node of either table is reached with t or u = 1
                    if (i < 99 && j < 85)
                        EXPECT_EQ(at(got, fl), at(want, fl));
                    else
                        EXPECT_FLOAT_EQ(at(got, fl), at(want, fl));
                }
            }
        }
    }
}

// (f(l + h) - 2 f(l) + f(l - h)) h^2 / 8: the size of the bilinear error over
// a cell of width h, from the curvature of f along one variable.
double curvature_error(const std::function<double(double)>& f, double l, double h) {
    return std::fabs(f(l + h) - 2.0 * f(l) + f(l - h)) / 8.0;
}

TEST_F(H1ModelSet, AgreesWithTheModelBetweenNodesWithinTheBilinearError) {
    const tools::ReferenceModel model;
    const H1Table& t = *reference;
    const double hx = double(t.xl[1]) - double(t.xl[0]);
    const double hq = std::log(double(t.q2[1])) - std::log(double(t.q2[0]));
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> lnx(std::log(1e-4), std::log(0.3));
    std::uniform_real_distribution<double> lnq2(std::log(1.0), std::log(1e5));
    for (int m : {0, 2}) {
        select(1, m);
        for (int n = 0; n < 200; ++n) {
            const double l = lnx(rng), L = lnq2(rng);
            const Densities got = xf(1, std::exp(l), std::sqrt(std::exp(L)));
            for (int fl = -5; fl <= 5; ++fl) {
                const double heavy_mass = fl == 4 || fl == -4   ? model.charm_mass
                                          : fl == 5 || fl == -5 ? model.bottom_mass
                                                                : 0.0;
                // a heavy quark has a kink at its threshold; test it clear of it
                if (L < std::log(3.0 * heavy_mass * heavy_mass)) continue;
                auto in_x = [&](double v) { return model.xf(fl, std::exp(v), std::exp(L), m); };
                auto in_q2 = [&](double v) { return model.xf(fl, std::exp(l), std::exp(v), m); };
                const double want = in_x(l);
                const double bound = 2.0 * (curvature_error(in_x, l, hx) +
                                            curvature_error(in_q2, L, hq)) +
                                     2e-5 * std::fabs(want) + 1e-9;
                EXPECT_NEAR(at(got, fl), want, bound)
                    << "member " << m << " flavour " << fl << " x " << std::exp(l) << " Q^2 "
                    << std::exp(L);
            }
        }
    }
}

TEST_F(H1ModelSet, MatchesTheSinglePrecisionBilinearArithmeticBitForBit) {
    std::mt19937 rng(11);
    // inside and outside the lattice on every side
    std::uniform_real_distribution<double> lnx(std::log(1e-6), std::log(1.5));
    std::uniform_real_distribution<double> lnQ(std::log(0.3), std::log(2000.0));
    for (int m : {0, 1, 2}) {
        select(1, m);
        for (int n = 0; n < 500; ++n) {
            const double x = std::exp(lnx(rng)), Q = std::exp(lnQ(rng));
            const Densities want = reference_evolve(*reference, m, x, Q), got = xf(1, x, Q);
            for (int k = 0; k < 13; ++k)
                ASSERT_EQ(got[k], want[k]) << "member " << m << " x " << x << " Q " << Q
                                           << " flavour " << k - 6;
        }
    }
}

// NaN in, NaN out; other inputs outside (0, 1] x (0, inf) stay inside the
// tables (the sanitizers watch) and follow the arithmetic.
TEST_F(H1ModelSet, GuardsAgainstNonFiniteAndOutOfRangeInputs) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, Q;
        bool all_nan;
        bool finite;
    } cases[] = {
        {nan, 10.0, true, false},   {0.1, nan, true, false},   {-0.1, 10.0, true, false},
        {-inf, 10.0, true, false},  {1e-300, 10.0, false, true}, {0.1, 1e-10, false, true},
        {0.0, 10.0, false, false},  {inf, 10.0, false, false}, {0.1, 0.0, false, false},
        {0.1, inf, false, false},   {0.1, 1e300, false, false}, {1e300, 1e300, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "x " << c.x << " Q " << c.Q);
        const Densities f = xf(1, c.x, c.Q);
        for (int k = 0; k < 13; ++k) {
            if (c.all_nan) {
                EXPECT_TRUE(std::isnan(f[k])) << "flavour " << k - 6;
            } else if (c.finite) {
                EXPECT_TRUE(std::isfinite(f[k])) << "flavour " << k - 6;
            }
        }
        if (!c.all_nan) {
            EXPECT_EQ(at(f, 6), 0.0);
            EXPECT_EQ(at(f, -6), 0.0);
        }
    }
    // Q enters squared
    EXPECT_EQ(xf(1, 0.01, -10.0), xf(1, 0.01, 10.0));
}

// The core never asks for a member the set lacks; a direct call that does is
// stopped rather than read past the slot's table.
TEST_F(H1ModelSet, StopsOnAMemberTheSlotsSetDoesNotHold) {
    xf(1, 0.1, 10.0);  // slot 1 current
    std::int32_t slot = 1, member = 3;
    setnmem(&slot, &member);
    double x = 0.1, Q = 10.0, f[13];
    testing::CapturedOutput out;
    testing::StopsThrow throws;
    EXPECT_THROW(h1evolve(&x, &Q, f), frame::Stopped);
    EXPECT_EQ(out.text(), " h1evolve: slot 1 holds no H1 member 3\n");
}

// Hand-made lattices with densities 50 (k + 1) + 10 m + 0.01 i^2 + 0.02 j^2 +
// 0.001 i j at node (i, j) of flavour k and member m: exact in the file, and
// curved in i and j so the cell that extrapolates shows in the result.
double lattice_value(int m, int k, double i, double j) {
    return 50.0 * (k + 1) + 10.0 * m + 0.01 * i * i + 0.02 * j * j + 0.001 * i * j;
}

// What bilinear evaluation in cell (c, d) at (t, u) gives for lattice_value:
// the chords of i^2 and j^2, the i j term exactly.
double in_cell(int m, int k, int c, int d, double t, double u) {
    return 50.0 * (k + 1) + 10.0 * m + 0.01 * (c * c + (2 * c + 1) * t) +
           0.02 * (d * d + (2 * d + 1) * u) + 0.001 * (c + t) * (d + u);
}

// The three lattices, written once for the suite (held by pointer, as above).
class H1HandLattice : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new testing::TempDir;
        written = new std::map<int, std::string>;
    }
    static void TearDownTestSuite() {
        delete written;
        delete dir;
    }

    // ln x nodes (i - 99 + shift) / 10: shift 0 ends at ln 1 = 0, -1 just
    // below it, +1 puts node 99 at 0 and node 100 above it. swapped: node 11
    // (from 1) moves up to -0.05, out of order.
    static const std::string& lattice(int shift, bool swapped = false) {
        auto [it, fresh] = written->try_emplace(2 * shift + (swapped ? 1 : 0));
        if (fresh) {
            std::vector<double> xl(100), q2(86);
            for (int i = 0; i < 100; ++i) xl[i] = (i - 99 + shift) / 10.0;
            if (swapped) xl[10] = -0.05;
            for (int j = 0; j < 86; ++j) q2[j] = std::exp(0.12 * j);
            it->second = write_h1_file(
                *dir, "lattice" + std::to_string(it->first + 2) + ".h1", 2, xl, q2,
                [](int m, int k, int i, int j) { return lattice_value(m, k, i, j); });
        }
        return it->second;
    }
    static testing::TempDir* dir;
    static std::map<int, std::string>* written;  // shift -> path
};
testing::TempDir* H1HandLattice::dir = nullptr;
std::map<int, std::string>* H1HandLattice::written = nullptr;

TEST_F(H1HandLattice, AssemblesTheThirteenDensitiesFromTheEightStored) {
    const std::string& path = lattice(0);
    const H1Table t = parse_h1_file(path);
    load(1, path);
    for (int m : {0, 2}) {
        select(1, m);
        const int i = 30, j = 20;
        const Densities f = xf(1, std::exp(double(t.xl[i])), std::sqrt(double(t.q2[j])));
        std::array<float, 8> v;  // dv, dbar, uv, ubar, s, c, b, g
        for (int k = 0; k < 8; ++k) v[k] = static_cast<float>(lattice_value(m, k, i, j));
        const auto w = [](float a) { return static_cast<double>(a); };
        EXPECT_EQ(at(f, -6), 0.0);
        EXPECT_EQ(at(f, 6), 0.0);
        EXPECT_EQ(at(f, 1), w(v[0] + v[1]));  // d = dv + dbar, summed in single precision
        EXPECT_EQ(at(f, -1), w(v[1]));
        EXPECT_EQ(at(f, 2), w(v[2] + v[3]));
        EXPECT_EQ(at(f, -2), w(v[3]));
        EXPECT_EQ(at(f, 0), w(v[7]));
        for (int q : {3, 4, 5}) {
            EXPECT_EQ(at(f, q), w(v[q + 1])) << "flavour " << q;
            EXPECT_EQ(at(f, -q), at(f, q)) << "flavour " << q;
        }
    }
}

TEST_F(H1HandLattice, ContinuesTheEndCellsLinearlyOutsideTheLattice) {
    struct Case {
        const char* what;
        int shift;  // the lattice, as in lattice()
        double lnx, lnq2;
        int cell_x, cell_q2;  // counted from 0: cell n lies between nodes n and n + 1
        bool swapped = false;
    } cases[] = {
        {"inside", 0, -5.03, 3.05, 48, 25},
        {"x below the first node", 0, -10.5, 3.05, 0, 25},
        {"Q^2 below the first node", 0, -5.03, -1.0, 48, 0},
        {"Q^2 above the last node", 0, -5.03, 11.0, 48, 84},
        {"both below", 0, -12.0, -2.0, 0, 0},
        {"x = 1 on the last node ln 1 = 0", 0, 0.0, 3.05, 98, 25},
        {"x above 1, last node at ln 1 = 0", 0, std::log(3.0), 11.0, 98, 84},
        {"x = 1 past a last node below ln 1", -1, 0.0, 3.05, 98, 25},
        {"a node at ln 1 = 0 before the last ends the search", 1, 0.05, 3.05, 97, 25},
        // the first node above ln x closes the cell, even out of order
        {"a node out of order", 0, -2.45, 3.05, 9, 25, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& path = lattice(c.shift, c.swapped);
        const H1Table t = parse_h1_file(path);
        load(1, path);
        const double x = std::exp(c.lnx), Q = std::sqrt(std::exp(c.lnq2));
        const double lx = static_cast<float>(std::log(x));
        const double lq = std::log(static_cast<float>(Q * Q));
        const double tt = (lx - t.xl[c.cell_x]) / (double(t.xl[c.cell_x + 1]) - t.xl[c.cell_x]);
        const double lo = std::log(t.q2[c.cell_q2]), hi = std::log(t.q2[c.cell_q2 + 1]);
        const double uu = (lq - lo) / (hi - lo);
        // single-precision rounding of the corners, magnified by t, u and t u
        const double tolerance = 1e-4 * (1 + std::fabs(tt)) * (1 + std::fabs(uu));
        for (int m : {0, 2}) {
            select(1, m);
            const Densities f = xf(1, x, Q);
            EXPECT_NEAR(at(f, -1), in_cell(m, 1, c.cell_x, c.cell_q2, tt, uu), tolerance)
                << "member " << m << " t " << tt << " u " << uu;
            EXPECT_NEAR(at(f, 0), in_cell(m, 7, c.cell_x, c.cell_q2, tt, uu), tolerance)
                << "member " << m << " t " << tt << " u " << uu;
        }
    }
}

}  // namespace
}  // namespace kelvor::h1test
