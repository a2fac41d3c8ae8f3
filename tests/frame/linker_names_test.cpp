// The shared library exports the blocks and slot_init under the names C and
// Fortran callers use, and nothing of its insides (a program linked to it
// alone, as a user's is).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "kelvor/kelvor.h"

namespace {

// C and Fortran callers find the blocks and slot_init under these exact names.
TEST(SharedBlocks, HaveTheirLinkerNames) {
    const struct {
        const char* symbol;
        const void* address;
    } cases[] = {
        {"NAME", &NAME},       {"masses_ZEP", &masses_ZEP}, {"zepcontrol", &zepcontrol},
        {"KELVOR", &kelvor_block}, {"zepsets", &zepsets},  {"KELVORC", &KELVORC},
        {"zepglsta", &zepglsta}, {"slot_init", reinterpret_cast<const void*>(&slot_init)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dlsym(RTLD_DEFAULT, c.symbol), c.address) << c.symbol;
    }
}

}  // namespace
