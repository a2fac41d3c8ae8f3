// Sets as objects: a handle answers bit for bit what a slot holding the same
// file answers, for every family with a set form, every member and points
// inside, outside and on the edges of the lattices; any number of sets stay
// open at once and independent of the slots; failures come back with their
// message and leave the set usable; closing returns the memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/backend.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/set.hpp"
#include "tests/support/testing.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::testing {
namespace {

constexpr std::size_t nf = 13;
constexpr double sentinel = -1234.5;

struct Point {
    double x, Q;
};

// Random points over and beyond every family's lattice, its edges, and NaN.
std::vector<Point> points() {
    std::vector<Point> p;
    std::mt19937_64 rng(20270104);
    std::uniform_real_distribution<double> lx(-7.5, 0.05), lq(-0.4, 5.2);
    for (int i = 0; i < 300; ++i) p.push_back({std::pow(10.0, lx(rng)), std::pow(10.0, lq(rng))});
    for (double x : {1e-6, 1e-5, 0.1, 0.9, 1.0})
        for (double Q : {1.0, 1.3, 4.5, 91.1876, 1e4}) p.push_back({x, Q});
    p.push_back({std::numeric_limits<double>::quiet_NaN(), 10.0});
    p.push_back({0.1, -5.0});
    return p;
}

struct Outcome {
    bool stopped = false;
    std::string message;
    std::vector<double> f = std::vector<double>(nf, sentinel);
    double photon = 0.0;
    double alphas = 0.0;
};

Outcome slot_xfx(int nset, Point p) {
    Outcome o;
    StopsThrow stops;
    CapturedOutput out;
    std::int32_t n = nset;
    try {
        evolvepdfphotonm(&n, &p.x, &p.Q, o.f.data(), &o.photon);
    } catch (const frame::Stopped&) {
        o.stopped = true;
    }
    o.message = out.text();
    return o;
}

Outcome handle_xfx(const kelvor_set* s, int member, Point p) {
    Outcome o;
    CapturedOutput out;
    o.stopped = kelvor_xfx_photon(s, member, p.x, p.Q, o.f.data(), &o.photon) != 0;
    if (o.stopped) o.message = kelvor_error();
    return o;
}

Outcome slot_alphas(int nset, double Q) {
    Outcome o;
    StopsThrow stops;
    CapturedOutput out;
    std::int32_t n = nset;
    try {
        o.alphas = alphaspdfm(&n, &Q);
    } catch (const frame::Stopped&) {
        o.stopped = true;
    }
    o.message = out.text();
    return o;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The first line of a text without its leading blank.
std::string first_line(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && line.front() == ' ') line.erase(0, 1);
    return line;
}

bool has_set_form(const std::string& family) {
    const core::Backend* b = core::find_backend(family);
    return b != nullptr && b->open != nullptr;
}

class SetPerFamily : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!has_set_form(GetParam())) GTEST_SKIP() << GetParam() << " has no set form yet";
        tools::SetOptions options;
        options.members = 3;
        options.name = "handle-" + GetParam();
        path_ = dir_.file(GetParam() + ".set");
        ASSERT_TRUE(tools::write_set(GetParam(), path_, options));
        CapturedOutput quiet;
        load_set(1, path_);
        set_ = kelvor_open(path_.c_str());
        ASSERT_NE(set_, nullptr) << kelvor_error();
    }
    void TearDown() override { kelvor_close(set_); }

    TempDir dir_;
    std::string path_;
    kelvor_set* set_ = nullptr;
};

