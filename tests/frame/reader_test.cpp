// Tests of the set-file record reader: the reading rules and their edge cases, the reading failures, and a
// differential test against the gfortran runtime (list-directed and formatted
// READ of the same lines, tests/frame/reader/reader_reference.f90).
//
// Where gfortran and our reading rules differ our rules hold; those cases are
// tested against our rule in the tests named *RulesOverGfortran* (see the
// notes there).
#include "frame/reader.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "tests/support/testing.hpp"

namespace {

using kelvor::frame::Field;
using kelvor::frame::FixedItem;
using kelvor::frame::FreeItem;
using kelvor::frame::Layout;
using kelvor::frame::ReadFailure;
using kelvor::frame::Reader;
using kelvor::frame::Text;
using kelvor::frame::fixed_item;
using kelvor::frame::item;

// Runs the record reader over short texts in memory and compares the items, the line number and
// any failure with expected values. Free statements take values by separators over as many lines
// as they need; fixed ones cut lines into the columns of a Layout. A successful statement drops
// the rest of its last line, so many tests also check line() or the text that follows. Later tests
// cover failures, files and the channel, and the last one compares a whole corpus with a Fortran
// program's output.
Reader R(std::string text, int first_line = 1) { return Reader("set.dat", std::move(text), first_line); }

// A blank-padded text item of n characters, preset to 'z'.
struct Chars {
    explicit Chars(std::size_t n) : s(n, 'z') {}
    // The Text points into s, so the Chars object must outlive every statement that uses it and s
    // must keep its size.
    Text text() { return Text{s.data(), s.size()}; }
    std::string s;
};

// The end of the text gets its own marker, because an empty line is a valid result too.
std::string next(Reader& r) {
    std::string_view v;
    if (!r.next_line(v)) return "<EOF>";
    return std::string(v);
}

// The flag says that the layout writes one digit before the point; such a field is divided by 10
// when it carries no exponent.
Field real_field(int w, int d, bool one_digit = false) { return Field{Field::Kind::Real, w, d, one_digit}; }
Field int_field(int w) { return Field{Field::Kind::Integer, w, 0, false}; }
Field text_field(int w) { return Field{Field::Kind::Character, w, 0, false}; }
// A skipped field uses up columns but takes no item.
Field skip_field(int w) { return Field{Field::Kind::Skip, w, 0, false}; }

std::vector<double> fixed_reals(Reader& r, const Layout& l, std::size_t n) {
    // The preset differs from the zero that a blank field gives, so an item that was never
    // assigned can be told from one read as zero.
    std::vector<double> v(n, -777.0);
    r.fixed(l, std::span<double>(v));
    return v;
}

// A Fortran format of the kinds the tests use ("(1P,5E13.5)", "(I3,1X,A8)",
// "(3A)", "(2X,F10.4)") as a Layout: 1P makes the following E and D fields
// scientific (one digit before the point), 0P ends that; ES is scientific.
Layout layout_of(std::string_view f) {
    Layout l;
    // Kept outside the loop because a scale factor holds for all later fields: in "(1P,5E13.5)" it
    // stands in a token of its own.
    bool scaled = false;
    std::string s(f);
    if (!s.empty() && s.front() == '(') s = s.substr(1);
    if (!s.empty() && s.back() == ')') s.pop_back();
    std::stringstream in(s);
    std::string tok;
    // The format is split at each comma, so a bracketed group inside the format cannot be
    // expressed here.
    while (std::getline(in, tok, ',')) {
        std::size_t i = 0;
        // Without a digit at the current place the default is returned and the position stays,
        // which makes the repeat count and the width optional.
        auto number = [&](int dflt) {
            if (i >= tok.size() || !std::isdigit(static_cast<unsigned char>(tok[i]))) return dflt;
            int v = 0;
            while (i < tok.size() && std::isdigit(static_cast<unsigned char>(tok[i]))) v = v * 10 + (tok[i++] - '0');
            return v;
        };
        while (i < tok.size() && tok[i] == ' ') ++i;
        // This number is a repeat count, a scale factor or a skip width, depending on the letter
        // after it. For "1P" it is the factor and the token ends; in "1P2E10.4" the count 2 is
        // read afterwards.
        int rep = number(1);
        if (i < tok.size() && tok[i] == 'P') {
            scaled = rep != 0;
            ++i;
            if (i == tok.size()) continue;
            rep = number(1);
        }
        std::string d;
        while (i < tok.size() && std::isalpha(static_cast<unsigned char>(tok[i]))) d += tok[i++];
        Field fd{};
        if (d == "X") {
            // The number before X is a width, so "2X" becomes one field of two columns and not two
            // fields.
            l.fields.push_back(skip_field(rep));
            continue;
        }
        // A plain A has no width and gets 0, which the reader takes as the size of the item.
        const int w = number(0);
        int dec = 0;
        if (i < tok.size() && tok[i] == '.') {
            ++i;
            dec = number(0);
        }
        // The scale factor reaches E and D fields; F is left alone, and ES counts as scientific
        // with or without it.
        if (d == "E" || d == "D") fd = real_field(w, dec, scaled);
        else if (d == "ES") fd = real_field(w, dec, true);
        else if (d == "F") fd = real_field(w, dec, false);
        else if (d == "I") fd = int_field(w);
        else if (d == "A") fd = text_field(w);
        else ADD_FAILURE() << "layout_of: unknown descriptor " << tok;
        // Repeats are written out, so "3I5" adds three equal fields.
        for (int k = 0; k < rep; ++k) l.fields.push_back(fd);
    }
    return l;
}

// ---------------------------------------------------------------------------
// The edge cases of the reading rules.

TEST(ReaderEdgeCases, TwoIntegersSkipTheWordsAfterThem) {
    Reader r = R("3 1 central member only\n7 8\n");
    std::int32_t a = 0, b = 0;
    r.free_items(a, b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 1);
    // line() gives the number of the line that will be read next, not of the one just used.
    EXPECT_EQ(r.line(), 2);
    r.free_items(a, b);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);
    EXPECT_TRUE(r.at_end());
}

TEST(ReaderEdgeCases, SixItemsTakeTheRealsFromTheNextLine) {
    // The four texts use up the first line's values and the statement goes on to the second for
    // the two reals. The quoted text keeps its inner blank and is padded from nine to ten
    // characters, and "ignored" goes with the rest of the line.
    Reader r = R("'MSTW 2008' grid nnlo 68cl\n0.1171 91.1876 ignored\nnext\n");
    Chars a(10), b(4), c(4), d(6);
    double x = 0, y = 0;
    Text ta = a.text(), tb = b.text(), tc = c.text(), td = d.text();
    r.free_items(ta, tb, tc, td, x, y);
    EXPECT_EQ(a.s, "MSTW 2008 ");
    EXPECT_EQ(b.s, "grid");
    EXPECT_EQ(c.s, "nnlo");
    EXPECT_EQ(d.s, "68cl  ");
    EXPECT_EQ(x, 0.1171);
    EXPECT_EQ(y, 91.1876);
    EXPECT_EQ(next(r), "next");
}

TEST(ReaderEdgeCases, NoItemsSkipExactlyOneLineEvenAnEmptyOne) {
    Reader r = R("\n\nheader 1 2\n\n5\n6\nlast\n");
    r.skip_line();  // the first empty line
    EXPECT_EQ(r.line(), 2);
    // An empty line counts here because the statement wants no value; a statement with items would
    // pass over it and keep looking.
    r.free({});  // the second
    EXPECT_EQ(r.line(), 3);
    r.skip_line();  // "header 1 2"
    // A fixed statement without items takes one line too, whatever the layout says.
    r.fixed(Layout::scientific_one_digit(3, 12, 4), std::span<double>{});  // the empty line 4
    EXPECT_EQ(r.line(), 5);
    std::int32_t v = 0;
    r.free_items(v);
    EXPECT_EQ(v, 5);
    r.fixed(layout_of("(I3)"), std::span<const FixedItem>{});  // "6"
    EXPECT_EQ(next(r), "last");
}

TEST(ReaderEdgeCases, DExponentInBothModes) {
    Reader r = R("1.5D-03 1.5d-03\n     1.5D-03     1.5d-03\n");
    double a = 0, b = 0;
    r.free_items(a, b);
    EXPECT_EQ(a, 0.0015);
    EXPECT_EQ(b, 0.0015);
    auto v = fixed_reals(r, Layout::scientific_one_digit(2, 12, 4), 2);
    EXPECT_EQ(v[0], 0.0015);
    EXPECT_EQ(v[1], 0.0015);
}

TEST(ReaderEdgeCases, TwelveFieldsAShortLineAndSixtyFourItems) {
    auto line = [](int from, int count) {
        std::string s;
        char b[32];
        for (int k = 0; k < count; ++k) {
            // Multiples of 1.5 up to 108 print exactly with four decimals, so the values read back
            // can be compared for equality.
            std::snprintf(b, sizeof b, "%12.4E", (from + k) * 1.5);
            s += b;
        }
        return s + "\n";
    };
    // A line of only ten fields leaves the last two items of that line as zero.
    {
        Reader r = R(line(1, 10) + "after\n");
        // The missing columns count as blanks, and blank fields are zero. The reader does not go
        // to the next line for them, which is why "after" is still there.
        auto v = fixed_reals(r, Layout::scientific_one_digit(12, 12, 4), 12);
        for (int k = 0; k < 10; ++k) EXPECT_EQ(v[k], (k + 1) * 1.5);
        EXPECT_EQ(v[10], 0.0);
        EXPECT_EQ(v[11], 0.0);
        EXPECT_EQ(next(r), "after");
    }
    // 64 items over five full lines and a sixth of four fields; the rest of
    // the sixth line is skipped.
    {
        std::string text;
        // Line l starts at 12 * l + 1, so the values run on from 1 to 72 times 1.5 and item k must
        // be (k + 1) * 1.5. The items use 5 * 12 + 4 fields, and the last eight are dropped.
        for (int l = 0; l < 6; ++l) text += line(12 * l + 1, 12);
        text += "next statement\n";
        Reader r = R(text);
        auto v = fixed_reals(r, Layout::scientific_one_digit(12, 12, 4), 64);
        for (int k = 0; k < 64; ++k) EXPECT_EQ(v[k], (k + 1) * 1.5) << k;
        EXPECT_EQ(r.line(), 7);
        EXPECT_EQ(next(r), "next statement");
    }
}

