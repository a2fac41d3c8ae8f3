// Evaluation from many threads at once gives, bit for bit, what one thread
// gives: through handles (one shared set, sets of several families) and
// through slots (each thread on its slot, all threads on one slot), with 2, 4
// and 8 threads; a failure in one thread is that thread's alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/backend.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/set.hpp"
#include "tests/support/testing.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::testing {
namespace {

constexpr std::size_t nf = 13;

struct Job {
    int source;  // which set or slot
    int member;  // for handles
    double x, Q;
};

// What one evaluation gave: the densities and alpha_s, or a failure.
struct Result {
    double f[nf];
    double alphas;
    bool failed;
};

bool same(const Result& a, const Result& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<Job> jobs(int sources, int members, std::size_t n, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> lx(-6.0, -0.05), lq(0.2, 4.0);
    std::uniform_int_distribution<int> s(0, sources - 1), m(0, members - 1);
    std::vector<Job> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back({s(rng), m(rng), std::pow(10.0, lx(rng)), std::pow(10.0, lq(rng))});
    return out;
}

// Runs eval over the jobs in one thread, then split over `threads` threads
// at once (each takes every threads-th job), and compares.
void expect_same_from_threads(const std::vector<Job>& work, const std::function<Result(const Job&)>& eval) {
    std::vector<Result> one(work.size());
    for (std::size_t i = 0; i < work.size(); ++i) one[i] = eval(work[i]);
    for (int threads : {2, 4, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::vector<Result> many(work.size());
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                for (std::size_t i = static_cast<std::size_t>(t); i < work.size(); i += static_cast<std::size_t>(threads))
                    many[i] = eval(work[i]);
            });
        for (auto& th : pool) th.join();
        for (std::size_t i = 0; i < work.size(); ++i)
            ASSERT_TRUE(same(many[i], one[i])) << "job " << i << ": x = " << work[i].x << ", Q = " << work[i].Q;
    }
}

bool has_set_form(const std::string& family) {
    const core::Backend* b = core::find_backend(family);
    return b != nullptr && b->open != nullptr;
}

std::vector<std::string> families_with_set_form() {
    std::vector<std::string> keys;
    for (const auto& f : tools::families())
        if (has_set_form(std::string(f.key))) keys.emplace_back(f.key);
    return keys;
}

std::vector<std::string> family_keys() {
    std::vector<std::string> keys;
    for (const auto& f : tools::families()) keys.emplace_back(f.key);
    return keys;
}

Result of_handle(const KELVOR::Set& s, const Job& j) {
    Result r{};
    r.failed = kelvor_xfx(s.handle(), j.member, j.x, j.Q, r.f) != 0 ||
               kelvor_alphas(s.handle(), j.member, j.Q, &r.alphas) != 0;
    return r;
}

Result of_slot(int nset, const Job& j) {
    Result r{};
    std::int32_t n = nset;
    double x = j.x, Q = j.Q;
    evolvepdfm(&n, &x, &Q, r.f);
    r.alphas = alphaspdfm(&n, &Q);
    return r;
}

class ThreadsPerFamily : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!has_set_form(GetParam())) GTEST_SKIP() << GetParam() << " has no set form yet";
        tools::SetOptions options;
        options.members = 3;
        path_ = write_model_set(dir_, GetParam(), GetParam() + ".set", options);
    }
    TempDir dir_;
    std::string path_;
};

TEST_P(ThreadsPerFamily, OneSharedHandle) {
    CapturedOutput quiet;
    const KELVOR::Set set(path_);
    expect_same_from_threads(jobs(1, set.members(), 4000, 1), [&](const Job& j) { return of_handle(set, j); });
}

TEST_P(ThreadsPerFamily, SlotsEachWithItsMemberAndOneSharedSlot) {
    CapturedOutput quiet;
    for (int n = 1; n <= 3; ++n) {
        load_set(n, path_);
        select_member(n, n);
    }
    expect_same_from_threads(jobs(3, 1, 4000, 2), [](const Job& j) { return of_slot(j.source + 1, j); });
    expect_same_from_threads(jobs(1, 1, 4000, 3), [](const Job& j) { return of_slot(2, j); });
}

INSTANTIATE_TEST_SUITE_P(Families, ThreadsPerFamily, ::testing::ValuesIn(family_keys()),
                         [](const auto& info) { return info.param; });

TEST(Threads, SetsOfEveryFamilyAtOnce) {
    TempDir dir;
    CapturedOutput quiet;
    std::vector<KELVOR::Set> sets;
    for (const auto& family : families_with_set_form()) {
        tools::SetOptions options;
        options.members = 2;
        sets.emplace_back(write_model_set(dir, family, family + ".set", options));
    }
    ASSERT_FALSE(sets.empty());
    expect_same_from_threads(jobs(static_cast<int>(sets.size()), 3, 6000, 4),
                             [&](const Job& j) { return of_handle(sets[static_cast<std::size_t>(j.source)], j); });
}

TEST(Threads, AFailureIsTheFailingThreadsAlone) {
    TempDir dir;
    tools::SetOptions options;
    options.members = 2;
    CapturedOutput quiet;
    const KELVOR::Set set(write_model_set(dir, families_with_set_form().front(), "s.set", options));
    double expected[nf];
    ASSERT_EQ(kelvor_xfx(set.handle(), 1, 0.01, 10.0, expected), 0);
    bool good_ok = true, bad_ok = true;
    std::thread good([&] {
        for (int i = 0; i < 2000; ++i) {
            double f[nf];
            good_ok &= kelvor_xfx(set.handle(), 1, 0.01, 10.0, f) == 0 && std::memcmp(f, expected, sizeof f) == 0 &&
                       std::string(kelvor_error()).empty();
        }
    });
    std::thread bad([&] {
        for (int i = 0; i < 2000; ++i) {
            double f[nf];
            bad_ok &= kelvor_xfx(set.handle(), 7, 0.01, 10.0, f) != 0 &&
                      std::string(kelvor_error()).find("member 7 is outside 0..2") != std::string::npos;
        }
    });
    good.join();
    bad.join();
    EXPECT_TRUE(good_ok);
    EXPECT_TRUE(bad_ok);
}

}  // namespace
}  // namespace kelvor::testing