TEST_P(SetPerFamily, AnswersWhatTheSlotAnswersForEveryMember) {
    std::int32_t one = 1, nmem = 0;
    numberpdfm(&one, &nmem);
    ASSERT_EQ(kelvor_members(set_), nmem + 1);
    EXPECT_EQ(std::string(kelvor_family(set_)), GetParam());
    const std::vector<Point> at = points();
    for (int member = 0; member <= nmem; ++member) {
        SCOPED_TRACE("member " + std::to_string(member));
        {
            CapturedOutput quiet;
            select_member(1, member);
        }
        int compared = 0;
        for (const Point& p : at) {
            const Outcome slot = slot_xfx(1, p), handle = handle_xfx(set_, member, p);
            ASSERT_EQ(slot.stopped, handle.stopped) << "x = " << p.x << ", Q = " << p.Q;
            if (slot.stopped) {
                EXPECT_NE(handle.message.find(first_line(slot.message)), std::string::npos)
                    << "slot: " << slot.message << "handle: " << handle.message;
                continue;
            }
            ++compared;
            for (std::size_t k = 0; k < nf; ++k) {
                const double expected = slot.f[k] == sentinel ? 0.0 : slot.f[k];
                ASSERT_TRUE(same_bits(handle.f[k], expected))
                    << "x = " << p.x << ", Q = " << p.Q << ", entry " << k << ": handle "
                    << handle.f[k] << ", slot " << expected;
            }
            ASSERT_TRUE(same_bits(handle.photon, slot.photon)) << "x = " << p.x << ", Q = " << p.Q;
        }
        EXPECT_GT(compared, 200);
        for (double Q : {1.0, 1.5, 3.0, 10.0, 91.1876, 1e3, 1e5}) {
            const Outcome slot = slot_alphas(1, Q);
            double a = 0.0;
            int status = 0;
            {
                CapturedOutput quiet;
                status = kelvor_alphas(set_, member, Q, &a);
            }
            ASSERT_EQ(slot.stopped, status != 0) << "Q = " << Q << ": " << kelvor_error();
            if (!slot.stopped) {
                EXPECT_TRUE(same_bits(a, slot.alphas)) << "Q = " << Q << ": " << a << " vs " << slot.alphas;
            }
        }
    }
}

TEST_P(SetPerFamily, ManyPointsAndAllMembersAnswerAsSingleCalls) {
    const std::int32_t members = kelvor_members(set_);
    std::vector<double> x, Q;
    for (const Point& p : points())
        if (!handle_xfx(set_, 0, p).stopped) {
            x.push_back(p.x);
            Q.push_back(p.Q);
        }
    ASSERT_GT(x.size(), 200u);
    CapturedOutput quiet;
    std::vector<double> many(nf * x.size(), sentinel);
    ASSERT_EQ(kelvor_xfx_points(set_, members - 1, x.size(), x.data(), Q.data(), many.data()), 0)
        << kelvor_error();
    for (std::size_t i = 0; i < x.size(); ++i) {
        double f[nf];
        ASSERT_EQ(kelvor_xfx(set_, members - 1, x[i], Q[i], f), 0);
        ASSERT_EQ(std::memcmp(f, &many[nf * i], sizeof f), 0) << "point " << i;
    }
    for (std::size_t i = 0; i < x.size(); i += 17) {
        std::vector<double> all(nf * static_cast<std::size_t>(members), sentinel),
            with_photon(all.size(), sentinel), photons(static_cast<std::size_t>(members), sentinel);
        ASSERT_EQ(kelvor_xfx_members(set_, x[i], Q[i], all.data()), 0) << kelvor_error();
        ASSERT_EQ(kelvor_xfx_photon_members(set_, x[i], Q[i], with_photon.data(), photons.data()), 0);
        EXPECT_EQ(with_photon, all);
        for (int m = 0; m < members; ++m) {
            double f[nf], photon = sentinel;
            ASSERT_EQ(kelvor_xfx_photon(set_, m, x[i], Q[i], f, &photon), 0);
            ASSERT_EQ(std::memcmp(f, &all[nf * static_cast<std::size_t>(m)], sizeof f), 0)
                << "member " << m << " at point " << i;
            ASSERT_EQ(std::memcmp(&photon, &photons[static_cast<std::size_t>(m)], sizeof photon), 0);
        }
    }
}