// ---------------------------------------------------------------------------
// Free format.

TEST(ReaderFree, RealSyntax) {
    // The first three values have no exponent letter: a sign after the digits starts the exponent,
    // so 1+5 is 1e5.
    Reader r = R("1.5-3 1.5+03 1+5 -2.5E2 2.5e-1 .5 5. -.5 +.5e1 7 -7 0 -0.0 1.5E+003\n");
    std::array<double, 14> v{};
    std::vector<FreeItem> items;
    // An item refers to the variable it fills, so the loop needs references and the array must not
    // move before the read.
    for (auto& x : v) items.push_back(item(x));
    r.free(items);
    const std::array<double, 14> want{0.0015, 1500, 1e5, -250, 0.25, 0.5, 5, -0.5, 5, 7, -7, 0, -0.0, 1500};
    for (std::size_t k = 0; k < v.size(); ++k) EXPECT_EQ(v[k], want[k]) << k;
    // The comparison above treats -0.0 and 0.0 as equal, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(v[12]));
}

TEST(ReaderFree, RealsAreCorrectlyRounded) {
    // Halfway between 1 and the next double: ties to even; a digit more: up.
    Reader r = R(
        "1.00000000000000011102230246251565404236316680908203125 "
        "1.00000000000000011102230246251565404236316680908203125000001 "
        "4.9e-324 2.4e-324 1e-400 -1e-400 1.7976931348623157e308 9007199254740993 "
        "1.00000000000000011102230246251565404236316680908203125D0 "
        "1.00000000000000011102230246251565404236316680908203125000001+0\n");
    // The last two inputs repeat the first two with the exponents D0 and +0, so handling those
    // forms must not cost any digits of a long mantissa.
    std::array<double, 10> v{};
    std::vector<FreeItem> items;
    for (auto& x : v) items.push_back(item(x));
    r.free(items);
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[1], std::nextafter(1.0, 2.0));
    EXPECT_EQ(v[2], std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(v[3], 0.0);  // below half the smallest subnormal
    // A value too small for a double becomes zero and keeps its sign. It is not a failure, unlike
    // one that is too large.
    EXPECT_EQ(v[4], 0.0);
    EXPECT_EQ(v[5], 0.0);
    EXPECT_TRUE(std::signbit(v[5]));
    EXPECT_EQ(v[6], std::numeric_limits<double>::max());
    // The text is 2^53 + 1, halfway between two doubles, and goes to the even one.
    EXPECT_EQ(v[7], 9007199254740992.0);
    EXPECT_EQ(v[8], 1.0);
    EXPECT_EQ(v[9], std::nextafter(1.0, 2.0));
}

TEST(ReaderFree, LongMantissas) {
    // More digits than any stack buffer: 300 digits before the point.
    std::string big = "1" + std::string(299, '0') + ".5e-290";
    // After 250 zeros the first digit stands for 1e-251, so the digits that matter come long after
    // the start of the text.
    std::string tiny = "0." + std::string(250, '0') + "123456789012345678901234567890";
    Reader r = R(big + " " + tiny + "\n");
    double a = 0, b = 0;
    r.free_items(a, b);
    // 1e299 times 1e-290 is 1e9; the .5 adds 5e-291, far below the last bit of the result.
    EXPECT_EQ(a, std::strtod("1e9", nullptr));
    EXPECT_EQ(b, std::strtod(tiny.c_str(), nullptr));
}

TEST(ReaderFree, RandomRealsMatchStrtod) {
    // A fixed seed repeats the same inputs from run to run. The expected values are derived from
    // the generated texts, so the test does not depend on the particular sequence.
    std::mt19937_64 gen(12345);
    // The range goes beyond both ends of a double, so underflow to zero and subnormals occur as
    // well.
    std::uniform_int_distribution<int> expo(-330, 310);
    std::uniform_int_distribution<int> form(0, 4);
    std::uniform_int_distribution<int> ndig(1, 25);
    std::uniform_int_distribution<int> digit(0, 9);
    std::string text;
    std::vector<double> want;
    for (int k = 0; k < 4000; ++k) {
        std::string m;
        const int n = ndig(gen);
        for (int j = 0; j < n; ++j) m += static_cast<char>('0' + digit(gen));
        std::string mant = m.substr(0, 1) + "." + m.substr(1);
        const int e = expo(gen);
        const std::string es = (e < 0 ? "-" : "+") + std::to_string(std::abs(e));
        // strtod knows neither the letter D nor an exponent without a letter, so the expected
        // value is parsed from this plain form of the same digits.
        const std::string canonical = mant + "e" + es;
        std::string written;
        switch (form(gen)) {
            case 0: written = mant + "E" + es; break;
            case 1: written = mant + "D" + es; break;
            case 2: written = mant + es; break;  // the sign alone
            case 3: written = "+" + mant + "d" + es; break;
            default: written = "-" + mant + "e" + es; break;
        }
        double w = std::strtod(canonical.c_str(), nullptr);
        // The plain form has no minus sign. Negating afterwards also gives the negative zero that
        // a tiny negative value must become.
        if (written[0] == '-') w = -w;
        // The reader rejects such a value. It is left out before anything is appended, so the text
        // and the expected values stay in step.
        if (std::isinf(w)) continue;
        want.push_back(w);
        text += written + (k % 7 == 6 ? "\n" : (k % 3 ? " " : " , "));
    }
    text += "\n";
    Reader r = R(text);
    std::vector<double> got(want.size(), -1.0);
    std::vector<FreeItem> items;
    for (auto& x : got) items.push_back(item(x));
    r.free(items);
    for (std::size_t k = 0; k < want.size(); ++k) {
        // Bit patterns are compared because 0.0 and -0.0 would otherwise pass as equal.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got[k]), std::bit_cast<std::uint64_t>(want[k])) << k;
    }
}

TEST(ReaderFree, Separators) {
    // Blanks, tabs, commas with blanks around them and line ends, with or without a carriage
    // return, each separate two values once. The slash comes right after the 9 and leaves the
    // tenth item untouched.
    Reader r = R("1 2,3 , 4 ,5\t6\t,\t7  \r\n8\r\n9/\n");
    std::array<double, 10> v;
    v.fill(-1);
    std::vector<FreeItem> items;
    for (auto& x : v) items.push_back(item(x));
    r.free(items);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(v[k], k + 1) << k;
    EXPECT_EQ(v[9], -1);  // the slash
    EXPECT_TRUE(r.at_end());
}

TEST(ReaderFree, StatementsContinueOverLinesAndBlankLines) {
    // Items that are still open carry the statement over empty and blank lines, which count as
    // lines all the same: five are used, so line() is 6.
    Reader r = R("1\n\n   \n2,\n3\nlast\n");
    double a = 0, b = 0, c = 0;
    r.free_items(a, b, c);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);  // a line end after a comma is an ordinary separator
    EXPECT_EQ(r.line(), 6);
    EXPECT_EQ(next(r), "last");
}

TEST(ReaderFree, NullValuesLeaveTheirItemsUnchanged) {
    struct Case {
        const char* text;
        std::array<double, 3> want;
    };
    const Case cases[] = {
        {"1,,3\n", {1, -1, 3}},
        {"1, ,3\n", {1, -1, 3}},
        {",2,3\n", {-1, 2, 3}},
        {" , 2 3\n", {-1, 2, 3}},
        {"1,\n,3\n", {1, -1, 3}},  // a comma on the next line after a comma
        {"1\n,2\n3\n", {1, 2, 3}},  // a line end and a comma: one separator
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        Reader r = R(cases[k].text);
        // No input contains -1, so an item that still holds it was given a null value.
        std::array<double, 3> v{-1, -1, -1};
        r.free_items(v[0], v[1], v[2]);
        EXPECT_EQ(v, cases[k].want) << cases[k].text;
    }
    // "1,," fills two of two items; the null value is the last item.
    Reader r = R("1,,\nnext\n");
    // With the second item null, the statement is complete on this line and must not take "next"
    // as a value.
    double a = -1, b = -1;
    r.free_items(a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(next(r), "next");
}

TEST(ReaderFree, RepeatCounts) {
    // One line for each statement below. In "2*,9" the comma ends the two null values and does not
    // add a third, so 9 goes to the third item.
    Reader r = R("3*1.5 2*-2 1\n2* 7\n2*,9\n5*4\nnext\n");
    std::array<double, 6> v{};
    v.fill(-1);
    r.free_items(v[0], v[1], v[2], v[3], v[4], v[5]);
    EXPECT_EQ(v, (std::array<double, 6>{1.5, 1.5, 1.5, -2, -2, 1}));
    v.fill(-1);
    r.free_items(v[0], v[1], v[2]);
    EXPECT_EQ(v[0], -1);  // r* stands for r null values
    EXPECT_EQ(v[1], -1);
    EXPECT_EQ(v[2], 7);
    v.fill(-1);
    r.free_items(v[0], v[1], v[2]);
    EXPECT_EQ(v[2], 9);
    EXPECT_EQ(v[0], -1);
    v.fill(-1);
    r.free_items(v[0], v[1], v[2]);  // more copies than items: the rest vanish
    EXPECT_EQ(v[2], 4);
    // The two copies of 4 that found no item are not carried over to the next statement.
    EXPECT_EQ(next(r), "next");
}

TEST(ReaderFree, RepeatedValuesFitEachItemsKind) {
    // A repeated value is converted for each item it reaches: 3 becomes an integer and then a
    // double, and 'x y' fills three characters but is cut to "x " in two.
    Reader r = R("2*3 2*'x y'\n");
    std::int32_t i = 0;
    double d = 0;
    Chars a(3), b(2);
    Text ta = a.text(), tb = b.text();
    r.free_items(i, d, ta, tb);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(d, 3.0);
    EXPECT_EQ(a.s, "x y");
    EXPECT_EQ(b.s, "x ");
}

TEST(ReaderFree, SlashEndsTheStatement) {
    // Behind a slash nothing on the line is looked at, so 4 and 5 are lost, and the items not yet
    // filled keep what they had.
    Reader r = R("1 2 / 4 5\n1,/\n'a'/\nnext\n");
    double a = -1, b = -1, c = -1;
    r.free_items(a, b, c);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, -1);
    a = b = c = -1;
    r.free_items(a, b, c);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, -1);
    Chars s(2), t(2);
    Text ts = s.text(), tt = t.text();
    r.free_items(ts, tt);
    EXPECT_EQ(s.s, "a ");
    // An item behind the slash is not even padded with blanks; it keeps its preset.
    EXPECT_EQ(t.s, "zz");
    EXPECT_EQ(next(r), "next");
}

