// The message writer (free-format lines and fixed-layout fields), its sink,
// and the fatal stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "tests/support/testing.hpp"

namespace kelvor::frame {
namespace {

// Compares the lines and fields the message writer produces with literal texts, then with a
// reference file of Fortran output when the build supplies one, and ends with the sink and the
// stop. A Message collects items, line() returns them as text and emit() sends that line to the
// current sink. The sink and the stop handler are shared by the whole process, so a test that
// changes either in its own process puts it back. Death tests run their statements in a child
// process and leave such changes there.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The capture has to exist before emit() and be read before it goes out of scope. The returned
// text includes the line end that emit() adds, which is why callers append a newline to what they
// expect.
std::string emitted(const std::function<void(Message&)>& build) {
    testing::CapturedOutput out;
    Message m = message();
    build(m);
    m.emit();
    return out.text();
}

// ---- Free-format lines ------------------------------------------------------

struct LineCase {
    const char* what;
    std::function<void(Message&)> build;
    std::string expected;  // without the line end
};

// A line with items opens with one blank, and neighbouring items are parted by one more unless
// both are texts. Numbers keep their full width: after "x" the integer 7 gives the separating
// blank plus an 11-character field, and -0.5 fills 25 characters including five trailing blanks,
// so six blanks stand before "y". An empty text still yields the opening blank, while a message
// without items is an empty line.
TEST(MessageFreeFormatLine, ItemsAreSeparatedByOneBlankAndTextsAreJoined) {
    const std::vector<LineCase> cases = {
        {"one text", [](Message& m) { m.text("abc"); }, " abc"},
        {"two texts", [](Message& m) { m.text("abc").text("def"); }, " abcdef"},
        {"text real text", [](Message& m) { m.text("Q2 = ").real(2.5).text(" GeV^2"); },
         " Q2 =    2.5000000000000000       GeV^2"},
        {"integers", [](Message& m) { m.integer(1).integer(INT32_MIN).integer(INT32_MAX); },
         "           1 -2147483648  2147483647"},
        {"mixed", [](Message& m) { m.text("x").integer(7).real(-0.5).text("y"); },
         " x           7 -0.50000000000000000      y"},
        {"scientific", [](Message& m) { m.real(1e17).real(-2.5e-300); },
         "  1.00000000000000000E+017 -2.49999999999999998E-300"},
        {"not finite", [](Message& m) { m.real(nan).real(-inf); },
         "                       NaN                 -Infinity"},
        {"empty text", [](Message& m) { m.text(""); }, " "},
        {"no items", [](Message&) {}, ""},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(emitted(c.build), c.expected + "\n") << c.what;
    }
}

// Zero and magnitudes from 0.1 up to below 1e17 are written fixed, followed by five blanks where
// an exponent would stand; other finite values are scientific. The point moves so that 17
// significant digits are kept: 123.456 has 14 decimals and 1e16 has none. The double just below
// 0.1 already switches to the scientific form. A NaN loses its sign, a negative zero keeps it.
TEST(MessageFreeFormatLine, RealTakes25CharactersFixedOrScientific) {
    const struct {
        double v;
        const char* expected;
    } cases[] = {
        {0.0, "  0.0000000000000000     "},
        {-0.0, " -0.0000000000000000     "},
        {0.1, " 0.10000000000000001     "},
        {-0.1, "-0.10000000000000001     "},
        {2.0 / 3.0, " 0.66666666666666663     "},
        {123.456, "  123.45600000000000     "},
        {1e15, "  1000000000000000.0     "},
        {1e16, "  10000000000000000.     "},
        {99999999999999984.0, "  99999999999999984.     "},  // largest below 1e17
        // scientific: one digit before the point, 17 after, a three-digit exponent
        {std::nextafter(0.1, 0.0), " 9.99999999999999917E-002"},
        {1e17, " 1.00000000000000000E+017"},
        {-1e-310, "-9.99999999999996945E-311"},
        {5e-324, " 4.94065645841246544E-324"},
        {std::numeric_limits<double>::max(), " 1.79769313486231571E+308"},
        {inf, "                 Infinity"},
        {-nan, "                      NaN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(free_real(c.v), c.expected) << c.v;
    }
    // Eleven characters are just enough for the smallest 32-bit integer, -2147483648.
    EXPECT_EQ(free_integer(-5), "         -5");
}

// ---- Fixed-layout fields ----------------------------------------------------

struct FieldCase {
    const char* descriptor;
    // The field is formatted while the table is being built, so the loop below only compares; the
    // descriptor serves as the label of a failure.
    std::string got;
    const char* expected;
};

TEST(MessageFixedLayoutField, AsTheFortranEditDescriptors) {
    // Infinity shortens in steps: the whole word needs eight characters, or nine with a minus
    // sign, then "Inf" is tried, and asterisks follow when that does not fit either. A width of 0
    // means as many characters as the value needs. Decimal ties depend on the stored binary value:
    // 0.125 is exact and goes to the even 0.12, whereas the double nearest 0.005 lies slightly
    // above it and gives 0.01.
    const FieldCase cases[] = {
        // Fw.d: ties to even on the exact binary value, optional leading zero,
        // the sign of negative values that round to zero, asterisks on overflow
        {"F5.0 2.5", field_f(2.5, 5, 0), "   2."},
        {"F3.0 1.5", field_f(1.5, 3, 0), " 2."},
        {"F5.2 0.125", field_f(0.125, 5, 2), " 0.12"},
        {"F4.2 0.005", field_f(0.005, 4, 2), "0.01"},
        {"F4.3 0.5", field_f(0.5, 4, 3), ".500"},
        {"F5.3 -0.5", field_f(-0.5, 5, 3), "-.500"},
        {"F6.3 -0.5", field_f(-0.5, 6, 3), "-0.500"},
        {"F6.3 -0.0001", field_f(-0.0001, 6, 3), "-0.000"},
        {"F6.3 -0.0", field_f(-0.0, 6, 3), "-0.000"},
        {"F0.3 0.5", field_f(0.5, 0, 3), ".500"},
        {"F0.0 0.3", field_f(0.3, 0, 0), "0."},
        {"F0.1 -0.0", field_f(-0.0, 0, 1), "-.0"},
        {"F1.0 0.4", field_f(0.4, 1, 0), "*"},
        {"F2.0 -0.4", field_f(-0.4, 2, 0), "**"},
        {"F3.1 9.96", field_f(9.96, 3, 1), "***"},
        {"F12.3 1e300", field_f(1e300, 12, 3), "************"},
        {"F8.1 inf", field_f(inf, 8, 1), "Infinity"},
        {"F7.1 inf", field_f(inf, 7, 1), "    Inf"},
        {"F8.1 -inf", field_f(-inf, 8, 1), "    -Inf"},
        {"F3.1 -inf", field_f(-inf, 3, 1), "***"},
        {"F0.1 -inf", field_f(-inf, 0, 1), "-Inf"},
        {"F2.1 nan", field_f(nan, 2, 1), "**"},
        // Ew.d / Dw.d: 0.ddd form, the letter dropped for a three-digit exponent
        {"E10.4 1", field_e(1.0, 10, 4), "0.1000E+01"},
        {"E9.4 1", field_e(1.0, 9, 4), ".1000E+01"},
        {"E8.4 1", field_e(1.0, 8, 4), "********"},
        {"E10.4 -0", field_e(-0.0, 10, 4), "-.0000E+00"},
        {"E10.2 9.995", field_e(9.995, 10, 2), "  0.10E+02"},
        {"E12.4 1e100", field_e(1e100, 12, 4), "  0.1000+101"},
        {"E10.4 1e-310", field_e(1e-310, 10, 4), "0.1000-309"},
        {"E12.4E3 1e100", field_e(1e100, 12, 4, 'E', 3), " 0.1000E+101"},
        {"E12.4E3 1e-5", field_e(1e-5, 12, 4, 'E', 3), " 0.1000E-004"},
        {"E12.4E1 1e5", field_e(1e5, 12, 4, 'E', 1), "   0.1000E+6"},
        {"E12.4E1 1e20", field_e(1e20, 12, 4, 'E', 1), "************"},
        {"D12.4 1.5e-3", field_e(1.5e-3, 12, 4, 'D'), "  0.1500D-02"},
        {"D12.4 1e100", field_e(1e100, 12, 4, 'D'), "  0.1000+101"},
        {"E12.4 -inf", field_e(-inf, 12, 4), "   -Infinity"},
        {"E10.4 nan", field_e(nan, 10, 4), "       NaN"},
        // ESw.d: d.ddd form, the leading digit always written
        {"ES10.3 1", field_es(1.0, 10, 3), " 1.000E+00"},
        {"ES9.3 -1", field_es(-1.0, 9, 3), "*********"},
        {"ES10.3 -0", field_es(-0.0, 10, 3), "-0.000E+00"},
        {"ES10.0 1.5", field_es(1.5, 10, 0), "    2.E+00"},
        {"ES8.3 9.9996", field_es(9.9996, 8, 3), "********"},
        {"ES12.3 1e-100", field_es(1e-100, 12, 3), "   1.000-100"},
        {"ES12.3E3 1e100", field_es(1e100, 12, 3, 'E', 3), "  1.000E+100"},
        // Iw
        {"I5 42", field_i(42, 5), "   42"},
        {"I3 -42", field_i(-42, 3), "-42"},
        {"I3 1234", field_i(1234, 3), "***"},
        {"I0 -77", field_i(-77, 0), "-77"},
        {"I20 min", field_i(INT64_MIN, 20), "-9223372036854775808"},
        {"I19 min", field_i(INT64_MIN, 19), "*******************"},
        // Aw: right-aligned if shorter, leftmost characters if longer
        {"A5 abc", field_a("abc", 5), "  abc"},
        {"A2 abc", field_a("abc", 2), "ab"},
        {"A xy", field_a("xy", 0), "xy"},
    };
    for (const FieldCase& c : cases) {
        EXPECT_EQ(c.got, c.expected) << c.descriptor;
    }
}

// ---- Against the Fortran runtime --------------------------------------------

#ifdef KELVOR_MESSAGE_REFERENCE
double from_bits(const std::string& hex) {
    // The reference passes doubles as hexadecimal bit patterns, so no decimal conversion can alter
    // the input, and signed zeros and NaNs arrive as they are.
    return std::bit_cast<double>(static_cast<std::uint64_t>(std::stoull(hex, nullptr, 16)));
}

// "[field]" as the reference program brackets a formatted field.
std::string unbracket(const std::string& line) {
    // A malformed line turns into a text that shows up in the failed comparison. The size test
    // comes first because front() and back() need a non-empty string.
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return "<bad line " + line + ">";
    return line.substr(1, line.size() - 2);
}
#endif

TEST(MessageFortranRuntime, WritesTheSameLinesAndFields) {
#ifndef KELVOR_MESSAGE_REFERENCE
    GTEST_SKIP() << "gfortran was not found when the build was configured; "
                    "the comparison with the Fortran runtime needs it";
#else
    std::ifstream file(KELVOR_MESSAGE_REFERENCE);
    ASSERT_TRUE(file) << "cannot open " << KELVOR_MESSAGE_REFERENCE;
    std::vector<std::string> lines;
    for (std::string l; std::getline(file, l);) lines.push_back(l);
    // An empty or cut-off reference would otherwise let the loop below pass with hardly a
    // comparison made.
    ASSERT_GT(lines.size(), 1000u);

    std::size_t at = 0;
    // Past the end a fixed marker is returned, so a truncated last record fails its comparison
    // instead of indexing beyond the vector. The marker is static because the lambda returns a
    // reference.
    auto next = [&]() -> const std::string& {
        static const std::string missing = "<end of reference>";
        return at < lines.size() ? lines[at++] : missing;
    };
    int records = 0;
    while (at < lines.size()) {
        const std::string header = next();
        std::istringstream words(header);
        std::string kind;
        words >> kind;
        ++records;
        if (kind == "R") {
            std::string bits;
            words >> bits;
            const double v = from_bits(bits);
            const std::string list_directed = next();
            // Taken even when the value turns out to be written fixed, since the line is in the
            // file either way and the position must move past it.
            const std::string scientific = next();  // ES25.17E3
            const std::string ours = message().real(v).line();
            // A capital E appears just in the scientific form, so Infinity and NaN are compared
            // directly like the fixed values.
            if (list_directed.find('E') == std::string::npos) {
                EXPECT_EQ(ours, list_directed) << header;
            } else {
                // The runtime writes 16 digits after the point here; the line
                // has 17, otherwise the same layout.
                EXPECT_EQ(ours, " " + scientific) << header;
                // Formatting with 16 decimals must give the runtime's own line, which shows that
                // the number of digits is the whole difference.
                EXPECT_EQ(list_directed, " " + field_es(v, 25, 16, 'E', 3)) << header;
            }
        } else if (kind == "N") {
            std::int32_t v = 0;
            words >> v;
            EXPECT_EQ(message().integer(v).line(), next()) << header;
        } else if (kind == "M") {
            int count = 0;
            words >> count;
            Message m = message();
            for (int i = 0; i < count; ++i) {
                const std::string item = next();
                // The value starts after the kind letter and one blank and keeps its own blanks.
                // An item of just those two characters is an empty text.
                const std::string value = item.size() > 2 ? item.substr(2) : "";
                if (item.starts_with("t ")) m.text(value);
                else if (item.starts_with("i ")) m.integer(std::stoi(value));
                else if (item.starts_with("r ")) m.real(from_bits(value));
                else ADD_FAILURE() << "unknown item " << item;
            }
            EXPECT_EQ(m.line(), next()) << header;
        } else if (kind == "X") {
            std::string descriptor, bits;
            int w = 0, d = 0, e = 0;
            words >> descriptor >> w >> d >> e >> bits;
            const double v = from_bits(bits);
            // A zero in the record means a descriptor without an exponent width, which stands for
            // two digits.
            const int exponent_digits = e == 0 ? 2 : e;
            std::string ours;
            if (descriptor == "F") ours = field_f(v, w, d);
            else if (descriptor == "E") ours = field_e(v, w, d, 'E', exponent_digits);
            else if (descriptor == "D") ours = field_e(v, w, d, 'D', exponent_digits);
            else if (descriptor == "ES") ours = field_es(v, w, d, 'E', exponent_digits);
            else ADD_FAILURE() << "unknown descriptor " << header;
            EXPECT_EQ(ours, unbracket(next())) << header << " (" << v << ")";
        } else if (kind == "I") {
            int w = 0;
            std::int64_t v = 0;
            words >> w >> v;
            EXPECT_EQ(field_i(v, w), unbracket(next())) << header;
        } else if (kind == "A") {
            int w = 0;
            std::size_t length = 0;
            words >> w >> length;
            // the text starts after "A <w> <length> "
            const std::size_t start = header.find(' ', header.find(' ', 2) + 1) + 1;
            // The text may contain blanks, so it is cut out by position and length, not read as a
            // word. In "A 5 3 abc" the two searches find the blanks at 3 and 5, and the text
            // starts at 6. The minimum keeps substr from throwing when the header ends early.
            const std::string text = header.substr(std::min(start, header.size()), length);
            EXPECT_EQ(field_a(text, w), unbracket(next())) << header;
        } else {
            // Ends the test, because the number of lines belonging to an unknown kind is not known
            // and the position would be lost.
            FAIL() << "unknown record " << header;
        }
    }
    EXPECT_GT(records, 1000);
#endif
}

// ---- The sink ---------------------------------------------------------------

TEST(MessageSink, RedirectedLinesGoToTheSinkOnly) {
    std::FILE* previous = output();
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    set_output(file);
    message().text("first").emit();
    // write_line adds only the line end; the two blanks are the caller's own, while the message
    // above gets its blank from the writer.
    write_line("  second");
    // Put back before the file is closed, so the sink does not point at a closed stream.
    set_output(previous);
    EXPECT_EQ(output(), previous);

    // Going from writing to reading on one stream needs a repositioning call in between.
    std::rewind(file);
    char buffer[64] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    EXPECT_EQ(std::string(buffer, n), " first\n  second\n");
}

// The default sink is C's stdout itself: lines come out in call order with
// the caller's printf and std::cout output.
TEST(MessageSink, DefaultSinkInterleavesWithPrintfAndCout) {
    testing::TempDir dir;
    const std::string path = dir.file("stdout.txt");
    // Text already buffered for the real standard output has to leave first, or it would end up in
    // the captured file.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    std::FILE* capture = std::fopen(path.c_str(), "w");
    ASSERT_NE(capture, nullptr);
    // The swap is made on the descriptor, below the C stream, so printf, std::cout and the message
    // sink all follow it. std::cout keeps its place among them because it is synchronised with
    // stdio by default.
    dup2(fileno(capture), STDOUT_FILENO);

    std::FILE* previous = output();
    // A null sink selects the default one.
    set_output(nullptr);
    std::printf("printf 1\n");
    message().text("message ").integer(2).emit();
    std::cout << "cout 3\n";
    message().text("message 4").emit();
    std::printf("printf 5\n");
    // The buffered lines must reach the file while the descriptor still points to it.
    std::fflush(stdout);
    set_output(previous);

    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::fclose(capture);

    std::ifstream in(path);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(),
              "printf 1\n message            2\ncout 3\n message 4\nprintf 5\n");
}

// ---- The fatal stop ---------------------------------------------------------

// Restores the handler that was installed before the test.
struct HandlerGuard {
    // One call does both jobs: it clears the handler and returns the old one. The destructor then
    // restores it even when an assertion leaves the test early.
    StopHandler previous = set_stop_handler(nullptr);
    ~HandlerGuard() { set_stop_handler(previous); }
};

TEST(FatalStop, ThrowingHandlerReceivesTheStatusAfterTheSinkIsFlushed) {
    testing::StopsThrow stops;
    testing::TempDir dir;
    const std::string path = dir.file("sink.txt");
    std::FILE* sink = std::fopen(path.c_str(), "w");
    ASSERT_NE(sink, nullptr);
    static char buffer[BUFSIZ];
    std::setvbuf(sink, buffer, _IOFBF, sizeof buffer);  // nothing reaches the file unflushed
    std::FILE* previous = output();
    set_output(sink);

    int status = 0;
    try {
        message().text("Grid left at x =").real(0.5).emit();
        stop();
    } catch (const Stopped& s) {
        status = s.status;
    }
    std::ifstream in(path);  // read before the sink is closed
    std::string line;
    std::getline(in, line);
    set_output(previous);
    std::fclose(sink);

    EXPECT_EQ(status, stop_status);
    EXPECT_EQ(line, " Grid left at x =  0.50000000000000000     ");
}

TEST(FatalStop, StatusesReachTheHandler) {
    testing::StopsThrow stops;
    for (int status : {stop_status, window_stop_status, 0}) {
        try {
            stop(status);
            ADD_FAILURE() << "stop returned";
        } catch (const Stopped& s) {
            EXPECT_EQ(s.status, status);
        }
    }
}

TEST(FatalStop, AllocationFailurePrintsItsMessageAndStops) {
    testing::StopsThrow stops;
    testing::CapturedOutput out;
    EXPECT_THROW(allocation_failed(), Stopped);
    // The text is complete although the call left by an exception, as the message is emitted
    // before the stop.
    EXPECT_EQ(out.text(), " Memory allocation failed\n");
}

TEST(FatalStop, SetStopHandlerReturnsThePreviousOne) {
    HandlerGuard guard;
    auto first = [](int) {};
    // The guard has already cleared the handler, so the first call has none to return.
    EXPECT_EQ(set_stop_handler(first), nullptr);
    EXPECT_EQ(set_stop_handler(nullptr), static_cast<StopHandler>(first));
}

// throwing_stops() is for the whole process: a stop in a thread that set no
// handler throws too (in a fresh process, which keeps the choice to itself).
TEST(FatalStop, ThrowingStopsHoldInEveryThread) {
    testing::expect_in_fresh_process([] {
        throwing_stops();
        int status = 0;
        std::thread([&] {
            try {
                stop(window_stop_status);
            } catch (const Stopped& s) {
                status = s.status;
            }
        }).join();
        return status == window_stop_status ? "" : "the stop in the thread did not throw";
    });
}

// Inside a StopScope a stop throws its message: its own lines first (the
// last line, or every line since begin_stop_message), then the lines printed
// before them in the scope; its own lines are never printed.
TEST(StopScope, TheStopsOwnLinesComeFirstAndAreNotPrinted) {
    struct Case {
        const char* what;
        std::function<void()> lines;  // written before the stop
        std::string message;
        std::string printed;
    };
    const auto line = [](const char* text) { write_line(text); };
    std::string many_message = "fatal", many_printed;
    for (int k = 0; k < 24; ++k) many_message += "\nw";
    many_message += "\n(and 6 lines more)";
    for (int k = 0; k < 30; ++k) many_printed += " w\n";
    const Case cases[] = {
        {"one line of its own", [&] { line(" warning one"); line("  warning two"); line(" fatal"); },
         "fatal\nwarning one\nwarning two", " warning one\n  warning two\n"},
        {"a marked message of two lines",
         [&] {
             line(" warning");
             begin_stop_message();
             line(" HEADING");
             line("   I, J = 1 2");
         },
         "HEADING\nI, J = 1 2\nwarning", " warning\n"},
        {"no line of its own", [] {}, "stopped with status 1", ""},
        {"many warnings: a screenful of them in the message",
         [&] {
             for (int k = 0; k < 30; ++k) line(" w");
             line(" fatal");
         },
         many_message, many_printed},
    };
    for (const Case& c : cases) {
        testing::CapturedOutput out;
        line(" before the scope");  // printed, and in no stop's message
        std::string message;
        try {
            StopScope scope;
            c.lines();
            stop();
        } catch (const Stopped& s) {
            message = s.message;
        }
        EXPECT_EQ(message, c.message) << c.what;
        EXPECT_EQ(out.text(), " before the scope\n" + c.printed) << c.what;
    }
    // A scope that ends without a stop prints what it held.
    testing::CapturedOutput out;
    {
        StopScope scope;
        line(" held");
        EXPECT_EQ(out.text(), "");
    }
    EXPECT_EQ(out.text(), " held\n");
}

// Death tests see standard error: standard output is sent there so that the
// message a stop follows can be checked, with nothing after it.
void to_stderr() { dup2(STDERR_FILENO, STDOUT_FILENO); }

// The child redirects its output before the message is written, and the pattern is closed by an
// end anchor, so any text after the message would fail it. The handler is cleared because the
// child inherits whatever the parent has installed.
TEST(FatalStopDeathTest, ExitsWithFailureStatusAfterTheMessage) {
    EXPECT_EXIT(
        {
            to_stderr();
            set_stop_handler(nullptr);
            message().text("Fatal: member").integer(41).text("out of range").emit();
            stop();
        },
        ::testing::ExitedWithCode(1), "^ Fatal: member          41 out of range\n$");
}

TEST(FatalStopDeathTest, WindowStopExitsWith246) {
    EXPECT_EXIT(
        {
            set_stop_handler(nullptr);
            stop(window_stop_status);
        },
        ::testing::ExitedWithCode(246), "");
}

TEST(FatalStopDeathTest, AllocationFailureExitsWithItsMessage) {
    EXPECT_EXIT(
        {
            to_stderr();
            set_stop_handler(nullptr);
            allocation_failed();
        },
        ::testing::ExitedWithCode(1), "^ Memory allocation failed\n$");
}

// A handler may leave by an exception, but one that simply returns does not cancel the stop: the
// process still exits with the status.
TEST(FatalStopDeathTest, HandlerThatReturnsStillEndsTheProcess) {
    EXPECT_EXIT(
        {
            set_stop_handler([](int) {});
            stop();
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace kelvor::frame