TEST_P(SetPerFamily, TellsItsHeaderAndMassesAsTheSlotDoes) {
    std::int32_t one = 1, zero = 0, nmem = 0;
    numberpdfm(&one, &nmem);
    double v = 0.0, slot_value = 0.0;
    const struct {
        const char* key;
        int index;
        void (*query)(std::int32_t*, std::int32_t*, double*);
    } ranges[] = {{"x-range", 0, getxminm}, {"x-range", 1, getxmaxm}, {"q2-range", 0, getq2minm},
                  {"q2-range", 1, getq2maxm}};
    for (const auto& r : ranges) {
        ASSERT_EQ(kelvor_header_number(set_, r.key, r.index, &v), 0) << kelvor_error();
        r.query(&one, &zero, &slot_value);
        EXPECT_EQ(v, slot_value) << r.key << " " << r.index;
    }
    std::int32_t order = 0;
    getorderasm(&one, &order);
    ASSERT_EQ(kelvor_header_number(set_, "order-alphas", 0, &v), 0);
    EXPECT_EQ(v, order);
    EXPECT_NE(kelvor_header_number(set_, "x-range", 2, &v), 0);
    EXPECT_NE(kelvor_header_number(set_, "no-such-key", 0, &v), 0);
    EXPECT_STREQ(kelvor_header_text(set_, "backend", 0), GetParam().c_str());
    EXPECT_STREQ(kelvor_header_text(set_, "name", 0), ("handle-" + GetParam()).c_str());
    ASSERT_NE(kelvor_header_text(set_, "description", 0), nullptr);
    EXPECT_EQ(kelvor_header_text(set_, "description", 1000), nullptr);
    EXPECT_EQ(kelvor_has_photon(set_) != 0, core::find_backend(GetParam())->has_photon);
    for (int member = 0; member <= nmem; ++member) {
        {
            CapturedOutput quiet;
            select_member(1, member);
        }
        double masses[3];
        ASSERT_EQ(kelvor_masses(set_, member, masses), 0) << kelvor_error();
        for (std::int32_t q = 4; q <= 6; ++q) {
            double m = 0.0;
            getqmassm(&one, &q, &m);
            EXPECT_EQ(masses[q - 4], m) << "member " << member << ", quark " << q;
        }
    }
}

std::vector<std::string> family_keys() {
    std::vector<std::string> keys;
    for (const auto& f : tools::families()) keys.emplace_back(f.key);
    return keys;
}

INSTANTIATE_TEST_SUITE_P(Families, SetPerFamily, ::testing::ValuesIn(family_keys()),
                         [](const auto& info) { return info.param; });

// Sets of every family with a set form, several of each, and one file twice.
class ManySets : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& family : family_keys()) {
            if (!has_set_form(family)) continue;
            for (int k = 0; k < 2; ++k) {
                tools::SetOptions options;
                options.members = 2 + k;
                options.name = family + "-" + std::to_string(k);
                tools::ReferenceModel model;
                model.alphas_mz += 0.002 * k;
                files_.push_back(write_model_set(dir_, family, family + std::to_string(k) + ".set",
                                                 options, model));
            }
        }
    }
    TempDir dir_;
    std::vector<std::string> files_;
};

TEST_F(ManySets, StayOpenTogetherAndIndependentOfTheSlots) {
    ASSERT_FALSE(files_.empty());
    std::vector<std::string> opened = files_;
    while (opened.size() < 20) opened.insert(opened.end(), files_.begin(), files_.end());
    opened.push_back(files_.front());  // one file twice more
    std::vector<KELVOR::Set> sets;
    std::vector<KELVOR::Densities> first;
    CapturedOutput quiet;
    for (const auto& file : opened) {
        sets.emplace_back(file);
        first.push_back(sets.back().xfx(sets.back().members() - 1, 0.01, 5.0));
    }
    // Slots loaded and reloaded meanwhile change nothing a handle answers.
    for (int n = 1; n <= 3; ++n) load_set(n, files_[static_cast<std::size_t>(n) % files_.size()]);
    load_set(1, files_.back());
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const KELVOR::Densities again = sets[i].xfx(sets[i].members() - 1, 0.01, 5.0);
        EXPECT_EQ(std::memcmp(again.data(), first[i].data(), sizeof again), 0) << opened[i];
    }
    // A copy shares the set and outlives the original.
    KELVOR::Set copy = sets.front();
    sets.erase(sets.begin());
    const KELVOR::Densities kept = copy.xfx(copy.members() - 1, 0.01, 5.0);
    EXPECT_EQ(std::memcmp(kept.data(), first.front().data(), sizeof kept), 0);
}