TEST(ReaderFree, Integers) {
    // The two limits of 32 bits must be accepted. The closing 3* supplies three null values for
    // the two items left, so those keep -1.
    Reader r = R("+5 -2147483648 2147483647 007 -0 3*\n");
    std::array<std::int32_t, 7> v{};
    v.fill(-1);
    r.free_items(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    EXPECT_EQ(v, (std::array<std::int32_t, 7>{5, std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max(), 7, 0, -1, -1}));
}

TEST(ReaderFree, Texts) {
    struct Case {
        const char* text;
        std::size_t size;
        std::array<const char*, 3> want;
    };
    // Only a word that starts with digits and a star has a repeat count: "3abc" and "x*y" are
    // plain texts, and "2*3*4" is the text "3*4" twice. A quote in the middle of an unquoted word
    // is an ordinary character. In the row "2* z" the first two results are the preset z of null
    // items.
    const Case cases[] = {
        {"'ab''c' \"x\"\"y\" 'a\"b'\n", 4, {"ab'c", "x\"y ", "a\"b "}},
        {"a'b x\"y z\n", 3, {"a'b", "x\"y", "z  "}},
        {"ab/cd\n", 2, {"ab", "zz", "zz"}},
        {"ab,cd ef\n", 2, {"ab", "cd", "ef"}},
        {"'a b\nc' d e\n", 4, {"a bc", "d   ", "e   "}},  // a quoted text over a line end
        {"abcdefgh 'abcdefg' x\n", 4, {"abcd", "abcd", "x   "}},
        {"2*'x y' z\n", 3, {"x y", "x y", "z  "}},
        {"2* z\n", 1, {"z", "z", "z"}},
        {"3abc 3*abc\n", 4, {"3abc", "abc ", "abc "}},
        {"'' \"\" x\n", 2, {"  ", "  ", "x "}},
        {"'ab',,cd\n", 2, {"ab", "zz", "cd"}},
        {"'a,b' '\"c' d\n", 3, {"a,b", "\"c ", "d  "}},
        {"x*y 2*3*4\n", 3, {"x*y", "3*4", "3*4"}},
        {"a;b c d\n", 3, {"a;b", "c  ", "d  "}},  // not a separator (gfortran 12 differs)
    };
    for (const Case& c : cases) {
        Reader r = R(c.text);
        Chars a(c.size), b(c.size), d(c.size);
        Text ta = a.text(), tb = b.text(), td = d.text();
        r.free_items(ta, tb, td);
        EXPECT_EQ(a.s, c.want[0]) << c.text;
        EXPECT_EQ(b.s, c.want[1]) << c.text;
        EXPECT_EQ(d.s, c.want[2]) << c.text;
        // A row that left part of its text for a further statement would show here.
        EXPECT_TRUE(r.at_end()) << c.text;
    }
}

TEST(ReaderFree, RestOfTheLastItemsLineIsSkipped) {
    // even a quote left open there
    Reader r = R("1 'never\nclosed 2\n");
    double a = 0;
    r.free_items(a);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(r.line(), 2);
    EXPECT_EQ(next(r), "closed 2");
}

// ---------------------------------------------------------------------------
// Fixed layout.

TEST(ReaderFixed, ImpliedDecimals) {
    // Digits without a point have their last four taken as decimals: 12345 is 1.2345. A written
    // point overrides that, and an exponent applies afterwards, so 12345E2 is 123.45.
    Reader r = R("     12345    -12345       1.5   12345E2\n");
    auto v = fixed_reals(r, layout_of("(4F10.4)"), 4);
    EXPECT_EQ(v[0], 1.2345);
    EXPECT_EQ(v[1], -1.2345);
    EXPECT_EQ(v[2], 1.5);
    EXPECT_EQ(v[3], 123.45);
}

TEST(ReaderFixed, ScientificFieldsWithoutExponentAreDividedByTen) {
    // 1PE10.4 and Layout::scientific_one_digit: one digit before the point.
    Reader r = R("     12345    -12345       1.5    1.5E00   1.5E+01   12345E2\n");
    // The implied point comes first and the division second: 12345 becomes 1.2345 and then
    // 0.12345. The last three fields have exponents and are not divided.
    auto v = fixed_reals(r, Layout::scientific_one_digit(6, 10, 4), 6);
    EXPECT_EQ(v[0], 0.12345);
    EXPECT_EQ(v[1], -0.12345);
    EXPECT_EQ(v[2], 0.15);
    EXPECT_EQ(v[3], 1.5);
    EXPECT_EQ(v[4], 15.0);
    EXPECT_EQ(v[5], 123.45);
    // The same digits in a non-scientific E field are taken as written.
    Reader e = R("     12345       1.5\n");
    auto w = fixed_reals(e, layout_of("(2E10.4)"), 2);
    EXPECT_EQ(w[0], 1.2345);
    EXPECT_EQ(w[1], 1.5);
}

// Fields without an exponent, without a point, and lines cut short, in both
// kinds of scientific layout: as written (Ew.d) and with one digit before the
// point (1PEw.d), where a value without an exponent is divided by 10.
TEST(ReaderFixed, TheTwoScientificKindsDifferOnlyWithoutAnExponent) {
    struct Case {
        const char* field;  // one E13.5 field, possibly cut short
        double as_written, one_digit;
    };
    // A line cut short does not move the implied point: "  45" still has five decimals and gives
    // 0.00045, although just four of the 13 columns are there.
    const Case cases[] = {
        {"      0.50000", 0.5, 0.05},          // no exponent
        {"  4.2", 4.2, 0.42},                  // line cut short
        {"       450000", 4.5, 0.45},          // no point: five implied decimals
        {"  45", 0.00045, 0.000045},           // no point, cut short
        {"  0.50000E+01", 5.0, 5.0},           // an exponent: the same in both
        {"   -1.2345E-3", -1.2345e-3, -1.2345e-3},
        {"       4.2D+1", 42.0, 42.0},
        {"     -0.25000", -0.25, -0.025},
    };
    for (const Case& c : cases) {
        Reader a = R(std::string(c.field) + "\n");
        EXPECT_EQ(fixed_reals(a, Layout::scientific(1, 13, 5), 1)[0], c.as_written) << c.field;
        // A new reader is needed each time, since a statement uses up its line.
        Reader b = R(std::string(c.field) + "\n");
        EXPECT_EQ(fixed_reals(b, Layout::scientific_one_digit(1, 13, 5), 1)[0], c.one_digit)
            << c.field;
        std::vector<float> f(1);
        Reader fl = R(std::string(c.field) + "\n");
        fl.fixed(Layout::scientific(1, 13, 5), std::span<float>(f));
        EXPECT_EQ(f[0], static_cast<float>(c.as_written)) << c.field;
    }
}

TEST(ReaderFixed, RulesOverGfortranESFields) {
    // gfortran reads an ESw.d field without an exponent as written (1.5); the
    // rules divide every field of a layout with one digit before the point
    // that carries no exponent, so an ES layout gives 0.15 here.
    Reader r = R("       1.5\n");
    auto v = fixed_reals(r, layout_of("(ES10.4)"), 1);
    EXPECT_EQ(v[0], 0.15);
}

TEST(ReaderFixed, BlanksAndShortLines) {
    // Blanks inside a field are dropped before the number is read, so the first ten columns give
    // 12.5 and the next ten give -150.
    Reader r = R("  1 2 . 5 -  1.5  E2          \n\n       1.5\n");
    auto v = fixed_reals(r, layout_of("(3E10.4)"), 3);
    EXPECT_EQ(v[0], 12.5);
    EXPECT_EQ(v[1], -150.0);
    EXPECT_EQ(v[2], 0.0);  // all blanks
    // The empty line is a full record of blank fields here; a fixed statement does not look past
    // it for values.
    v = fixed_reals(r, layout_of("(3E10.4)"), 3);  // an empty line
    EXPECT_EQ(v, (std::vector<double>{0, 0, 0}));
    v = fixed_reals(r, layout_of("(3E10.4)"), 3);  // padded with blanks
    EXPECT_EQ(v, (std::vector<double>{1.5, 0, 0}));
}

TEST(ReaderFixed, ExponentForms) {
    Reader r = R("    1.5D-3    1.5d-3    1.5e-3     1.5+3     15-3      -15\n");
    // The last three fields have three implied decimals: 15-3 is 0.015 times 1e-3, or 0.000015.
    auto v = fixed_reals(r, layout_of("(3E10.4,3E10.3)"), 6);
    EXPECT_EQ(v[0], 0.0015);
    EXPECT_EQ(v[1], 0.0015);
    EXPECT_EQ(v[2], 0.0015);
    EXPECT_EQ(v[3], 1500);
    EXPECT_EQ(v[4], 0.000015);
    EXPECT_EQ(v[5], -0.015);
}

TEST(ReaderFixed, LayoutRepeatsOverLinesAndSkipsTheRest) {
    Reader r = R("       1.0xx       2.0 rest\n       3.0\nnext\n");
    // The skipped field passes over "xx". The layout has two data fields, so the third item starts
    // it again on the second line, and " rest" is dropped.
    Layout l{{real_field(10, 4), skip_field(2), real_field(10, 4)}};
    auto v = fixed_reals(r, l, 3);
    EXPECT_EQ(v, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(next(r), "next");
}

TEST(ReaderFixed, IntegersTextsAndMixedItems) {
    Reader r = R("  1 2   -3+   4\nabcdefghijklmnopqr\nabcdef\n 42 name      1.5E+00   12345\nnext\n");
    std::array<std::int32_t, 3> iv{};
    std::vector<FixedItem> items;
    for (auto& x : iv) items.push_back(fixed_item(x));
    // Blanks within an integer field are ignored as well: "  1 2" is 12 and "+   4" is 4.
    r.fixed(layout_of("(3I5)"), items);
    EXPECT_EQ(iv, (std::array<std::int32_t, 3>{12, -3, 4}));

    // A6 into four characters: the rightmost four; A without a width: the item's size.
    Chars a(4), b(4), c(4);
    r.fixed(layout_of("(3A6)"), std::vector<FixedItem>{fixed_item(a.text()), fixed_item(b.text()),
                                                          fixed_item(c.text())});
    EXPECT_EQ(a.s, "cdef");
    EXPECT_EQ(b.s, "ijkl");
    EXPECT_EQ(c.s, "opqr");
    r.fixed(layout_of("(3A)"), std::vector<FixedItem>{fixed_item(a.text()), fixed_item(b.text()),
                                                        fixed_item(c.text())});
    // The width now follows the item, so each text takes four columns. The line has six
    // characters, and the third text lies wholly beyond its end and becomes blank.
    EXPECT_EQ(a.s, "abcd");
    EXPECT_EQ(b.s, "ef  ");
    EXPECT_EQ(c.s, "    ");

    std::int32_t n = 0;
    Chars name(8);
    double x = 0;
    float y = 0;
    // The 1P applies to both reals, but 1.5E+00 has an exponent and stays, while 12345 becomes
    // 1.2345 and then 0.12345.
    r.fixed(layout_of("(I3,1X,A8,1P,2E10.4)"),
            std::vector<FixedItem>{fixed_item(n), fixed_item(name.text()), fixed_item(x), fixed_item(y)});
    EXPECT_EQ(n, 42);
    EXPECT_EQ(name.s, "name    ");
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, 0.12345f);
    EXPECT_EQ(next(r), "next");
}

TEST(ReaderFixed, FloatsAreRoundedOnceFromTheDecimalText) {
    // 1 + 2^-24 is halfway between two floats: ties to even gives 1. A decimal
    // a little above it rounds (as a double) onto that halfway point; parsed
    // through a double it would then give 1 too, but its float is 1 + 2^-23.
    Reader r = R(
        "1.000000059604644775390625  1.0000000596046447753906250001\n"
        "   3.4028235E+38         1.4E-45           1E-46\n");
    std::array<float, 2> v{};
    r.fixed(layout_of("(E26.4,2X,E30.4)"), std::span<float>(v));
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], std::nextafter(1.0f, 2.0f));
    std::array<float, 3> w{};
    r.fixed(layout_of("(3E16.4)"), std::span<float>(w));
    EXPECT_EQ(w[0], std::numeric_limits<float>::max());
    // 1.4E-45 rounds to the smallest float above zero, and 1E-46 is under half of that and becomes
    // zero without a failure.
    EXPECT_EQ(w[1], std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(w[2], 0.0f);
}

