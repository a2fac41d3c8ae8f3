// Batch evaluation gives, point by point, what the single calls give (bit for
// bit, on every family of the build), stops where they stop with the same
// message and status, and takes the slot's own member even when another slot
// was addressed last.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kelvor/batch.h"
#include "kelvor/kelvor.h"
#include "kelvor/kelvor.hpp"
#include "tests/support/testing.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::testing {
namespace {

// Densities per point. Arrays hold one point after another, so point i owns entries nf * i to nf *
// i + nf - 1, and two points need 26.
constexpr std::size_t nf = 13;

struct Point {
    double x, Q;
};

// Inside and outside every family's lattice, on and near the edges, far
// outside, and NaN.
std::vector<Point> candidate_points() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Point> p;
    for (double x : {1e-9, 1e-6, 3.7e-5, 0.0123, 0.2, 0.55, 0.9, 1.0, 1.5, 0.0, -0.1})
        for (double Q : {0.3, 1.0, 1.3, 1.7, 4.5, 91.1876, 1e4, 1e6, 0.0, -2.0})
            p.push_back({x, Q});
    p.push_back({nan, 10.0});
    p.push_back({0.1, nan});
    p.push_back({std::numeric_limits<double>::infinity(), 10.0});
    // NNPDF: range warnings, then a stop (every node of the window equally far)
    p.push_back({1e20, 10.0});
    return p;
}

// A sentinel in every entry, so entries a backend leaves alone compare too.
std::vector<double> filled(std::size_t n) { return std::vector<double>(n, -1234.5); }

bool same_bits(const double* a, const double* b, std::size_t n) {
    return std::memcmp(a, b, n * sizeof(double)) == 0;
}

// Breaks the line after every nf values, one row per point. std::to_string keeps six decimals, so
// rows that print alike can still differ in their bits.
std::string rows(const double* f, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += std::to_string(f[i]) + (i % nf == nf - 1 ? "\n" : " ");
    return s;
}

// The outcome of one single evolvepdfphotonm call under a throwing stop.
struct Single {
    bool stopped = false;
    int status = 0;
    std::string output;
    std::vector<double> f = filled(nf);
    double photon = -1234.5;
};

// Besides giving the reference values, this leaves nset as the slot addressed last, which the
// equality test relies on. After a stop, f and photon hold whatever was there when the exception
// left the call, sentinels included.
Single single_call(int nset, Point p) {
    Single s;
    StopsThrow stops;
    CapturedOutput out;
    std::int32_t n = nset;
    try {
        evolvepdfphotonm(&n, &p.x, &p.Q, s.f.data(), &s.photon);
    } catch (const frame::Stopped& e) {
        s.stopped = true;
        s.status = e.status;
    }
    // Read after the catch, so that text written on the way to a stop is included.
    s.output = out.text();
    return s;
}

// Turns the first line of a message into a pattern that matches it literally: "1..3" becomes
// "1\.\.3". Cutting at the newline is enough because the death test searches for the pattern
// anywhere in the output.
std::string regex_quoted(const std::string& text) {
    std::string r;
    for (char c : text) {
        if (c == '\n') break;
        if (std::strchr("\\.^$|()[]{}*+?", c)) r += '\\';
        r += c;
    }
    return r;
}

// Loads one set file into slots 1 and 2, so that the slots differ only in the member selected
// afterwards.
class BatchPerFamily : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        tools::SetOptions options;
        // The equality test selects members 0, 1 and 2 of this set.
        options.members = 2;
        options.name = "batch-" + GetParam();
        path_ = dir_.file(GetParam() + ".set");
        // A fatal failure here leaves SetUp before loading, and the test body is then not run.
        ASSERT_TRUE(tools::write_set(GetParam(), path_, options));
        CapturedOutput quiet;
        load_set(1, path_);
        load_set(2, path_);
    }

    // The candidate points at which the single call on slot 1 stops, and the others.
    void split_points(std::vector<Point>& good, std::vector<Point>& fatal) {
        // Appends without clearing, so a caller that splits again for another member has to empty
        // both vectors first. The split holds for the member selected in slot 1 at the time.
        for (const Point& p : candidate_points())
            (single_call(1, p).stopped ? fatal : good).push_back(p);
    }

    TempDir dir_;
    std::string path_;
};