TEST_F(ManySets, FailuresComeBackWithTheirMessage) {
    ASSERT_FALSE(files_.empty());
    EXPECT_EQ(kelvor_open((dir_.path() / "missing.set").c_str()), nullptr);
    EXPECT_NE(std::string(kelvor_error()).find("missing.set"), std::string::npos) << kelvor_error();
    EXPECT_EQ(kelvor_open(nullptr), nullptr);
    const std::string bad = dir_.write("bad.set", "KELVOR-SET 1\nname: x\nbackend: nothing\nsection\n");
    EXPECT_EQ(kelvor_open(bad.c_str()), nullptr);
    EXPECT_NE(std::string(kelvor_error()).find("unknown backend 'nothing'"), std::string::npos)
        << kelvor_error();

    kelvor_set* s = kelvor_open(files_.front().c_str());
    ASSERT_NE(s, nullptr) << kelvor_error();
    double f[nf], before[nf], a = 0.0;
    ASSERT_EQ(kelvor_xfx(s, 0, 0.01, 5.0, before), 0);
    const int members = kelvor_members(s);
    for (double& v : f) v = sentinel;
    EXPECT_NE(kelvor_xfx(s, members, 0.01, 5.0, f), 0);
    EXPECT_NE(std::string(kelvor_error()).find("member " + std::to_string(members) +
                                                " is outside 0.." + std::to_string(members - 1)),
              std::string::npos)
        << kelvor_error();
    EXPECT_EQ(f[6], sentinel);  // nothing written
    EXPECT_NE(kelvor_alphas(s, -1, 10.0, &a), 0);
    EXPECT_NE(kelvor_xfx(nullptr, 0, 0.01, 5.0, f), 0);
    EXPECT_NE(std::string(kelvor_error()).find("NULL"), std::string::npos);
    // still usable
    ASSERT_EQ(kelvor_xfx(s, 0, 0.01, 5.0, f), 0);
    EXPECT_EQ(std::memcmp(f, before, sizeof f), 0);
    kelvor_close(s);
    kelvor_close(nullptr);

    EXPECT_THROW(KELVOR::Set((dir_.path() / "missing.set").string()), KELVOR::Error);
    KELVOR::Set set(files_.front());
    EXPECT_THROW(set.xfx(set.members(), 0.01, 5.0), KELVOR::Error);
    EXPECT_THROW(set.xfx(0, 0.01, 5.0, 7), KELVOR::Error);
}

// Resident memory of the process in kB (0 where /proc is not there).
long resident_kb() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long pages = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return read == 2 ? resident * 4 : 0;
}

TEST(SetMemory, ClosingReturnsIt) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps freed memory in quarantine";
#endif
    TempDir dir;
    tools::SetOptions options;
    options.members = 20;
    const std::string path = write_model_set(dir, "h1", "h1.set", options);
    const long before = resident_kb();
    if (before == 0) GTEST_SKIP() << "no /proc/self/statm";
    {
        std::vector<KELVOR::Set> sets;
        for (int k = 0; k < 20; ++k) sets.emplace_back(path);  // ~116 MB of tables
        EXPECT_GT(resident_kb() - before, 80 * 1024);
    }
    EXPECT_LT(resident_kb() - before, 8 * 1024);
}

}  // namespace
}  // namespace kelvor::testing