TEST(ReaderFixed, RandomFieldsMatchStrtodAndStrtof) {
    std::mt19937_64 gen(777);
    // With nine digits and these exponents no value overflows a float, while the lower end goes
    // down into the subnormal floats.
    std::uniform_int_distribution<int> expo(-40, 36);
    std::uniform_int_distribution<int> digit(0, 9);
    std::string text;
    std::vector<double> wd;
    std::vector<float> wf;
    char b[64];
    for (int k = 0; k < 1200; ++k) {
        std::string m;
        for (int j = 0; j < 9; ++j) m += static_cast<char>('0' + digit(gen));
        const int e = expo(gen);
        // "d.dddddddd" with E or D or the sign alone, 16 wide
        std::string s = m.substr(0, 1) + "." + m.substr(1);
        const char* letters[] = {"E", "D", ""};
        // The exponent is printed with its sign and at least two digits, which keeps it
        // recognisable when the letter is left out.
        std::snprintf(b, sizeof b, "%s%s%+03d", s.c_str(), letters[k % 3], e);
        std::string f = b;
        if (k % 5 == 0) f = "-" + f;
        // The longest field has 15 characters, so at least one blank comes before each number.
        std::snprintf(b, sizeof b, "%16s", f.c_str());
        text += b;
        if (k % 4 == 3) text += "\n";  // 1200 fields: the text ends with a line end
        std::string canon = (k % 5 == 0 ? "-" : "") + s + "e" + std::to_string(e);
        wd.push_back(std::strtod(canon.c_str(), nullptr));
        wf.push_back(std::strtof(canon.c_str(), nullptr));
    }
    // The same lines stand in the text twice: the first copy is read as doubles and the second as
    // floats. Each field has an exponent, so the division by 10 plays no part.
    Reader r = R(text + text);
    std::vector<double> gd(wd.size());
    r.fixed(Layout::scientific_one_digit(4, 16, 8), std::span<double>(gd));
    std::vector<float> gf(wf.size());
    r.fixed(Layout::scientific_one_digit(4, 16, 8), std::span<float>(gf));
    for (std::size_t k = 0; k < wd.size(); ++k) {
        ASSERT_EQ(gd[k], wd[k]) << k;
        // strtof rounds once from the decimal text, so a float that went through a double could
        // differ from it in the last bit.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(gf[k]), std::bit_cast<std::uint32_t>(wf[k])) << k;
    }
}

// ---------------------------------------------------------------------------
// Reading failures.

ReadFailure free_failure(const std::string& text, std::vector<FreeItem> items, int* next_line = nullptr) {
    Reader r = R(text);
    ReadFailure f;
    // A non-fatal check, because the assertions that end a test cannot be used in a function that
    // returns a value.
    EXPECT_FALSE(r.try_free(items, &f)) << text;
    if (next_line) *next_line = r.line();
    return f;
}

ReadFailure fixed_failure(const std::string& text, const Layout& l, std::size_t n) {
    Reader r = R(text);
    // The values are local and dropped; the callers look at the failure alone.
    std::vector<double> v(n);
    ReadFailure f;
    EXPECT_FALSE(r.try_fixed(l, std::span<double>(v), &f)) << text;
    return f;
}

TEST(ReaderFailures, EndOfFile) {
    double a, b, c;
    ReadFailure f = free_failure("1 2\n", {item(a), item(b), item(c)});
    EXPECT_TRUE(f.end_of_file);
    // The failure names the last line that was read, not the one that would have come next.
    EXPECT_EQ(f.line, 1);
    EXPECT_EQ(f.expected, "a real for item 3 of 3");
    // The two empty lines are searched for the second value, so the line reported is 3.
    f = free_failure("1\n\n\n", {item(a), item(b)});
    EXPECT_EQ(f.line, 3);
    f = free_failure("", {item(a)});
    EXPECT_EQ(f.line, 1);
    Chars s(4);
    // An open quote takes in line after line until the text runs out, and what is missing is then
    // the closing quote.
    f = free_failure("1 'open\nstill open\n", {item(a), item(s.text())});
    EXPECT_TRUE(f.end_of_file);
    EXPECT_EQ(f.expected, "the closing quote of the text for item 2 of 2");
    // The layout has one field, so the second item needs a second line.
    f = fixed_failure("       1.0\n", Layout::scientific_one_digit(1, 10, 4), 2);
    EXPECT_TRUE(f.end_of_file);
    EXPECT_EQ(f.line, 1);
    EXPECT_EQ(f.expected, "a real for item 2 of 2");
    Reader r = R("");
    // A statement of no items still needs a line to skip.
    EXPECT_FALSE(r.try_free({}, &f));
    EXPECT_TRUE(f.end_of_file);
}

TEST(ReaderFailures, BadValues) {
    double a, b;
    std::int32_t i, j;
    ReadFailure f = free_failure("1.5 1.5x\n", {item(a), item(b)});
    EXPECT_EQ(f.expected, "a real for item 2 of 2");
    // The whole word up to the next separator is reported, not just the part that could not be
    // read.
    EXPECT_EQ(f.found, "1.5x");
    EXPECT_FALSE(f.end_of_file);
    const char* bad_reals[] = {".", "-", "+", "1.5E", "1.5E+", "1.5e+3.2", "'1'", "1..5", "e5", "1.5q3", "0x10",
                               "+-5", "-+5", "1.5D", "1.5D3e", "1.5-3-4", "--5", "1.5e3D2"};
    for (const char* t : bad_reals) {
        // The value that follows is a good one, so the failure must come from the first item.
        f = free_failure(std::string(t) + " 1\n", {item(a), item(b)});
        EXPECT_EQ(f.expected, "a real for item 1 of 2") << t;
        EXPECT_EQ(f.found, t);
    }
    const char* bad_ints[] = {"5.", "1e2", "-", "+-5", "1.5", "0x10"};
    for (const char* t : bad_ints) {
        f = free_failure(std::string(t) + " 1\n", {item(i), item(j)});
        EXPECT_EQ(f.expected, "an integer for item 1 of 2") << t;
        EXPECT_EQ(f.found, t);
    }
    // Each of the two values lies one beyond the 32-bit range. The message differs from that for a
    // malformed integer, as the digits themselves are valid.
    f = free_failure("1 2147483648\n", {item(i), item(j)});
    EXPECT_EQ(f.expected, "an integer within 32 bits for item 2 of 2");
    f = free_failure("1 -2147483649\n", {item(i), item(j)});
    EXPECT_EQ(f.expected, "an integer within 32 bits for item 2 of 2");
    f = free_failure("0*5 1\n", {item(i), item(j)});
    EXPECT_EQ(f.expected, "a repeat count of at least 1 for item 1 of 2");
    EXPECT_EQ(f.found, "0*5");
    Chars s(4);
    // A closing quote must be followed by a separator, and the text reported starts at the opening
    // quote.
    f = free_failure("'ab'cd e\n", {item(s.text()), item(a)});
    EXPECT_EQ(f.expected, "a separator after the quoted text for item 1 of 2");
    EXPECT_EQ(f.found, "'ab'cd");
}