// Slot 1 takes member 0, then 2, while slot 2 stays on member 1. A batch that used the member of
// the slot addressed last would therefore work with the wrong one.
TEST_P(BatchPerFamily, EqualsSingleCallsWithTheSlotsOwnMember) {
    std::vector<Point> good, fatal;
    for (int member : {0, 2}) {
        SCOPED_TRACE("member " + std::to_string(member));
        select_member(1, member);
        select_member(2, 1);
        good.clear();
        fatal.clear();
        split_points(good, fatal);
        // Without this, a family that stopped everywhere would pass by comparing empty arrays.
        ASSERT_FALSE(good.empty());
        std::vector<double> x, Q, single = filled(nf * good.size()), single_photon;
        for (std::size_t i = 0; i < good.size(); ++i) {
            x.push_back(good[i].x);
            Q.push_back(good[i].Q);
            const Single s = single_call(1, good[i]);
            // The row for point i starts at nf * i, so the third point is copied to entry 26
            // onwards.
            std::copy(s.f.begin(), s.f.end(), single.begin() + static_cast<long>(nf * i));
            single_photon.push_back(s.photon);
        }

        // Slot 2 (another member) is the current one when each batch starts.
        std::vector<double> f = filled(nf * good.size()), fp = filled(nf * good.size()),
                            photon(good.size(), -1.0);
        std::int32_t one = 1;
        {
            CapturedOutput quiet;
            single_call(2, {0.1, 10.0});
            kelvor_evolve_points(&one, good.size(), x.data(), Q.data(), f.data());
            // Repeated because the first batch makes slot 1 current again.
            single_call(2, {0.1, 10.0});
            kelvor_evolve_points_photon(&one, good.size(), x.data(), Q.data(), fp.data(),
                                        photon.data());
        }
        // The reference densities come from the photon call for both batches, so the form without
        // a photon must agree with it too.
        EXPECT_TRUE(same_bits(f.data(), single.data(), f.size()))
            << "batch:\n"
            << rows(f.data(), f.size()) << "single:\n"
            << rows(single.data(), single.size());
        EXPECT_TRUE(same_bits(fp.data(), single.data(), fp.size()));
        // The batch array began at -1.0 and the single value at -1234.5, so unlike the densities,
        // a photon entry that neither side writes fails here.
        EXPECT_TRUE(same_bits(photon.data(), single_photon.data(), photon.size()));
        std::int32_t current = 0;
        getnset(&current);
        EXPECT_EQ(current, 1);

        // The C++ form gives the same.
        std::vector<double> g = filled(nf * good.size()), gp(good.size());
        {
            CapturedOutput quiet;
            // Starts with slot 1 already current, as just checked.
            KELVOR::xfx(1, x, Q, g, gp);
        }
        EXPECT_TRUE(same_bits(g.data(), single.data(), g.size()));
        EXPECT_TRUE(same_bits(gp.data(), single_photon.data(), gp.size()));
    }
}

TEST_P(BatchPerFamily, StopsWhereTheSingleCallStops) {
    std::vector<Point> good, fatal;
    split_points(good, fatal);
    if (fatal.empty()) GTEST_SKIP() << GetParam() << " stops at none of the points tried";
    ASSERT_FALSE(good.empty());
    const Point before = good.front(), after = good.back();
    const Single first = single_call(1, before);
    for (const Point& p : fatal) {
        SCOPED_TRACE("x = " + std::to_string(p.x) + ", Q = " + std::to_string(p.Q));
        const Single s = single_call(1, p);
        const double x[] = {before.x, p.x, after.x}, Q[] = {before.Q, p.Q, after.Q};
        std::vector<double> f = filled(3 * nf);
        std::string output;
        {
            StopsThrow stops;
            CapturedOutput out;
            std::int32_t one = 1;
            try {
                kelvor_evolve_points(&one, 3, x, Q, f.data());
                ADD_FAILURE() << "the batch did not stop";
            } catch (const frame::Stopped& e) {
                EXPECT_EQ(e.status, s.status);
            }
            output = out.text();
        }
        // the point before may warn too
        const std::string single_output = first.output + s.output;
        EXPECT_EQ(output, single_output);
        EXPECT_TRUE(same_bits(f.data(), first.f.data(), nf));  // the point before is done
        EXPECT_TRUE(same_bits(f.data() + 2 * nf, filled(nf).data(), nf));  // the one after is not

        // The C++ form throws Error: what it printed and its message's first
        // lines make up what the single call printed, the stop's own lines
        // (printed last there) going into the message only.
        std::vector<double> g = filled(3 * nf);
        std::string printed;
        {
            CapturedOutput out;
            try {
                KELVOR::xfx(1, x, Q, g);
                ADD_FAILURE() << "the C++ batch did not stop";
            } catch (const KELVOR::Error& e) {
                EXPECT_EQ(e.status(), s.status);
                printed = out.text();
                ASSERT_EQ(single_output.compare(0, printed.size(), printed), 0)
                    << "printed:\n" << printed << "single:\n" << single_output;
                const std::vector<std::string> own =
                    split_lines(single_output.substr(printed.size()));
                ASSERT_FALSE(own.empty()) << "the C++ batch printed the stop's lines: " << printed;
                const std::vector<std::string> message = split_lines(e.what());
                ASSERT_GE(message.size(), own.size()) << e.what();
                for (std::size_t k = 0; k < own.size(); ++k)
                    EXPECT_EQ(message[k], own[k].substr(own[k].find_first_not_of(' ')));
            }
        }
        EXPECT_TRUE(same_bits(g.data(), first.f.data(), nf));
    }
    // Without a handler the process ends as the single call ends it.
    const Point p = fatal.front();
    const Single s = single_call(1, p);
    const double x[] = {before.x, p.x}, Q[] = {before.Q, p.Q};
    double f[2 * nf];
    EXPECT_EXIT(
        {
            frame::set_output(stderr);
            frame::set_stop_handler(nullptr);
            std::int32_t one = 1;
            kelvor_evolve_points(&one, 2, x, Q, f);
        },
        ::testing::ExitedWithCode(s.status & 0xff), regex_quoted(s.output));
}

