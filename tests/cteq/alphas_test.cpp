// alpha_s of the CTEQ backends: the core's coupling from the slot's Lambda,
// order and masses, times pi.
#include <gtest/gtest.h>

#include "kelvor/cteq.h"
#include "kelvor/kelvor.h"
#include "tests/cteq/cteq_sets.hpp"

namespace kelvor::cteqtest {
namespace {

TEST(CteqAlphas, IsPiTimesTheCoresAlphaSOverPiForTheSlot) {
    testing::TempDir dir;
    testing::load_set(1, write_model_set(dir, "a.cteq6", "cteq6", 0));
    testing::load_set(2, write_model_set(dir, "b.cteq65", "cteq65", 0, {}, "", 0));
    struct Case {
        int slot;
        void (*alfa)(double*, double*);
    };
    for (const Case& c : {Case{1, cteq6alfa}, Case{2, cteq65alfa}})
        for (double Q : {1.5, 4.0, 91.1876, 1e4}) {
            evolve(c.slot, 0.1, 10.0);  // the slot current
            double a = 0, q = Q;
            c.alfa(&a, &q);
            EXPECT_EQ(a, 3.141592653589793 * ctqxalpi(&q)) << "slot " << c.slot << ", Q = " << Q;
            EXPECT_EQ(alphas(c.slot, Q), a);
        }
    EXPECT_NE(alphas(1, 10.0), alphas(2, 10.0));  // NLO and LO from the same alpha_s(MZ)
}

TEST(CteqAlphas, AnswersTheAlphaSOfTheHeaderAtTheZMass) {
    testing::TempDir dir;
    for (const char* family : {"cteq6", "cteq65", "cteq66", "cteq65s", "cteq65c"})
        for (int order : {0, 1, 2}) {
            SCOPED_TRACE(std::string(family) + " at order " + std::to_string(order));
            testing::load_set(1, write_model_set(dir, "a.set", family, 0, {}, "", order));
            EXPECT_NEAR(alphas(1, 91.1876), 0.118, 1e-13);
            EXPECT_EQ(qcdtable.qcdorder[0], order + 1);
            EXPECT_EQ(qcdtable.qcdnfl[0], 5);
        }
}

}  // namespace
}  // namespace kelvor::cteqtest
