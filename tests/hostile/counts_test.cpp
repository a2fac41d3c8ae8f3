// A member count the section does not hold never becomes the set's: with the
// section's first count made negative or huge, every family's load either
// refuses it with a message naming the file, or (a family whose count is not
// used) answers the number of members the file holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kelvor/kelvor.h"
#include "tests/support/testing.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::testing {
namespace {

// The text with the first number of the line after "section" replaced.
std::string with_first_count(const std::string& text, const std::string& count) {
    const std::size_t section = text.find("\nsection\n");
    std::size_t at = section + 9;
    while (text[at] == ' ' || text[at] == '\t') ++at;
    std::size_t end = at;
    if (text[end] == '-' || text[end] == '+') ++end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    return text.substr(0, at) + count + text.substr(end);
}

class CountsPerFamily : public ::testing::TestWithParam<std::string> {};

TEST_P(CountsPerFamily, ACountTheSectionDoesNotHoldIsNeverTheSets) {
    TempDir dir;
    tools::SetOptions options;
    options.members = 1;
    const std::string good = write_model_set(dir, GetParam(), "good.set", options);
    std::int32_t one = 1, held = 0;
    {
        CapturedOutput quiet;
        load_set(1, good);
        numberpdfm(&one, &held);
    }
    for (const std::string count : {"-1", "-2147483648", "2147483647", "7"}) {
        SCOPED_TRACE("first count " + count);
        const std::string path = dir.write(GetParam() + count + ".set",
                                           with_first_count(text_of(good), count));
        StopsThrow stops;
        CapturedOutput out;
        bool stopped = false;
        try {
            std::int32_t n = 1;
            initpdfsetbynamem(&n, path.data(), path.size());
        } catch (const frame::Stopped&) {
            stopped = true;
        }
        if (stopped) {
            EXPECT_NE(out.text().find(path), std::string::npos) << out.text();
            continue;
        }
        std::int32_t nmem = -99;
        numberpdfm(&one, &nmem);
        EXPECT_EQ(nmem, held) << "loaded with nmem " << nmem << ", the file holds 0.." << held;
    }
}

std::vector<std::string> family_keys() {
    std::vector<std::string> keys;
    for (const auto& f : tools::families()) keys.emplace_back(f.key);
    return keys;
}

INSTANTIATE_TEST_SUITE_P(Families, CountsPerFamily, ::testing::ValuesIn(family_keys()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace kelvor::testing
