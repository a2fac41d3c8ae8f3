/*
 * Collects the family entries into one table and gives tests helpers to write a family's set and
 * build expected message lines. The included list expands twice, first declaring each entry, then
 * taking its address.
 */
#include "tests/hostile/hostile.hpp"

#include <gtest/gtest.h>

#include "frame/message.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::hostile {

// One entry per family built (generated from the families' folders).
#define KELVOR_HOSTILE_FAMILY(name) extern const Family name##_hostile;
#include "hostile_families.inc"
#undef KELVOR_HOSTILE_FAMILY

// The table holds addresses only, so building it reads no entry's fields.
const std::vector<const Family*>& families() {
    static const std::vector<const Family*> table{
#define KELVOR_HOSTILE_FAMILY(name) &name##_hostile,
#include "hostile_families.inc"
#undef KELVOR_HOSTILE_FAMILY
    };
    return table;
}

std::string write_family_set(const testing::TempDir& dir, const Family& family,
                             const std::string& file, int members) {
    tools::SetOptions options;
    options.name = family.what + "-" + file;
    options.members = members;
    options.extra = family.options;
    const std::string path = dir.file(file);
    // A failed write is recorded without ending the function, so the path is returned even then.
    EXPECT_TRUE(tools::write_set(family.what, path, options)) << family.what;
    return path;
}

// GoogleTest finds this by argument-dependent lookup and prints the name instead of a pointer
// value.
void PrintTo(const Family* family, std::ostream* out) { *out << family->what; }

std::string message_line(const std::string& text, double a) {
    return frame::message().text(text).real(a).line();
}

std::string message_line(const std::string& text, double a, double b) {
    return frame::message().text(text).real(a).real(b).line();
}

}  // namespace kelvor::hostile
