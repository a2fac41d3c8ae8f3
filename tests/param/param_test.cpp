// The parametrised backend: the closed form per flavour and member, the edges
// of its domain, alpha_s from the header, the reading faults, and the writer's
// fit of the reference model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/alphas.hpp"
#include "kelvor/kelvor.h"
#include "tests/support/testing.hpp"
#include "tools/model.hpp"
#include "tools/set_writer.hpp"

namespace {

using kelvor::testing::TempDir;
using kelvor::testing::load_set;
using kelvor::testing::select_member;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// One term: N, threshold mass, then a, b, c, d, e each as (p0, p1, p2) in s.
struct TermSpec {
    // A norm of 0 means the term is absent, and a mass of 0 that it has no threshold.
    double norm = 0.0, mass = 0.0;
    double p[5][3] = {};
};

struct Scales {
    // expect_form evaluates with these defaults, so a set it checks must have been written with
    // them too.
    double lambda = 0.25, q0 = 1.3, qfreeze = 0.6;
};

// The documented form, written out plainly.
double term_value(const TermSpec& t, const Scales& sc, double x, double Q) {
    if (t.norm == 0.0) return 0.0;
    // Q is raised to the freezing scale before anything else uses it, including the threshold
    // test, so results are constant below 0.6.
    const double q = std::max(Q, sc.qfreeze);
    const double l2 = sc.lambda * sc.lambda;
    // At Q = q0 the two logarithms are equal, their ratio is 1 and s is 0, leaving the p0
    // coefficients alone. At the freezing scale 0.6 it is log(1.751 / 3.297), about -0.633. Both q
    // and q0 must lie above lambda, or the outer logarithm has no real value.
    const double s = std::log(std::log(q * q / l2) / std::log(sc.q0 * sc.q0 / l2));
    double h = 1.0;
    if (t.mass > 0.0) {
        // Below the mass the logarithm would be negative and so would the density. At the mass it
        // is 0, so the term starts without a jump.
        if (!(q > t.mass)) return 0.0;
        h = std::log(q * q / (t.mass * t.mass));
    }
    double v[5];
    for (int f = 0; f < 5; ++f) v[f] = t.p[f][0] + t.p[f][1] * s + t.p[f][2] * s * s;
    // At x = 1 with v[1] = 0 the factor is pow(0, 0), which C++ defines as 1, so such a term
    // survives there; for v[1] > 0 it vanishes.
    return t.norm * h * std::pow(x, v[0]) * std::pow(1.0 - x, v[1]) *
           std::exp(v[2] + v[3] * std::sqrt(x) + v[4] * x);
}

// Terms for member m, flavour k (-6..6): distinct shapes, thresholds for the
// heavy quarks, a second term for u and d.
void member_terms(int m, int k, TermSpec& first, TermSpec& second) {
    // j runs from 1 to 13, which gives each flavour its own norm and exponents: 1.1 for k = -6 and
    // 2.4 for k = 6 with m = 2. A swapped flavour or member therefore changes the value.
    const double j = k + 7, mm = m;
    first.norm = 1.0 + 0.1 * j + 0.05 * mm;
    first.mass = std::abs(k) >= 4 ? (std::abs(k) == 4 ? 1.5 : std::abs(k) == 5 ? 4.5 : 170.0) : 0.0;
    const double base[5][3] = {{-0.2 + 0.01 * j, -0.1, 0.02},
                               {3.0 + 0.1 * j, 0.8, -0.05},
                               {-1.0 + 0.05 * mm, 0.3, 0.01},
                               {0.5, -0.2 * mm, 0.0},
                               {-0.4, 0.1, 0.03 * j}};
    // Both arrays are five rows of three doubles, so the bytes line up; a change to the shape of
    // TermSpec::p has to be made here as well.
    std::memcpy(first.p, base, sizeof base);
    // Reset first, so flavours without a second term get a norm of 0 even when the caller passes
    // in a used object.
    second = TermSpec{};
    if (k == 1 || k == 2) {
        second.norm = 0.7;
        const double valence[5][3] = {{0.6, 0.0, 0.0}, {2.5 + mm, 1.0, 0.0}, {0.1, 0.0, 0.0},
                                      {1.2, 0.0, 0.0}, {0.0, 0.0, 0.0}};
        std::memcpy(second.p, valence, sizeof valence);
    }
}

std::string term_line(const TermSpec& t) {
    std::ostringstream s;
    // Seventeen significant digits bring a double back unchanged from text, so the loaded
    // coefficients are those of member_terms and the tight tolerance of expect_form can hold.
    s.precision(17);
    // A line carries 17 numbers: norm, mass and the 5 times 3 coefficients.
    s << ' ' << t.norm << ' ' << t.mass;
    for (const auto& f : t.p)
        for (double c : f) s << ' ' << c;
    return s.str() + "\n";
}

std::string header(int order_alphas = 1) {
    // The reference of 0.118 at 91.1876 is repeated by value in the alpha_s test, so the two have
    // to change together.
    return "KELVOR-SET 1\nname: ParamTest\nbackend: param\norder-alphas: " +
           std::to_string(order_alphas) + "\nalphas-ref: 0.118 91.1876\nsection\n";
}

std::string section(int nmem, const Scales& sc = {}) {
    std::ostringstream s;
    s.precision(17);
    s << ' ' << nmem << " 3\n " << sc.lambda << ' ' << sc.q0 << ' ' << sc.qfreeze << '\n';
    for (int m = 0; m <= nmem; ++m) {
        s << ' ' << m << '\n';
        for (int k = -6; k <= 6; ++k) {
            TermSpec a, b;
            member_terms(m, k, a, b);
            s << term_line(a) << term_line(b);
        }
    }
    return s.str();
}

// Returns 13 values with flavour k at index k + 6, so index 6 is k = 0.
std::vector<double> densities(int nset, double x, double Q) {
    std::vector<double> f(13);
    std::int32_t n = nset;
    evolvepdfm(&n, &x, &Q, f.data());
    return f;
}

void expect_form(int nset, int m, double x, double Q) {
    const auto f = densities(nset, x, Q);
    for (int k = -6; k <= 6; ++k) {
        TermSpec a, b;
        member_terms(m, k, a, b);
        const double expected = term_value(a, Scales{}, x, Q) + term_value(b, Scales{}, x, Q);
        // The tolerance is relative, so where the closed form gives 0, as for a heavy flavour
        // below its mass, the library has to return exactly 0.
        EXPECT_NEAR(f[k + 6], expected, 1e-13 * std::fabs(expected))
            << "member " << m << " flavour " << k << " x " << x << " Q " << Q;
    }
}

TEST(ParamEvolve, EvaluatesTheClosedFormOfEachFlavourAndMember) {
    TempDir dir;
    load_set(2, dir.write("p.QXpdf", header() + section(2)));
    std::int32_t two = 2, n = -1;
    numberpdfm(&two, &n);
    EXPECT_EQ(n, 2);
    // Slot 2 is entry 1, and the 3 comes from the count line that section() writes.
    EXPECT_EQ(NAME.ndef[1], 3);
    // The order goes up and back down, so the selected member cannot be mistaken for the one
    // loaded last or for a running counter.
    for (int m : {0, 2, 1}) {
        select_member(2, m);
        // below the freezing scale, near the charm and bottom thresholds, far up
        for (double Q : {0.3, 0.6, 1.3, 1.6, 4.6, 10.0, 200.0, 1e4})
            for (double x : {1e-7, 1e-3, 0.2, 0.75, 0.999}) expect_form(2, m, x, Q);
    }
}

TEST(ParamEvolve, DomainEdges) {
    TempDir dir;
    load_set(1, dir.write("p.QXpdf", header() + section(0)));
    // Below the freezing scale, Q = 0 included, the densities are those at it.
    EXPECT_EQ(densities(1, 0.1, 0.0), densities(1, 0.1, 0.6));
    // Exact equality is right here: both scales are raised to the same 0.6 before any arithmetic.
    EXPECT_EQ(densities(1, 0.1, 0.2), densities(1, 0.1, 0.6));
    // At and below a threshold mass a heavy flavour is zero; just above, small.
    EXPECT_EQ(densities(1, 0.1, 1.5)[6 + 4], 0.0);
    // The threshold factor here is log(q^2 / m^2), about 2 * 1e-7 / 1.5 = 1.3e-7: positive, yet
    // small enough for the upper bound on the next line.
    EXPECT_GT(densities(1, 0.1, 1.5000001)[6 + 4], 0.0);
    EXPECT_LT(densities(1, 0.1, 1.5000001)[6 + 4], 1e-6);
    // x = 1: (1 - x)^b vanishes for b > 0 (every term here)
    for (double v : densities(1, 1.0, 10.0)) EXPECT_EQ(v, 0.0);

    struct Outside {
        double x, Q;
    };
    // Each point has one bad coordinate and one good one, so the two checks are tested apart. Q =
    // 0 is not among them because it counts as below the freezing scale, while Q = -1 is outside.
    for (const Outside& p : {Outside{0.0, 10}, Outside{-0.1, 10}, Outside{1.0000001, 10},
                             Outside{nan, 10}, Outside{0.1, nan}, Outside{0.1, -1.0},
                             Outside{0.1, std::numeric_limits<double>::infinity()}}) {
        // All 13 flavours have to be NaN, and isnan is needed because a NaN does not compare equal
        // even to itself.
        for (double v : densities(1, p.x, p.Q)) EXPECT_TRUE(std::isnan(v)) << p.x << " " << p.Q;
    }
}

TEST(ParamEvolve, ATermWithoutLargeXPowerKeepsItsValueAtXOne) {
    TempDir dir;
    TermSpec flat;
    // The rows for a and b stay 0, so both powers are 1 at x = 1 and just the norm and the
    // exponential remain.
    flat.norm = 2.0;
    flat.p[2][0] = 0.5;  // c: 2 e^(0.5 + 0.25) at x = 1
    flat.p[4][0] = 0.25;
    std::string text = header() + " 0 0\n 0.25 1.3 0.6\n 0\n";
    // Flavour 0 alone gets the term. The others still need their two lines, since the reader
    // expects 26 for a member.
    for (int k = -6; k <= 6; ++k) text += term_line(k == 0 ? flat : TermSpec{}) + term_line(TermSpec{});
    load_set(1, dir.write("flat.QXpdf", text));
    const auto f = densities(1, 1.0, 50.0);
    // 2 * e^0.75 is about 4.234.
    EXPECT_DOUBLE_EQ(f[6], 2.0 * std::exp(0.75));
    EXPECT_EQ(f[7], 0.0);
}

TEST(ParamAlphas, RunsFromTheHeadersReference) {
    TempDir dir;
    load_set(3, dir.write("p.QXpdf", header(1) + section(1)));
    for (int m : {0, 1}) {
        // alpha_s belongs to the header, so both members have to give the same numbers.
        select_member(3, m);
        std::int32_t three = 3;
        double mz = 91.1876;
        EXPECT_NEAR(alphaspdfm(&three, &mz), 0.118, 1e-15);
        // between the bottom and top thresholds: five flavours from the Z mass
        double q = 30.0, q2 = q * q, q2ref = mz * mz, asref = 0.118;
        // Two loops go with the order-alphas of 1 in the header. The flag starts at -1 so that the
        // 0 asserted below must come from the call.
        std::int32_t loops = 2, nf = 5, flag = -1;
        const double expected = a0toa1(&q2, &q2ref, &asref, &loops, &nf, &flag);
        ASSERT_EQ(flag, 0);
        EXPECT_NEAR(alphaspdfm(&three, &q), expected, 1e-14);
    }
}

struct ReadFault {
    const char* what;
    std::string text;
    // Matched as a regular expression, which is why some cases contain .* or [0-9]+.
    const char* message;
};

class ParamReadFaults : public ::testing::TestWithParam<ReadFault> {};

TEST_P(ParamReadFaults, StopNamingFileAndLine) {
    TempDir dir;
    const std::string path = dir.write("bad.QXpdf", GetParam().text);
    KELVOR_EXPECT_STOP(load_set(1, path), GetParam().message);
}

std::string with_line(std::string text, int line, const std::string& replacement) {
    std::size_t at = 0;
    for (int n = 1; n < line; ++n) at = text.find('\n', at) + 1;
    // The newline itself is kept, so later lines keep their numbers and the expected messages stay
    // right.
    return text.replace(at, text.find('\n', at) - at, replacement);
}

// The header has 6 lines: the section's count line is line 7, the scales 8,
// member 0's label 9 and its terms 10..35.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamReadFaults,
    ::testing::Values(
        ReadFault{"negative member count", header() + " -1 0\n 0.25 1.3 0.6\n",
                  "bad.QXpdf:7: nmem = -1, but a parametrised set holds members 0..10000"},
        ReadFault{"member count above the limit", header() + " 10001 0\n 0.25 1.3 0.6\n",
                  "bad.QXpdf:7: nmem = 10001"},
        ReadFault{"huge member count over a short file", header() + " 9999 0\n 0.25 1.3 0.6\n 0\n",
                  "bad.QXpdf:10: expected"},
        // two members of 27 lines each after the header, counts and scales
        ReadFault{"member count beyond the members the file holds",
                  with_line(header() + section(1), 7, " 3 3"),
                  "bad.QXpdf:63: nmem = 3, but the section ends after 2 members"},
        ReadFault{"Lambda zero", with_line(header() + section(0), 8, " 0 1.3 0.6"),
                  "bad.QXpdf:8: Lambda = .* must be positive"},
        ReadFault{"origin below Lambda", with_line(header() + section(0), 8, " 0.25 0.2 0.6"),
                  "bad.QXpdf:8: the origin Q0 .* above Lambda"},
        ReadFault{"freezing at Lambda", with_line(header() + section(0), 8, " 0.25 1.3 0.25"),
                  "bad.QXpdf:8: the freezing scale .* above Lambda"},
        ReadFault{"wrong member label", with_line(header() + section(1), 36, " 2"),
                  "bad.QXpdf:36: expected the label of member 1, found 2"},
        ReadFault{"negative threshold", with_line(header() + section(0), 12, " 1 -1.5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"),
                  "bad.QXpdf:12: a threshold mass must not be negative"},
        ReadFault{"overflowing value", with_line(header() + section(0), 12, " 1 0 1e999 0 0 0 0 0 0 0 0 0 0 0 0 0 0"),
                  "bad.QXpdf:12: "},
        ReadFault{"truncated member", [] {
                      std::string t = header() + section(0);
                      return t.substr(0, t.size() - 20);  // into the last term
                  }(),
                  "bad.QXpdf:[0-9]+: expected .* found end of file"}),
    kelvor::testing::CaseName{});

