// The MRST families compute a member's cells on its first use: a load
// computes member 0's only, a selection the selected member's, once per set;
// asking for all members computes the rest and changes no value.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mrst/mrst.hpp"
#include "mrst/mrst2006.hpp"
#include "tests/mrst/mrst_sets.hpp"

namespace kelvor::testing {
namespace {

// The members of the set in slot nset whose cells are computed, and a way to
// ask for all of them.
struct Family {
    const char* key;
    std::function<std::vector<int>(int nset)> built;
    std::function<void(int nset)> prepare_all;
};

template <class Store>
std::vector<int> built_of(const Store* store) {
    std::vector<int> built;
    for (std::size_t m = 0; m < store->coefficients.size(); ++m)
        if (store->coefficients.built(m) != nullptr) built.push_back(static_cast<int>(m));
    return built;
}

const Family families[] = {
    {"mrst2006", [](int n) { return built_of(mrst2006::slot_store(n)); },
     [](int n) { mrst2006::slot_store(n)->prepare_all(); }},
    {"mrst", [](int n) { return built_of(mrst::grid::mrst_store(n)); },
     [](int n) { mrst::grid::mrst_store(n)->prepare_all(); }},
    {"mrstqed", [](int n) { return built_of(mrst::grid::mrstqed_store(n)); },
     [](int n) { mrst::grid::mrstqed_store(n)->prepare_all(); }},
};

TEST(MrstFirstUse, ComputesTheCellsOfTheMembersSelectedOnlyOnce) {
    TempDir dir;
    for (const Family& family : families) {
        SCOPED_TRACE(family.key);
        load_set(2, write_family_set(dir, family.key, family.key, 4));
        EXPECT_EQ(family.built(2), std::vector<int>{0});
        select_member(2, 3);
        EXPECT_EQ(family.built(2), (std::vector<int>{0, 3}));
        const Densities first = evolve(2, 0.01, 10.0);
        select_member(2, 0);
        select_member(2, 3);
        EXPECT_EQ(family.built(2), (std::vector<int>{0, 3}));
        family.prepare_all(2);
        const std::size_t members = std::string(family.key) == "mrst2006" ? 31 : 5;
        EXPECT_EQ(family.built(2).size(), members);
        EXPECT_EQ(evolve(2, 0.01, 10.0), first);

        // "prepare: all" in the header: every member's cells with the load
        std::string text = text_of(write_family_set(dir, family.key, family.key, 4));
        text.replace(0, text.find('\n') + 1, "KELVOR-SET 1\nprepare: all\n");
        load_set(2, dir.write(std::string(family.key) + "-all.set", text));
        EXPECT_EQ(family.built(2).size(), members);
        select_member(2, 3);
        EXPECT_EQ(evolve(2, 0.01, 10.0), first);
    }
}

}  // namespace
}  // namespace kelvor::testing