TEST(ReaderFailures, RulesOverGfortranFree) {
    // gfortran 12 takes a semicolon as a separator, Infinity and NaN as
    // numbers, Q as an exponent letter, and 1e400 as Infinity; the
    // reading rules have none of these, and a value that does not fit
    // its item is a reading failure.
    double a, b;
    ReadFailure f = free_failure("1;2\n", {item(a), item(b)});
    EXPECT_EQ(f.found, "1;2");
    for (const char* t : {"inf", "Infinity", "-inf", "NaN", "nan", "1.5q3"}) {
        f = free_failure(std::string(t) + " 1\n", {item(a), item(b)});
        EXPECT_EQ(f.expected, "a real for item 1 of 2") << t;
    }
    f = free_failure("1 1e400\n", {item(a), item(b)});
    EXPECT_EQ(f.expected, "a real within the range of a double for item 2 of 2");
    EXPECT_EQ(f.found, "1e400");
    // The limit holds for both signs: the largest double is about 1.797e308.
    f = free_failure("1 -1.8D+308\n", {item(a), item(b)});
    EXPECT_EQ(f.expected, "a real within the range of a double for item 2 of 2");
}

TEST(ReaderFailures, FixedFields) {
    // The columns count from 1 within the line, so the second field of ten is 11-20. The text
    // found is reported with its leading blanks.
    ReadFailure f = fixed_failure("       1.0     1.5Ex\n", layout_of("(2E10.4)"), 2);
    EXPECT_EQ(f.expected, "a real in columns 11-20 for item 2 of 2");
    EXPECT_EQ(f.found, "     1.5Ex");
    EXPECT_EQ(f.line, 1);
    // malformed fields that gfortran reads as zero or as a shorter field
    const char* bad[] = {"         -", "         +", "         .", "      E+02", "      +.E2", "      1.5E",
                         "     1.5E+", "   1.5,2.5", "   1.5\t3  ", "       inf", "  1.5 2.5 ",
                         "      +-.5", "  1.5D+3e1", "   1.5-3-4", "    --1.5", "      1.5D"};
    for (const char* t : bad) {
        f = fixed_failure(std::string(t) + "\n", layout_of("(E10.4)"), 1);
        EXPECT_EQ(f.expected, "a real in columns 1-10 for item 1 of 1") << t;
    }
    Reader r = R("    1\n   3.5E+38\n");
    std::array<float, 2> v{};
    ASSERT_FALSE(r.try_fixed(layout_of("(E10.4)"), std::span<float>(v), &f));
    EXPECT_EQ(f.line, 2);
    EXPECT_EQ(f.expected, "a single-precision real within its range in columns 1-10 for item 2 of 2");
    // integers
    Reader ri = R(" 1.5 99999999999\n");
    std::int32_t i, j;
    std::vector<FixedItem> items{fixed_item(i), fixed_item(j)};
    ASSERT_FALSE(ri.try_fixed(layout_of("(I4,I12)"), items, &f));
    EXPECT_EQ(f.expected, "an integer in columns 1-4 for item 1 of 2");
    // A new reader, because the failed statement has already used the line of the first one.
    Reader rj = R("   1 99999999999\n");
    ASSERT_FALSE(rj.try_fixed(layout_of("(I4,I12)"), items, &f));
    EXPECT_EQ(f.expected, "an integer within 32 bits in columns 5-16 for item 2 of 2");
}

TEST(ReaderFailures, LayoutsThatDoNotFitTheItems) {
    std::int32_t i;
    double d;
    Reader r = R("   1   2\n");
    ReadFailure f;
    // The second item is a real where the layout has an integer field. Kinds must match; the
    // reader does not convert between them.
    std::vector<FixedItem> items{fixed_item(i), fixed_item(d)};
    ASSERT_FALSE(r.try_fixed(layout_of("(2I4)"), items, &f));
    EXPECT_EQ(f.expected, "an integer field in columns 5-8 of the layout where item 2 of 2 is a real");
    Reader s = R("x\n");
    std::array<double, 1> v{};
    // A layout of skipped columns could never fill the item, however many lines it used.
    ASSERT_FALSE(s.try_fixed(Layout{{skip_field(3)}}, std::span<double>(v), &f));
    EXPECT_EQ(f.expected, "a layout with at least one data field");
    // The reader holds a single line and is used for both calls, and neither failure may turn into
    // an end of file.
    ASSERT_FALSE(s.try_fixed(Layout{{real_field(0, 0)}}, std::span<double>(v), &f));
    EXPECT_EQ(f.expected, "a layout of fields with a width");
}

TEST(ReaderFailures, TryLeavesTheReaderUsable) {
    // The lines up to the failure are consumed; items taken before it keep
    // their new values, the others are unchanged.
    Reader r = R("1 2\n3 x 5\n6 7\n");
    double a = -1, b = -1, c = -1, d = -1, e = -1;
    ReadFailure f;
    // The first line fills two items and the second one more before it fails at x. The 5 after x
    // is not read, and the statement does not start again from its beginning.
    ASSERT_FALSE(r.try_free(std::vector<FreeItem>{item(a), item(b), item(c), item(d), item(e)}, &f));
    EXPECT_EQ(f.line, 2);
    EXPECT_EQ(f.found, "x");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(d, -1);
    EXPECT_EQ(r.line(), 3);
    r.free_items(a, b);
    EXPECT_EQ(a, 6);
    EXPECT_EQ(b, 7);

    Reader g = R("   1.0   x.0\n   3.0\n");
    std::array<double, 2> v{};
    ASSERT_FALSE(g.try_fixed(layout_of("(2F6.1)"), std::span<double>(v), &f));
    EXPECT_EQ(g.line(), 2);
    g.fixed(layout_of("(F6.1)"), std::span<double>(v).first(1));
    EXPECT_EQ(v[0], 3.0);
    EXPECT_TRUE(g.at_end());
}

TEST(ReaderFailures, DiagnosticAndStop) {
    kelvor::testing::StopsThrow stops;
    kelvor::testing::CapturedOutput out;
    // The text is numbered from 41, so its second line is reported as 42, the way a caller would
    // number a part of a longer file.
    Reader r = R("1.5 2.5\n3.5 four\n", 41);
    double a, b, c, d;
    try {
        r.free_items(a, b, c, d);
        FAIL() << "no stop";
    } catch (const kelvor::frame::Stopped& s) {
        EXPECT_EQ(s.status, 1);
    }
    // The diagnostic goes through the message sink as one line: path, line number, what was
    // expected and the text found in quotes.
    EXPECT_EQ(out.text(), " kelvor: set.dat:42: expected a real for item 4 of 4, found 'four'\n");
}

// The death tests' statements: the diagnostic goes to standard error there,
// where the death test looks for it.
void read_three_reals_from_two() {
    kelvor::frame::set_output(stderr);
    // The line number expected from this is 10, that of the only line, as the third value is
    // looked for after it.
    Reader r = R("1 2\n", 10);
    double a, b, c;
    r.free_items(a, b, c);
}

void read_a_bad_field() {
    kelvor::frame::set_output(stderr);
    // The second field takes columns 13 to 24; its x makes it unreadable, and the first field is
    // good.
    Reader r = R("  0.1234E+01  0.12x4E+01\n");
    std::array<double, 2> v;
    r.fixed(Layout::scientific_one_digit(2, 12, 4), std::span<double>(v));
}

void skip_past_the_end() {
    kelvor::frame::set_output(stderr);
    Reader r = R("only\n");
    r.skip_line();
    // Nothing is left for the second call. No line was started, so the failure carries the number
    // of the line that is missing, 2.
    r.skip_line();
}

TEST(ReaderDeathTest, EndOfFileExitsWithStatusOne) {
    EXPECT_EXIT(read_three_reals_from_two(), ::testing::ExitedWithCode(1),
                "^ kelvor: set\\.dat:10: expected a real for item 3 of 3, found end of file");
}

TEST(ReaderDeathTest, BadFieldExitsWithStatusOne) {
    // The point and the plus sign are escaped because the text is a regular expression.
    EXPECT_EXIT(read_a_bad_field(), ::testing::ExitedWithCode(1),
                "^ kelvor: set\\.dat:1: expected a real in columns 13-24 for item 2 of 2, found '  0\\.12x4E\\+01'");
}

TEST(ReaderDeathTest, SkipLineAtEndOfFile) {
    EXPECT_EXIT(skip_past_the_end(), ::testing::ExitedWithCode(1),
                "set\\.dat:2: expected a line \\(a statement of no items\\), found end of file");
}

// ---------------------------------------------------------------------------
// Files, lines and the channel.

