// Two slots hold two MSTW sets side by side: selecting, evaluating or asking
// alpha_s in one never changes what the other answers.
#include <gtest/gtest.h>

#include <vector>

#include "mstw/storage.hpp"
#include "tests/mstw/mstw_sets.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::testing {
namespace {

TEST(Slots, AreIndependentInDensitiesAndAlphas) {
    TempDir dir;
    // The sets differ in masses, order and starting alpha_s, so an answer taken from the wrong
    // slot would show.
    const std::string first = write_mstw_set(dir, "first", {.mcharm = 1.4, .members = 1});
    const std::string second = write_mstw_set(
        dir, "second",
        {.mcharm = 1.2, .mbottom = 5.0, .order = 2, .max_flavours = 3, .members = 2, .alphas_q0 = 0.45});
    // 1.3 lies between the two charm masses 1.2 and 1.4, so the slots are on different sides of
    // their thresholds there.
    const double scales[] = {1.0, 1.3, 3.0, 91.1876, 1e4, 2e10};
    auto alphas_of = [&](int slot) {
        std::vector<double> a;
        for (double Q : scales) a.push_back(alphas(slot, Q));
        return a;
    };
    auto densities_of = [&](int slot) {
        std::vector<double> f;
        // The points reach below x = 1e-6, below Q^2 = 1 and, with Q = 1e5, above Q^2 = 1e9, so
        // the continuations outside the grid take part too.
        for (double x : {1e-7, 1e-3, 0.2})
            for (double Q : {0.8, 1.3, 5.0, 1e5}) {
                const Densities d = evolve(slot, x, Q);
                f.insert(f.end(), d.f.begin(), d.f.end());
                f.push_back(d.photon);
            }
        return f;
    };

    load_set(1, first);
    select_member(1, 1);
    // These answers must be recorded before slot 2 is loaded; they are what the later ones are
    // held to, with exact equality.
    const auto alphas_alone = alphas_of(1);
    const auto densities_alone = densities_of(1);

    load_set(2, second);
    select_member(2, 2);
    const auto alphas_two = alphas_of(2);
    EXPECT_EQ(alphas_of(1), alphas_alone);
    EXPECT_EQ(densities_of(1), densities_alone);
    // Without a difference between the slots the equalities above would prove nothing.
    EXPECT_NE(alphas_two, alphas_alone);
    EXPECT_NE(densities_of(2), densities_alone);

    // the other slot's threshold moves and selections leave this one alone
    alphas(2, 1e12);
    select_member(2, 0);
    EXPECT_EQ(alphas_of(1), alphas_alone);
    // Member 0 must give another alpha_s, otherwise the return to member 1 would not be visible.
    select_member(1, 0);
    EXPECT_NE(alphas_of(1), alphas_alone);
    select_member(1, 1);
    EXPECT_EQ(alphas_of(1), alphas_alone);
    select_member(2, 2);
    EXPECT_EQ(alphas_of(2), alphas_two);
}

TEST(Slots, LetGoOfTheStoreWhenASetOfAnotherFamilyTakesTheSlot) {
    TempDir dir;
    load_set(3, write_mstw_set(dir, "mstw", {}));
    ASSERT_NE(mstw::slot_store(3), nullptr);
    tools::SetOptions h1;
    h1.name = "H1";
    ASSERT_TRUE(tools::write_set("h1", dir.file("h1.set"), h1));
    load_set(3, dir.file("h1.set"));
    // The null pointer shows that loading another family also drops the old MSTW store.
    EXPECT_EQ(mstw::slot_store(3), nullptr);
}

}  // namespace
}  // namespace kelvor::testing
