// The bicubic families compute a member's cells on its first use: a load
// computes member 0's only, a selection the selected member's, once per set;
// a handle's first evaluations of the members from many threads at once
// answer bit for bit what the slot interface answers from one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kelvor/kelvor.h"
#include "kelvor/set.h"
#include "mstw/storage.hpp"
#include "tests/mstw/mstw_sets.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::testing {
namespace {

std::vector<int> built_members(const mstw::MstwSet& set) {
    std::vector<int> built;
    for (int m = 0; m <= set.nmem; ++m)
        if (set.coefficients.built(static_cast<std::size_t>(m)) != nullptr) built.push_back(m);
    return built;
}

TEST(MstwFirstUse, ComputesTheCellsOfTheMembersSelectedOnlyOnce) {
    TempDir dir;
    load_set(1, write_mstw_set(dir, "lazy", {.members = 5}));
    const mstw::MstwSet& set = *mstw::slot_store(1);
    EXPECT_EQ(built_members(set), std::vector<int>{0});
    select_member(1, 4);
    EXPECT_EQ(built_members(set), (std::vector<int>{0, 4}));
    const Densities first = evolve(1, 0.01, 10.0);
    const mstw::Cell* cells = set.member_cells(4);
    select_member(1, 0);
    select_member(1, 4);
    EXPECT_EQ(set.member_cells(4), cells);
    EXPECT_EQ(std::memcmp(evolve(1, 0.01, 10.0).f.data(), first.f.data(), sizeof first.f), 0);
    mstw::prepare_all_members(set);
    EXPECT_EQ(built_members(set), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(std::memcmp(evolve(1, 0.01, 10.0).f.data(), first.f.data(), sizeof first.f), 0);

    // "prepare: all" in the header: every member's cells with the load
    std::string text = text_of(write_mstw_set(dir, "lazy", {.members = 5}));
    text.replace(0, text.find('\n') + 1, "KELVOR-SET 1\nprepare: all\n");
    load_set(2, dir.write("all.set", text));
    EXPECT_EQ(built_members(*mstw::slot_store(2)), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    select_member(2, 4);
    EXPECT_EQ(std::memcmp(evolve(2, 0.01, 10.0).f.data(), first.f.data(), sizeof first.f), 0);
}

struct Answer {
    double f[13];
    double photon;
    double alphas;
};

bool same(const Answer& a, const Answer& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// inside every family's lattice, where no evaluation prints
const double xs[] = {2e-5, 3e-4, 0.01, 0.2, 0.75};
const double qs[] = {1.2, 1.7, 4.5, 91.1876, 2e3};

class FirstUseFromThreads : public ::testing::TestWithParam<std::string> {};

TEST_P(FirstUseFromThreads, AnswerWhatOneThreadAnswersThroughTheSlot) {
    TempDir dir;
    tools::SetOptions options;
    options.members = 7;
    const std::string path = write_model_set(dir, GetParam(), "threads.set", options);
    load_set(1, path);
    std::int32_t one = 1, nmem = 0;
    numberpdfm(&one, &nmem);
    // one thread, slot 1: every member, point and scale
    std::vector<Answer> expected;
    for (int m = 0; m <= nmem; ++m) {
        select_member(1, m);
        for (double x : xs)
            for (double Q : qs) {
                Answer a{};
                double xv = x, Qv = Q;
                evolvepdfphotonm(&one, &xv, &Qv, a.f, &a.photon);
                a.alphas = alphaspdfm(&one, &Qv);
                expected.push_back(a);
            }
    }
    const std::size_t per_member = std::size(xs) * std::size(qs);

    // a fresh handle: no member has its cells; eight threads each take the
    // members in another order, so first uses of one member meet
    kelvor_set* set = kelvor_open(path.c_str());
    ASSERT_NE(set, nullptr) << kelvor_error();
    constexpr int threads = 8;
    std::vector<std::vector<Answer>> got(threads, std::vector<Answer>(expected.size()));
    std::vector<int> failures(threads, 0);
    {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                for (int k = 0; k <= nmem; ++k) {
                    const int m = (k + t) % (nmem + 1);
                    for (std::size_t i = 0; i < per_member; ++i) {
                        Answer& a = got[static_cast<std::size_t>(t)][static_cast<std::size_t>(m) * per_member + i];
                        const double x = xs[i / std::size(qs)], Q = qs[i % std::size(qs)];
                        if (kelvor_xfx_photon(set, m, x, Q, a.f, &a.photon) != 0 ||
                            kelvor_alphas(set, m, Q, &a.alphas) != 0)
                            ++failures[static_cast<std::size_t>(t)];
                    }
                }
            });
        for (auto& th : pool) th.join();
    }
    kelvor_close(set);
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(failures[static_cast<std::size_t>(t)], 0) << "thread " << t;
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_TRUE(same(got[static_cast<std::size_t>(t)][i], expected[i]))
                << "thread " << t << ", member " << i / per_member << ", point " << i % per_member;
    }
}

INSTANTIATE_TEST_SUITE_P(BicubicFamilies, FirstUseFromThreads,
                         ::testing::Values("mstw", "mrst2006", "mrst", "mrstqed"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace kelvor::testing