TEST(ReaderFiles, OpenFileAndNextLine) {
    kelvor::testing::TempDir dir;
    // The first line ends with a carriage return and a line feed, which must both be gone from the
    // result, and the last has no line end at all.
    const std::string path = dir.write("a.set", "KELVOR-SET 1\r\nsection\n3 0\nlast");
    Reader r = Reader::open_file(path);
    EXPECT_EQ(r.path(), path);
    EXPECT_EQ(next(r), "KELVOR-SET 1");
    EXPECT_EQ(next(r), "section");
    EXPECT_EQ(r.line(), 3);
    std::int32_t a, b;
    r.free_items(a, b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(r.at_end());
    EXPECT_EQ(next(r), "last");  // a last line without a line end
    EXPECT_TRUE(r.at_end());
    EXPECT_EQ(next(r), "<EOF>");
}

TEST(ReaderFiles, MissingFileStops) {
    kelvor::testing::StopsThrow stops;
    kelvor::testing::CapturedOutput out;
    kelvor::testing::TempDir dir;
    const std::string path = dir.file("missing.set");
    EXPECT_THROW(Reader::open_file(path), kelvor::frame::Stopped);
    // Only the file's name is looked for, so the wording of the message can change freely.
    EXPECT_NE(out.text().find("missing.set"), std::string::npos);
}

TEST(ReaderFiles, Channel) {
    Reader r = R("1\n");
    kelvor::frame::set_channel(&r);
    EXPECT_EQ(&kelvor::frame::channel(), &r);
    // The channel refers to the reader without owning it, so it has to be cleared before r goes
    // out of scope.
    kelvor::frame::set_channel(nullptr);
    kelvor::testing::StopsThrow stops;
    kelvor::testing::CapturedOutput out;
    // Asking for a channel when none is set is a stop, not a null reference.
    EXPECT_THROW(kelvor::frame::channel(), kelvor::frame::Stopped);
}

// ---------------------------------------------------------------------------
// The differential test against gfortran.

struct Statement {
    // The same list drives both programs. For ffloat the third count is the number of floats; skip
    // and fskip are a free and a fixed statement without items.
    std::string kind;  // free, fixed, ffloat, skip, fskip
    std::array<int, 6> n{};  // items in the groups I C R I C R
    int len = 1;  // text items' length
    std::string format;
    std::string data;  // the lines this statement is meant for
};

Statement free_st(std::array<int, 6> n, int len, std::string data) { return {"free", n, len, "", std::move(data)}; }
Statement reals(int count, std::string data) { return free_st({0, 0, count, 0, 0, 0}, 1, std::move(data)); }
Statement ints(int count, std::string data) { return free_st({count, 0, 0, 0, 0, 0}, 1, std::move(data)); }
Statement texts(int count, int len, std::string data) { return free_st({0, count, 0, 0, 0, 0}, len, std::move(data)); }
Statement fixed_st(std::array<int, 6> n, int len, std::string fmt, std::string data) {
    return {"fixed", n, len, std::move(fmt), std::move(data)};
}
Statement freals(int count, std::string fmt, std::string data) {
    return fixed_st({0, 0, count, 0, 0, 0}, 1, std::move(fmt), std::move(data));
}
Statement ffloats(int count, std::string fmt, std::string data) {
    Statement s{"ffloat", {}, 1, std::move(fmt), std::move(data)};
    // Shares the slot of the first group of reals, so the count is found in the same place for
    // floats and doubles.
    s.n[2] = count;
    return s;
}

// Fields right-aligned in w columns.
std::string fields(int w, std::initializer_list<std::string> values) {
    std::string s;
    // A value wider than the field is left whole. The comparison comes before the subtraction
    // because an unsigned difference would wrap around.
    for (const std::string& v : values) s += std::string(v.size() < static_cast<std::size_t>(w) ? w - v.size() : 0, ' ') + v;
    return s + "\n";
}

std::string hex64(double v) {
    char b[32];
    // Bits instead of decimals, so that a difference in the last place or in the sign of a zero
    // shows in the output.
    std::snprintf(b, sizeof b, "R %016llX", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
    return b;
}
std::string hex32(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "F %08X", static_cast<unsigned>(std::bit_cast<std::uint32_t>(v)));
    return b;
}

std::vector<Statement> corpus() {
    // The data of all statements is joined into one file, so the order counts and each statement
    // has to use up exactly its own lines. A statement that fails ends our run, so inputs that the
    // reading rules reject do not belong here.
    std::vector<Statement> c;
    // free format: numbers
    c.push_back(ints(2, "3 1 central member only\n"));
    c.push_back(free_st({0, 4, 2, 0, 0, 0}, 8, "'MSTW 2008' grid nnlo 68cl\n0.1171 91.1876 ignored\n"));
    c.push_back(reals(3, "1.5-3 1.5+03 1+5\n"));
    c.push_back(reals(4, "1.5D-03 1.5d-3 -2.5D+2 2.5d2\n"));
    c.push_back(reals(6, ".5 5. +.5e1 -0.0 0 -.5E-1\n"));
    c.push_back(reals(4, "1.7976931348623157e308 4.9e-324 2.2250738585072011e-308 2.2250738585072014E-308\n"));
    c.push_back(reals(4, "9007199254740993 0.1 0.30000000000000004 123456789012345678901234567890\n"));
    c.push_back(reals(3, "1e-400 -1e-400 1.5E00\n"));
    // The first text is exactly halfway between 1 and the next double and goes to 1; the second is
    // larger in its last digit and goes up.
    c.push_back(reals(2,
                      "1.00000000000000011102230246251565404236316680908203125 "
                      "1.00000000000000011102230246251565404236316680908203126\n"));
    // Digits far beyond a double's precision with exponents that bring them back: about 1.22e10
    // and 9.87654321.
    c.push_back(reals(2, "1" + std::string(150, '2') + ".5e-140 0." + std::string(200, '0') + "987654321e201\n"));
    c.push_back(reals(6, "3*1.5 2*-2 1\n"));
    c.push_back(reals(5, "1,,3, ,5\n"));
    c.push_back(reals(2, ",2\n"));
    c.push_back(reals(3, "2*,5\n"));
    c.push_back(reals(3, "2* 5\n"));
    c.push_back(reals(3, "1,\n2\n\n3\n"));
    c.push_back(reals(3, "1,\n,3\n"));
    c.push_back(reals(2, "1\n,3\n"));
    c.push_back(reals(2, "1,,\n"));
    c.push_back(reals(2, "1,\n,\n"));
    c.push_back(reals(3, "1 2 / 4 5\n"));
    c.push_back(reals(3, "1,/\n"));
    c.push_back(reals(3, "/\n"));
    c.push_back(reals(3, "5*7 trailing words\n"));
    c.push_back(reals(3, "1\t2\t 3\n"));
    c.push_back(reals(3, "4\r\n5\r\n6\r\n"));
    c.push_back(reals(4, "1.5E+03,2.5e-3 , 3.5D0 ,4\n"));
    c.push_back(reals(3, "-.5e1 +5 -5.\n"));
    c.push_back(reals(2, "7 -7\n"));
    c.push_back(ints(5, "+5 -2147483648 2147483647 007 -0\n"));
    // The last two items get null values and keep the preset on both sides.
    c.push_back(ints(5, "3*4 2*\n"));
    c.push_back(ints(3, "1,2\n3\n"));
    c.push_back(free_st({2, 0, 0, 0, 0, 0}, 1, "10 20 'text after' 1.5\n"));
    // free format: texts
    c.push_back(texts(4, 6, "'ab''c' \"x\"\"y\" 'a\"b' \"it's\"\n"));
    c.push_back(texts(3, 4, "a'b x\"y z\n"));
    c.push_back(texts(3, 4, "ab/cd\n"));
    c.push_back(texts(3, 4, "ab,cd ef\n"));
    c.push_back(texts(3, 4, "'a b\nc' d e\n"));
    c.push_back(texts(3, 4, "abcdefghij 'abcdefghijk' x\n"));
    c.push_back(texts(3, 4, "2*'x y' z\n"));
    c.push_back(texts(3, 4, "3abc 3*abc\n"));
    c.push_back(texts(3, 4, "'' \"\" x\n"));
    c.push_back(texts(3, 4, "'a,b' '\"c' d/\n"));
    c.push_back(texts(3, 4, "x*y 2*3*4\n"));
    c.push_back(texts(3, 4, "'ab',,cd\n"));
    c.push_back(texts(2, 8, "ab 'a b c'\n"));
    c.push_back(texts(2, 3, "'it''s' ''''\n"));
    c.push_back(texts(2, 6, "'one\ntwo\nthree' four\n"));
    // mixed
    c.push_back(free_st({1, 1, 1, 0, 0, 0}, 4, "3 abc 1.5\n"));
    c.push_back(free_st({1, 1, 1, 0, 0, 0}, 4, "3\nabc\n1.5\n"));
    // Fills all six groups, which shows that the second integer, text and real land behind the
    // first ones.
    c.push_back(free_st({1, 1, 1, 1, 1, 1}, 5, "1 'one' 1.0 2 two 2.0D0 rest\n"));
    c.push_back(free_st({2, 0, 2, 0, 2, 0}, 3, "1 2 3.5 4.5 ab 'cd'\n"));
    // no items
    c.push_back({"skip", {}, 1, "", "\n"});
    c.push_back({"skip", {}, 1, "", "a line of words 1 2 3\n"});
    c.push_back({"fskip", {}, 1, "(5E13.5)", "  1.00000E+00\n"});
    {
        // a larger generated block with varied separators and forms
        std::mt19937_64 gen(99);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        std::uniform_int_distribution<int> ex(-300, 300);
        std::string text;
        char b[64];
        for (int k = 0; k < 200; ++k) {
            // The exponents stay within a double's range, so none of the 200 values is an
            // overflow.
            const double v = u(gen) * std::pow(10.0, ex(gen));
            switch (k % 5) {
                case 0: std::snprintf(b, sizeof b, "%.17E", v); break;
                case 1: std::snprintf(b, sizeof b, "%.16e", v); break;
                case 2: {
                    std::snprintf(b, sizeof b, "%.15E", v);
                    std::string s = b;
                    // Without the letter the sign alone starts the exponent, which printf cannot
                    // write by itself.
                    s.erase(s.find('E'), 1);  // the sign alone
                    std::snprintf(b, sizeof b, "%s", s.c_str());
                    break;
                }
                case 3: {
                    std::snprintf(b, sizeof b, "%.18E", v);
                    std::string s = b;
                    s[s.find('E')] = 'D';
                    std::snprintf(b, sizeof b, "%s", s.c_str());
                    break;
                }
                // For small values the first product underflows, for example 1e-50 times 1e-300,
                // so this form also brings in zeros. It drops trailing zeros and may have no point
                // or exponent.
                default: std::snprintf(b, sizeof b, "%.20g", v * 1e-300 * 1e300); break;
            }
            text += b;
            // Nine values to a line, with commas and blanks in between, so the statement continues
            // over many lines.
            text += (k % 9 == 8) ? "\n" : (k % 4 == 1 ? "," : (k % 4 == 2 ? " , " : "  "));
        }
        c.push_back(reals(200, text + "\n"));
    }

    // fixed layouts
    {
        std::string lines;
        char b[64];
        for (int l = 0; l < 4; ++l) {
            for (int k = 0; k < 5; ++k) {
                std::snprintf(b, sizeof b, "%13.5E", (l * 5 + k + 1) * -0.731 * std::pow(10.0, 3 * k - 7));
                lines += b;
            }
            lines += "\n";
        }
        // The same lines are read with a scale factor, without one and into floats. Each field has
        // an exponent, so the two kinds of layout must agree.
        c.push_back(freals(20, "(1P,5E13.5)", lines));
        c.push_back(freals(20, "(5E13.5)", lines));
        c.push_back(ffloats(20, "(1P,5E13.5)", lines));
    }
    {
        // twelve 12-wide fields, a line of ten, and 64 items over six lines
        std::string text;
        char b[64];
        for (int l = 0; l < 6; ++l) {
            // The second line is two fields short, so items 23 and 24 come out as zero and item 25
            // starts the third line.
            const int fields = l == 1 ? 10 : 12;
            for (int k = 0; k < fields; ++k) {
                std::snprintf(b, sizeof b, "%12.4E", (l * 12 + k + 1) * 0.37);
                text += b;
            }
            text += "\n";
        }
        c.push_back(freals(64, "(12E12.4)", text));
    }
    c.push_back(freals(3, "(3F10.4)", "     12345    -12345   1.5\n"));
    c.push_back(freals(3, "(1P,3E10.4)", "     12345    -12345   1.5\n"));
    c.push_back(freals(3, "(1P,3E10.4)", "    1.5E00  1.5E+01  12345E2\n"));
    c.push_back(freals(3, "(3E10.4)", "  1 2 . 5 -  1.5  E2          \n"));
    c.push_back(freals(3, "(3E10.4)", "    1.5D-3    1.5d-3    1.5e-3\n"));
    c.push_back(freals(3, "(3E10.3)", "     1.5+3     15-3      -15\n"));
    c.push_back(freals(3, "(1P,3E10.3)", "     1.5+3     15-3      -15\n"));
    c.push_back(freals(3, "(1P,3D10.3)", "   1.5D+03   -2.5d-1      1234\n"));
    c.push_back(freals(3, "(3E10.4)", "\n"));
    c.push_back(freals(3, "(3E10.4)", "       1.5\n"));
    c.push_back(freals(3, "(2E10.4)", "       1.0       2.0\n       3.0       4.0\n"));
    c.push_back(freals(3, "(E10.4,2X,E10.4)", "       1.0xx       2.0 rest\n       3.0\n"));
    c.push_back(freals(4, "(2F8.3)", "  -0.000   +0.5\r\n   12345     1 2\r\n"));
    c.push_back(freals(2, "(2E30.4)", fields(30, {"1.7976931348623157E+308", "4.9406564584124654E-324"})));
    c.push_back(freals(3, "(3E30.4)",
                       fields(30, {"1.00000000000000011102230246", "1.00000000000000011102230247", "-123456789012345678901"})));
    c.push_back(fixed_st({3, 0, 0, 0, 0, 0}, 1, "(3I5)", "  1 2   -3+   4\n"));
    c.push_back(fixed_st({4, 0, 0, 0, 0, 0}, 1, "(2I12)", fields(12, {"-2147483648", "2147483647"}) + fields(12, {"+12", "- 0"})));
    c.push_back(fixed_st({0, 3, 0, 0, 0, 0}, 4, "(3A6)", "abcdefghijklmnopqr\n"));
    c.push_back(fixed_st({0, 3, 0, 0, 0, 0}, 4, "(3A2)", "abcdefghijklmnopqr\n"));
    c.push_back(fixed_st({0, 3, 0, 0, 0, 0}, 4, "(3A)", "abcdefghijklmnopqr\n"));
    c.push_back(fixed_st({0, 3, 0, 0, 0, 0}, 4, "(3A)", "abcdef\n"));
    c.push_back(fixed_st({0, 3, 0, 0, 0, 0}, 4, "(A3,1X,A3)", "abcdefgh\nijklmn\n"));
    c.push_back(fixed_st({0, 3, 0, 0, 0, 0}, 6, "(A6)", "ab\r\ncd\r\nef\r\n"));
    c.push_back(fixed_st({0, 2, 0, 0, 0, 0}, 5, "(A5,A5)", "'a b' \"c,d/\n"));
    c.push_back(fixed_st({1, 1, 2, 0, 0, 0}, 8, "(I3,1X,A8,1P,2E12.4)", " 42 name     1.5000E+00      12345\n"));
    c.push_back(fixed_st({1, 0, 3, 0, 0, 0}, 1, "(I5,3F10.2)", "   64    123.45      -1.5      1234\n"));
    c.push_back(ffloats(2, "(E26.4,2X,E30.4)", "1.000000059604644775390625  1.0000000596046447753906250001\n"));
    c.push_back(ffloats(4, "(4E16.4)", "   3.4028235E+38         1.4E-45           1E-46     -0.1000E+01\n"));
    c.push_back(ffloats(4, "(1P,4E12.4)", fields(12, {"123456", "-1.5", "1.5e-2", "7.25D0"})));
    {
        // random 12-wide scientific fields, with D and sign-only exponents
        std::mt19937_64 gen(5);
        std::uniform_real_distribution<double> u(1.0, 10.0);
        std::uniform_int_distribution<int> ex(-30, 30);
        std::string text;
        char b[64];
        for (int k = 0; k < 120; ++k) {
            // The longest form, such as -1.23456E+30, fills all 12 columns, so fields can touch
            // and only the width separates them.
            std::snprintf(b, sizeof b, "%.5E", (k % 3 ? 1 : -1) * u(gen) * std::pow(10.0, ex(gen)));
            std::string s = b;
            if (k % 4 == 1) s[s.find('E')] = 'D';
            if (k % 4 == 2) s.erase(s.find('E'), 1);
            std::snprintf(b, sizeof b, "%12s", s.c_str());
            text += b;
            if (k % 12 == 11) text += "\n";
        }
        c.push_back(freals(120, "(1P,12E12.5)", text));
        // The magnitudes stay between about 1e-30 and 1e31, well inside the range of a float.
        c.push_back(ffloats(120, "(1P,12E12.5)", text));
    }
    c.push_back(reals(1, "0.5\n"));  // a last free statement before the NEXT line
    c.push_back({"skip", {}, 1, "", "skipped\n"});
    // This line has no statement of its own. It is read at the end by both programs to show that
    // the last statement stopped where it should.
    c.back().data += "the line after the last statement  \n";
    return c;
}

// Runs our reader over the same statements and prints what the reference prints.
std::string ours(const std::vector<Statement>& c, const std::string& data,
                 std::size_t window = Reader::default_window) {
    std::string out;
    Reader r("corpus.dat", data, 1, window);
    for (std::size_t s = 0; s < c.size(); ++s) {
        const Statement& st = c[s];
        ReadFailure f;
        bool ok = true;
        std::vector<std::int32_t> iv(static_cast<std::size_t>(st.n[0] + st.n[3]), -777);
        std::vector<std::string> cv(static_cast<std::size_t>(st.n[1] + st.n[4]), std::string(static_cast<std::size_t>(st.len), 'z'));
        std::vector<double> dv(static_cast<std::size_t>(st.n[2] + st.n[5]), -777.0);
        std::vector<float> fv;
        std::vector<FreeItem> free_items;
        std::vector<FixedItem> fixed_items;
        std::vector<std::string> printed;
        const std::size_t base[6] = {0, 0, 0, static_cast<std::size_t>(st.n[0]), static_cast<std::size_t>(st.n[1]),
                                     static_cast<std::size_t>(st.n[2])};
        for (int g = 0; g < 6; ++g) {
            for (int k = 0; k < st.n[static_cast<std::size_t>(g)]; ++k) {
                const std::size_t idx = base[g] + static_cast<std::size_t>(k);
                switch (g % 3) {
                    case 0:
                        free_items.push_back(item(iv[idx]));
                        fixed_items.push_back(fixed_item(iv[idx]));
                        break;
                    case 1:
                        free_items.push_back(item(Text{cv[idx].data(), cv[idx].size()}));
                        fixed_items.push_back(fixed_item(Text{cv[idx].data(), cv[idx].size()}));
                        break;
                    default:
                        free_items.push_back(item(dv[idx]));
                        fixed_items.push_back(fixed_item(dv[idx]));
                        break;
                }
            }
        }
        if (st.kind == "free") {
            ok = r.try_free(free_items, &f);
        } else if (st.kind == "fixed") {
            ok = r.try_fixed(layout_of(st.format), fixed_items, &f);
        } else if (st.kind == "ffloat") {
            fv.assign(static_cast<std::size_t>(st.n[2]), -777.0f);
            dv.clear();
            ok = r.try_fixed(layout_of(st.format), std::span<float>(fv), &f);
        } else if (st.kind == "skip") {
            ok = r.try_free({}, &f);
        } else if (st.kind == "fskip") {
            ok = r.try_fixed(layout_of(st.format), std::span<double>{}, &f);
        }
        if (!ok) {
            out += "ERR " + std::to_string(s + 1) + " line " + std::to_string(f.line) + ": expected " + f.expected +
                   ", found '" + f.found + "'\n";
            return out;
        }
        out += "S " + std::to_string(s + 1) + "\n";
        for (float v : fv) out += hex32(v) + "\n";
        if (st.kind == "free" || st.kind == "fixed") {
            for (int g = 0; g < 6; ++g) {
                for (int k = 0; k < st.n[static_cast<std::size_t>(g)]; ++k) {
                    const std::size_t idx = base[g] + static_cast<std::size_t>(k);
                    switch (g % 3) {
                        case 0: out += "I " + std::to_string(iv[idx]) + "\n"; break;
                        case 1: out += "C [" + cv[idx] + "]\n"; break;
                        default: out += hex64(dv[idx]) + "\n"; break;
                    }
                }
            }
        }
    }
    std::string_view rest;
    if (r.next_line(rest)) {
        std::string s(rest);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        out += "NEXT [" + s + "]\n";
    } else {
        out += "NEXT EOF\n";
    }
    return out;
}

// The reference program, built at build time when CMake found gfortran.
#ifdef KELVOR_READER_REFERENCE
constexpr const char* reference_program = KELVOR_READER_REFERENCE;
#else
constexpr const char* reference_program = nullptr;
#endif

TEST(ReaderDifferential, MatchesGfortran) {
    if (reference_program == nullptr)
        GTEST_SKIP() << "gfortran was not found at configure time: the comparison with the Fortran runtime is skipped";
    const std::vector<Statement> c = corpus();
    std::string control, data;
    for (const Statement& st : c) {
        // One control line for each statement: the kind, the counts, the text length where texts
        // can occur, and the format.
        control += st.kind;
        if (st.kind == "free" || st.kind == "fixed") {
            for (int v : st.n) control += " " + std::to_string(v);
            control += " " + std::to_string(st.len);
        } else if (st.kind == "ffloat") {
            control += " " + std::to_string(st.n[2]);
        }
        // Quotes keep the format together as one text, since it contains commas.
        if (!st.format.empty()) control += " '" + st.format + "'";
        control += "\n";
        data += st.data;
    }
    kelvor::testing::TempDir dir;
    const std::string ctl = dir.write("control.txt", control);
    const std::string dat = dir.write("corpus.dat", data);
    // The command goes through a shell, so the paths are quoted against blanks in them.
    const std::string cmd = std::string("'") + reference_program + "' '" + ctl + "' '" + dat + "'";
    std::FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string ref;
    char buf[4096];
    std::size_t k;
    while ((k = std::fread(buf, 1, sizeof buf, p)) > 0) ref.append(buf, k);
    // The output has been read to its end by now, so the program cannot be stuck on a full pipe
    // while it is waited for.
    const int status = pclose(p);
    EXPECT_EQ(status, 0) << "the reference program failed:\n" << ref.substr(ref.size() > 2000 ? ref.size() - 2000 : 0);

    const std::string mine = ours(c, data);
    const auto a = kelvor::testing::split_lines(ref), b = kelvor::testing::split_lines(mine);
    std::size_t stmt = 0;
    int mismatches = 0;
    // Runs to the longer of the two outputs, so lines missing at the end of either are reported as
    // well.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "<missing>";
        const std::string y = i < b.size() ? b[i] : "<missing>";
        // Remembers the latest heading in the reference output, which is the statement that the
        // following lines belong to.
        if (x.rfind("S ", 0) == 0) stmt = std::stoul(x.substr(2));
        if (x != y) {
            // The number is still 0 before the first heading, and there is no data to show then.
            std::string shown = stmt >= 1 && stmt <= c.size() ? c[stmt - 1].data : "";
            if (shown.size() > 300) shown = shown.substr(0, 300) + "...";
            ADD_FAILURE() << "output line " << i + 1 << ", statement " << stmt << ": gfortran '" << x << "', ours '"
                          << y << "'\nstatement data:\n" << shown;
            // One statement that uses a wrong number of lines shifts those after it, so the
            // reports are cut off after 21.
            if (++mismatches > 20) break;
        }
    }
    // Two nearly empty outputs would agree as well; this makes sure that the corpus was really
    // processed.
    EXPECT_GT(a.size(), 500u);
}

