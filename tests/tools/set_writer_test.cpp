// The writer framework and the H1 family writer's layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/support/testing.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::tools {
namespace {

using testing::lines_of;

// One to five fields " d.dddddE+dd", each with a blank or a minus first.
bool holds_es13_5_fields(const std::string& line) {
    // Five fields make at most 65 characters, and a line cut short, say to 64, is refused.
    if (line.empty() || line.size() % 13 != 0 || line.size() > 5 * 13) return false;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t at = 0; at < line.size(); at += 13) {
        const std::string f = line.substr(at, 13);
        // In " -1.05361E-01" the sign is at 1, the leading digit at 2, the point at 3, the E at 9
        // and the exponent's sign at 10. The exponent has exactly two digits.
        if (f[0] != ' ' || (f[1] != ' ' && f[1] != '-') || !digit(f[2]) || f[3] != '.' ||
            f[9] != 'E' || (f[10] != '+' && f[10] != '-') || !digit(f[11]) || !digit(f[12]))
            return false;
        for (std::size_t d = 4; d < 9; ++d)
            if (!digit(f[d])) return false;
    }
    return true;
}

TEST(SetFile, WritesTheMarkerTheKeysInOrderAndTheSectionLine) {
    kelvor::testing::TempDir dir;
    const std::string path = dir.file("header.txt");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    SetHeader h;
    h.set("name", "first");
    h.set("backend", "h1");
    // A key passed to add may repeat and keeps each value, while set replaces the one there.
    h.add("description", "one");
    h.add("description", "two");
    h.set("name", "second");  // replaces in place
    SetFile file(out);
    file.header(h);
    file.line(" 3 0");
    // Closing flushes the stream's buffer; lines_of opens the path anew and could otherwise miss
    // lines.
    std::fclose(out);
    EXPECT_EQ(lines_of(path), (std::vector<std::string>{"KELVOR-SET 1", "name: second",
                                                        "backend: h1", "description: one",
                                                        "description: two", "section", " 3 0"}));
}

TEST(SetOptions, ParsesFamilyOptionsOrFallsBack) {
    SetOptions o;
    // The fallback's type decides how the text is read, and the whole text must fit: "2.5" throws
    // when an int is asked for, and "1.5x" throws as a double because of its last character.
    o.extra = {{"xmin", "1e-5"}, {"n", "+12"}, {"word", "abc"}, {"bad", "1.5x"}, {"half", "2.5"}};
    EXPECT_EQ(o.option("xmin", 1.0), 1e-5);
    EXPECT_EQ(o.option("absent", 0.25), 0.25);
    EXPECT_EQ(o.option("n", 0), 12);
    EXPECT_EQ(o.option("word", std::string("x")), "abc");
    EXPECT_EQ(o.option("absent", std::string("x")), "x");
    EXPECT_THROW(o.option("bad", 1.0), std::invalid_argument);
    EXPECT_THROW(o.option("half", 1), std::invalid_argument);
    EXPECT_THROW(o.option("word", 1.0), std::invalid_argument);
}

TEST(WriteSet, FailsCleanlyAndLeavesNoFileBehind) {
    kelvor::testing::TempDir dir;
    SetOptions o;
    // For "x nodes equal as written", the 100 nodes are spread over a range of only 2e-6 in ln x,
    // while five decimals at this size resolve 1e-6, so neighbours come out as the same text.
    struct Case {
        const char* what;
        std::string family;
        std::string path;
        std::map<std::string, std::string> extra;
        int members;
    } cases[] = {
        {"unknown family", "nosuch", dir.file("a.set"), {}, 0},
        {"unwritable path", "h1", dir.file("no/such/dir/a.set"), {}, 0},
        {"option not a number", "h1", dir.file("b.set"), {{"xmin", "small"}}, 0},
        {"x lattice beyond 1", "h1", dir.file("c.set"), {{"xmax", "2"}}, 0},
        {"too many members for H1", "h1", dir.file("d.set"), {}, 21},
        // the backend reads every field in single precision
        {"Q^2 nodes beyond single precision", "h1", dir.file("e.set"), {{"q2max", "1e40"}}, 0},
        {"densities beyond single precision", "h1", dir.file("f.set"), {{"xmin", "1e-300"}}, 0},
        {"a Q^2 node written as zero", "h1", dir.file("g.set"), {{"q2min", "1e-35"}}, 0},
        {"x nodes equal as written", "h1", dir.file("h.set"),
         {{"xmin", "0.5"}, {"xmax", "0.500001"}}, 0},
        {"Q^2 nodes equal as written", "h1", dir.file("i.set"),
         {{"q2min", "100"}, {"q2max", "100.001"}}, 0},
        {"an option the family does not have", "h1", dir.file("j.set"), {{"q2mx", "1e6"}}, 0},
    };
    for (const Case& c : cases) {
        // The options object is shared by all cases, so both fields are set anew each time;
        // otherwise one case's bad option would make the next fail for the wrong reason.
        o.extra = c.extra;
        o.members = c.members;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(write_set(c.family, c.path, o)) << c.what;
        // Ends the capture, which must happen before the next case starts another.
        EXPECT_NE(::testing::internal::GetCapturedStderr(), "") << c.what;
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.what;
    }
}

TEST(H1Writer, WritesTheSectionInFiveThirteenCharacterFieldsWithExponents) {
    kelvor::testing::TempDir dir;
    const struct {
        std::map<std::string, std::string> extra;
        // The x nodes are written as ln x: the default lattice ends at x = 1, giving 0, and xmax =
        // 0.9 gives ln 0.9 = -0.105361.
        std::string last_x_node;
    } lattices[] = {
        {{}, "  0.00000E+00"},
        {{{"xmax", "0.9"}, {"xmin", "1e-5"}}, " -1.05361E-01"},
    };
    for (const auto& l : lattices) {
        SetOptions o;
        // The highest member number is 1, so the file holds two members, 0 and 1.
        o.members = 1;
        o.name = "H1LAYOUT";
        o.extra = l.extra;
        const std::string path = dir.file("layout.h1");
        ASSERT_TRUE(write_set("h1", path, o));
        const auto lines = lines_of(path);
        std::size_t n = 0;
        while (n < lines.size() && lines[n] != "section") ++n;
        // Stops here if there is no section line, before the lines after it are indexed.
        ASSERT_LT(n, lines.size());
        EXPECT_EQ(lines[n + 1], " 1 0");
        // 20 x lines, 18 Q^2 lines (the last with one node), 2 x 8 x 1720 density lines
        ASSERT_EQ(lines.size() - n - 2, 20u + 18u + 2u * 8u * 1720u);
        // The fifth field starts at 4 x 13 = 52, so this is the hundredth x node.
        EXPECT_EQ(lines[n + 2 + 19].substr(52), l.last_x_node);
        // Seventeen full lines and one more node make 86 Q^2 nodes. With 100 x nodes that is 8600
        // values for one density, or 1720 lines of five.
        EXPECT_EQ(lines[n + 2 + 20 + 17].size(), 13u);
        // every field carries its exponent, so none is read divided by ten
        for (std::size_t k = n + 2; k < lines.size(); ++k)
            ASSERT_TRUE(holds_es13_5_fields(lines[k])) << "line " << k + 1 << ": " << lines[k];
    }
}

}  // namespace
}  // namespace kelvor::tools