std::vector<std::string> family_keys() {
    std::vector<std::string> keys;
    for (const auto& f : tools::families()) keys.emplace_back(f.key);
    return keys;
}

// The key itself becomes the test name suffix, so keys must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Families, BatchPerFamily, ::testing::ValuesIn(family_keys()),
                         [](const auto& info) { return info.param; });

// Slot 3 is left empty by every test of this program.
TEST(Batch, RefusesSlotsAsTheSingleCallDoes) {
    std::int32_t four = 4, three = 3, zero = 0;
    // In the photon call below f serves as both outputs, which is enough for a call expected to
    // stop at the slot check.
    double x = 0.1, Q = 10, f[nf];
    KELVOR_EXPECT_STOP(kelvor_evolve_points(&four, 1, &x, &Q, f),
                       "kelvor_evolve_points: slot 4 is outside 1\\.\\.3");
    KELVOR_EXPECT_STOP(kelvor_evolve_points(&zero, 1, &x, &Q, f),
                       "kelvor_evolve_points: slot 0 is outside 1\\.\\.3");
    KELVOR_EXPECT_STOP(kelvor_evolve_points_photon(&three, 1, &x, &Q, f, f),
                       "kelvor_evolve_points_photon: slot 3 holds no set");
    // an empty batch still names the slot's fault
    KELVOR_EXPECT_STOP(kelvor_evolve_points(&three, 0, nullptr, nullptr, nullptr),
                       "kelvor_evolve_points: slot 3 holds no set");
}

// The null arrays are the check: reading or writing through them would crash the test, so no
// expectation is needed.
TEST(Batch, EmptyBatchTouchesNothing) {
    TempDir dir;
    tools::SetOptions options;
    const std::string path = dir.file("h1.set");
    ASSERT_TRUE(tools::write_set("h1", path, options));
    load_set(1, path);
    std::int32_t one = 1;
    kelvor_evolve_points(&one, 0, nullptr, nullptr, nullptr);
    kelvor_evolve_points_photon(&one, 0, nullptr, nullptr, nullptr, nullptr);
    std::vector<double> none;
    KELVOR::xfx(1, none, none, none);
}

TEST(Batch, CxxFormThrowsForArraysOfTheWrongSize) {
    TempDir dir;
    const std::string path = dir.file("h1.set");
    ASSERT_TRUE(tools::write_set("h1", path, tools::SetOptions{}));
    load_set(1, path);
    std::vector<double> x(2, 0.1), Q(2, 10.0), Q3(3, 10.0), f(26), f25(25), photon(1);
    struct Case {
        std::vector<double>& Q;
        std::vector<double>& f;
        std::vector<double>& photon;
        const char* message;
    };
    std::vector<double> no_photon;
    const Case cases[] = {
        {Q3, f, no_photon, "kelvor: xfx: 2 values of x but 3 of Q"},
        {Q, f25, no_photon, "kelvor: xfx: 2 points need 26 densities, the array holds 25"},
        {Q, f, photon, "kelvor: xfx: 2 points need 2 photon densities, the array holds 1"},
    };
    for (const Case& c : cases) {
        CapturedOutput out;
        try {
            KELVOR::xfx(1, x, c.Q, c.f, c.photon);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const KELVOR::Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.status(), 1);
        }
        EXPECT_EQ(out.text(), "");  // the stop's line is the error's, not printed
    }
}

}  // namespace
}  // namespace kelvor::testing