// ---------------------------------------------------------------------------
// The window the content is read through: with the window's edge at every
// place of a text, the statements read what they read with the whole text in
// memory, failures and line numbers included.

// Lines of every kind a statement takes: CRLF ends, a free statement over a
// blank line and a null value, a quoted text over a line end, failures that
// resume on the next line, a line wider than the small windows, a fixed layout
// continued on the next line, and a last line without a line end.
std::string window_text() {
    std::string wide;
    for (int k = 0; k < 40; ++k) wide += " " + std::to_string(k) + ".125D-3";
    return "KELVOR-SET 1\r\n"
           "  3 1 words after\n"
           "1.5D-03\n\n  -2.25e+2, ,7\r\n"
           "'a quoted text\ngoing on' 42\n"
           "1 2 x 4\n" +
           wide +
           "\n"
           "  0.1234E+01  0.5678E+00 -0.9999E-01\r\n  0.1111E+01\n"
           "   12 name      1.5E+00\n"
           "  0.12x4E+01\n"
           "skipped line\n"
           "5 6";
}

// What the statements over window_text() read: one entry a statement, with
// the reader's line and end after it.
std::vector<std::string> window_transcript(Reader& r) {
    std::vector<std::string> out;
    auto record = [&](bool ok, const ReadFailure& f, const std::string& values) {
        std::string e = ok ? "ok" : "failed at " + std::to_string(f.line) + ": expected " + f.expected + ", found '" +
                                        f.found + "'" + (f.end_of_file ? " (end of file)" : "");
        e += " |" + values + " | line " + std::to_string(r.line()) + (r.at_end() ? " at end" : "");
        out.push_back(std::move(e));
    };
    ReadFailure f;
    std::string_view text;
    bool ok = r.next_line(text);
    record(ok, f, " [" + std::string(text) + "]");

    std::int32_t i[4] = {-7, -7, -7, -7};
    ok = r.try_free(std::vector<FreeItem>{item(i[0]), item(i[1])}, &f);
    record(ok, f, " " + std::to_string(i[0]) + " " + std::to_string(i[1]));

    double d[4] = {-7, -7, -7, -7};
    ok = r.try_free(std::vector<FreeItem>{item(d[0]), item(d[1]), item(d[2]), item(d[3])}, &f);
    record(ok, f, " " + hex64(d[0]) + " " + hex64(d[1]) + " " + hex64(d[2]) + " " + hex64(d[3]));

    Chars c(24);
    ok = r.try_free(std::vector<FreeItem>{item(c.text()), item(i[0])}, &f);
    record(ok, f, " [" + c.s + "] " + std::to_string(i[0]));

    ok = r.try_free(std::vector<FreeItem>{item(i[0]), item(i[1]), item(i[2]), item(i[3])}, &f);
    record(ok, f, " " + std::to_string(i[0]) + " " + std::to_string(i[1]));

    std::vector<double> wide(40, -7.0);
    std::vector<FreeItem> wide_items;
    for (double& v : wide) wide_items.push_back(item(v));
    ok = r.try_free(wide_items, &f);
    std::string values;
    for (double v : wide) values += " " + hex64(v);
    record(ok, f, values);

    ok = r.try_fixed(Layout::scientific(3, 12, 4), std::span<double>(d), &f);
    record(ok, f, " " + hex64(d[0]) + " " + hex64(d[1]) + " " + hex64(d[2]) + " " + hex64(d[3]));

    Chars name(4);
    float g = -7.0f;
    const FixedItem mixed[] = {fixed_item(i[0]), fixed_item(name.text()), fixed_item(g)};
    ok = r.try_fixed(Layout{{int_field(5), skip_field(1), text_field(4), real_field(13, 5)}}, mixed, &f);
    record(ok, f, " " + std::to_string(i[0]) + " [" + name.s + "] " + hex32(g));

    ok = r.try_fixed(Layout::scientific_one_digit(1, 12, 4), std::span<double>(d, 1), &f);
    record(ok, f, "");

    ok = r.try_free({}, &f);
    record(ok, f, "");

    i[0] = i[1] = i[2] = -7;
    ok = r.try_free(std::vector<FreeItem>{item(i[0]), item(i[1]), item(i[2])}, &f);
    record(ok, f, " " + std::to_string(i[0]) + " " + std::to_string(i[1]) + " " + std::to_string(i[2]));

    ok = r.next_line(text);
    record(ok, f, "");
    return out;
}