TEST(ParamTransactions, AFailedLoadLeavesTheSlotAsItWas) {
    TempDir dir;
    load_set(2, dir.write("good.QXpdf", header() + section(1)));
    select_member(2, 1);
    const auto before = densities(2, 0.05, 20.0);
    // Copies the whole 16-character field, padding included.
    const std::string name(NAME.name[1], 16);
    {
        kelvor::testing::StopsThrow stops;
        kelvor::testing::CapturedOutput quiet;
        // The file promises members 0 to 3 but ends after the first label, so the count line has
        // been read by the time the load fails. A count stored too early would show as 3 in the
        // nmem check below.
        const std::string bad = header() + " 3 0\n 0.25 1.3 0.6\n 0\n";
        EXPECT_THROW(load_set(2, dir.write("bad.QXpdf", bad)), kelvor::frame::Stopped);
    }
    EXPECT_EQ(densities(2, 0.05, 20.0), before);
    EXPECT_EQ(std::string(NAME.name[1], 16), name);
    EXPECT_EQ(NAME.nmem[1], 1);
    // Selecting the other member shows that the slot kept its full set and not just the values of
    // the current member.
    select_member(2, 0);
    EXPECT_NE(densities(2, 0.05, 20.0), before);
}

// The writer's set against the model it was fitted to, and its header.
TEST(ParamWriter, FitsTheReferenceModelAndStatesItsLambdas) {
    TempDir dir;
    kelvor::tools::SetOptions options;
    options.name = "Fitted";
    options.members = 3;
    const std::string path = dir.file("fitted.QXpdf");
    ASSERT_TRUE(kelvor::tools::write_set("param", path, options));
    load_set(1, path);
    const kelvor::tools::ReferenceModel model;
    for (int m = 0; m <= 3; ++m) {
        select_member(1, m);
        for (double x : {1e-5, 1e-3, 0.05, 0.3, 0.7})
            for (double Q : {2.0, 10.0, 100.0, 1000.0}) {
                const auto f = densities(1, x, Q);
                for (int k = -6; k <= 6; ++k) {
                    const double expected = model.xf(k, x, Q * Q, m);
                    // The check below divides by the model's value, so zero and tiny values have
                    // to be left out.
                    if (expected < 1e-8) continue;  // top below its mass, ...
                    EXPECT_NEAR(f[k + 6] / expected, 1.0, 0.02)
                        << "member " << m << " flavour " << k << " x " << x << " Q " << Q;
                }
            }
    }
    // Lambda for five flavours gives back the model's alpha_s at the Z mass
    // through the expansion in which fits quote it.
    std::int32_t one = 1, mem = 0;
    double lambda5 = 0.0, lambda4 = 0.0;
    getlam5m(&one, &mem, &lambda5);
    getlam4m(&one, &mem, &lambda4);
    const auto back = kelvor::core::alphas_from_lambda(lambda5, 5, 2, model.mz);
    EXPECT_NEAR(back.alphas, model.alphas_mz, 1e-9);
    // With four flavours the coupling runs faster than with five, so meeting the same alpha_s at
    // the threshold takes a larger Lambda.
    EXPECT_GT(lambda4, lambda5);
}

TEST(ParamWriter, RefusesScalesAndCountsItCannotWrite) {
    TempDir dir;
    struct Case {
        const char* what;
        int members;
        std::map<std::string, std::string> extra;
    };
    for (const Case& c : {Case{"negative members", -1, {}},
                          Case{"too many members", 10001, {}},
                          Case{"origin below Lambda", 0, {{"q0", "0.1"}}},
                          Case{"freezing below Lambda", 0, {{"qfreeze", "0.1"}}}}) {
        kelvor::tools::SetOptions options;
        options.members = c.members;
        options.extra = c.extra;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(kelvor::tools::write_set("param", dir.file("x.QXpdf"), options)) << c.what;
        // The text is dropped, but the call is needed: GoogleTest allows one stderr capture at a
        // time, and the next case starts another.
        testing::internal::GetCapturedStderr();
        // A refusal must not leave a partial file behind.
        EXPECT_FALSE(std::filesystem::exists(dir.file("x.QXpdf"))) << c.what;
    }
}

}  // namespace