TEST(ReaderWindow, EveryEdgeReadsAsTheWholeText) {
    const std::string text = window_text();
    Reader whole = R(text);
    const std::vector<std::string> expected = window_transcript(whole);
    // The statements meet what the text holds for them.
    ASSERT_EQ(expected.size(), 12u);
    EXPECT_EQ(expected[0], "ok | [KELVOR-SET 1] | line 2");
    EXPECT_EQ(expected[3], "ok | [a quoted textgoing on   ] 42 | line 8");
    EXPECT_EQ(expected[4], "failed at 8: expected an integer for item 3 of 4, found 'x' | 1 2 | line 9");
    EXPECT_EQ(expected[8],
              "failed at 13: expected a real in columns 1-12 for item 1 of 1, found '  0.12x4E+01' | | line 14");
    EXPECT_EQ(expected[10], "failed at 15: expected an integer for item 3 of 3, found '' (end of file) | 5 6 -7 "
                            "| line 16 at end");
    EXPECT_EQ(expected[11], "failed at 15: expected an integer for item 3 of 3, found '' (end of file) | | line 16 "
                            "at end");
    for (std::size_t window = 1; window <= text.size() + 1; ++window) {
        Reader r("set.dat", text, 1, window);
        EXPECT_EQ(window_transcript(r), expected) << "window of " << window << " bytes";
    }
}

TEST(ReaderWindow, FilesReadThroughSmallWindows) {
    const std::string text = window_text();
    Reader whole = R(text);
    const std::vector<std::string> expected = window_transcript(whole);
    kelvor::testing::TempDir dir;
    const std::string path = dir.write("window.set", text);
    // 1 and 12 divide the file's size: its end falls on a window's edge.
    ASSERT_EQ(text.size() % 12, 0u) << text.size();
    for (std::size_t window : {std::size_t{1}, std::size_t{12}, std::size_t{13}, std::size_t{100}, text.size(),
                               text.size() + 1, Reader::default_window}) {
        Reader r = Reader::open_file(path, window);
        EXPECT_EQ(window_transcript(r), expected) << "window of " << window << " bytes";
    }
}

TEST(ReaderWindow, CorpusReadsAsWithTheWholeText) {
    const std::vector<Statement> c = corpus();
    std::string data;
    for (const Statement& st : c) data += st.data;
    const std::string whole = ours(c, data);
    EXPECT_NE(whole.find("NEXT [the line after the last statement]"), std::string::npos);
    for (std::size_t window : {1, 5, 64, 1000, 4096})
        EXPECT_EQ(ours(c, data, window), whole) << "window of " << window << " bytes";
}

}  // namespace
