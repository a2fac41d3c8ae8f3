// The C stop handler (kelvor/stop.h) and the guarded calls behind it: a call
// of the C interface that stops returns once it is undone, its message (the
// stop's own lines first, then the call's warnings) handed to the handler and
// not printed; a routine called on its own still ends the process after the
// handler; each thread has its own handler and its own messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "kelvor/batch.h"
#include "kelvor/kelvor.h"
#include "kelvor/kelvor.hpp"
#include "kelvor/stop.h"
#include "tests/support/testing.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::testing {
namespace {

struct Record {
    int calls = 0;
    int status = 0;
    std::string message;
};
thread_local Record record;

void recording(int status, const char* message) {
    ++record.calls;
    record.status = status;
    record.message = message;
}

// The recording handler for the thread, with a fresh record, while alive.
class RecordingHandler {
public:
    RecordingHandler() : previous_(kelvor_set_stop_handler(recording)) { record = {}; }
    ~RecordingHandler() { kelvor_set_stop_handler(previous_); }

private:
    kelvor_stop_handler previous_;
};

std::string written(const TempDir& dir, const std::string& family, const std::string& file,
                    int members) {
    tools::SetOptions options;
    options.members = members;
    const std::string path = dir.file(file);
    EXPECT_TRUE(tools::write_set(family, path, options));
    return path;
}

struct Refusal {
    const char* what;
    std::function<void(const std::string& dir)> call;
    const char* message;  // the start of the handler's message
};

class StopHandlerRefusals : public ::testing::TestWithParam<Refusal> {};

// Slot 1 holds an H1 set with members 0..2, member 1 selected; slot 3 is empty.
TEST_P(StopHandlerRefusals, ReturnUndoneWithTheMessageUnprinted) {
    TempDir dir;
    load_set(1, written(dir, "h1", "good.set", 2));
    select_member(1, 1);
    const auto before = xf(1, 0.01, 10.0);
    std::string printed;
    {
        RecordingHandler handler;
        CapturedOutput out;
        GetParam().call(dir.path().string());
        printed = out.text();
        EXPECT_EQ(record.calls, 1);
        EXPECT_EQ(record.status, 1);
        EXPECT_EQ(record.message.rfind(GetParam().message, 0), 0u) << record.message;
    }
    EXPECT_EQ(printed, "");
    EXPECT_EQ(xf(1, 0.01, 10.0), before);  // slot 1 as it was, member 1 still selected
    std::int32_t one = 1, member = -1;
    getnmem(&one, &member);
    EXPECT_EQ(member, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopHandlerRefusals,
    ::testing::Values(
        Refusal{"missing file",
                [](const std::string& d) {
                    const std::string p = d + "/none.set";
                    std::int32_t one = 1;
                    initpdfsetbynamem(&one, p.data(), p.size());
                },
                "kelvor: cannot open set file"},
        Refusal{"truncated file",
                [](const std::string& d) {
                    const std::string text = text_of(d + "/good.set");
                    const std::string p = d + "/cut.set";
                    std::FILE* f = std::fopen(p.c_str(), "wb");
                    std::fwrite(text.data(), 1, text.size() / 2, f);
                    std::fclose(f);
                    std::int32_t one = 1;
                    initpdfsetbynamem(&one, p.data(), p.size());
                },
                "kelvor: "},
        Refusal{"member out of range",
                [](const std::string&) {
                    std::int32_t one = 1, nine = 9;
                    initpdfm(&one, &nine);
                },
                "kelvor: initpdfm: member 9 is outside 0..2"},
        Refusal{"empty slot",
                [](const std::string&) {
                    std::int32_t three = 3;
                    double Q = 10.0;
                    EXPECT_TRUE(std::isnan(alphaspdfm(&three, &Q)));
                },
                "kelvor: alphaspdfm: slot 3 holds no set"},
        Refusal{"slot outside 1..3",
                [](const std::string&) {
                    std::int32_t four = 4;
                    double x = 0.1, Q = 10.0, f[13];
                    evolvepdfm(&four, &x, &Q, f);
                },
                "kelvor: evolvepdfm: slot 4 is outside 1..3"},
        Refusal{"batch on a slot outside 1..3",
                [](const std::string&) {
                    std::int32_t zero = 0;
                    double x = 0.1, Q = 10.0, f[13];
                    kelvor_evolve_points(&zero, 1, &x, &Q, f);
                },
                "kelvor: kelvor_evolve_points: slot 0 is outside 1..3"},
        Refusal{"blank control word", [](const std::string&) { setzepparm("   ", 3); },
                "kelvor: setzepparm: the parameter text is blank"}),
    CaseName{});

// NNPDF at x = 1e20: two range-warning lines, then the stop's own line.
TEST(StopHandler, TheStopsLineComesFirstAndOnlyTheWarningsArePrinted) {
    TempDir dir;
    load_set(2, written(dir, "nnpdf10", "n.QXgrid", 1));
    std::string c_printed, cxx_printed, cxx_message;
    {
        RecordingHandler handler;
        CapturedOutput out;
        std::int32_t two = 2;
        double x = 1e20, Q = 10.0, f[13];
        evolvepdfm(&two, &x, &Q, f);
        c_printed = out.text();
    }
    {
        CapturedOutput out;
        try {
            KELVOR::xfx(2, 1e20, 10.0);
            ADD_FAILURE() << "no error";
        } catch (const KELVOR::Error& e) {
            cxx_message = e.what();
        }
        cxx_printed = out.text();
    }
    const std::vector<std::string> lines = split_lines(record.message);
    ASSERT_EQ(lines.size(), 3u) << record.message;
    EXPECT_EQ(lines[0], "failure in polint");
    EXPECT_EQ(lines[1], "PARTON INTERPOLATION: X OUT OF RANGE -- STOP");
    EXPECT_EQ(lines[2].rfind("X= ", 0), 0u) << lines[2];
    const std::vector<std::string> printed = split_lines(c_printed);
    ASSERT_EQ(printed.size(), 2u) << c_printed;
    EXPECT_EQ(printed[0], "  PARTON INTERPOLATION: X OUT OF RANGE -- STOP");
    EXPECT_EQ(printed[1], " " + lines[2]);
    // the C++ interface: the same message and the same lines printed
    EXPECT_EQ(cxx_message, record.message);
    EXPECT_EQ(cxx_printed, c_printed);
}

// The C++ interface takes its stops itself, whatever handler is set.
TEST(StopHandler, TheCxxInterfaceThrowsWithAHandlerSet) {
    RecordingHandler handler;
    CapturedOutput quiet;
    EXPECT_THROW(KELVOR::numberPDF(4), KELVOR::Error);
    EXPECT_EQ(record.calls, 0);
}

void telling(int status, const char* message) {
    std::fprintf(stderr, "handler %d: %s\n", status, message);
}

// getxminm on slot 7 under the telling handler.
void service_on_slot_seven() {
    frame::set_output(stderr);
    frame::set_stop_handler(nullptr);
    kelvor_set_stop_handler(telling);
    std::int32_t seven = 7;
    std::int32_t mem = 0;
    double x = 0;
    getxminm(&seven, &mem, &x);
}

// Without a call of the interface to undo (a service, a family's routine) the
// handler is called where the routine stops, and the process then ends.
TEST(StopHandlerDeathTest, ARoutineCalledOnItsOwnEndsTheProcessAfterTheHandler) {
    EXPECT_EXIT(service_on_slot_seven(), ::testing::ExitedWithCode(1),
                "kelvor: getxminm: slot 7 is outside 1\\.\\.3\nhandler 1: kelvor: getxminm: slot 7 "
                "is outside 1\\.\\.3\n");
}

// A stop reaches the handler and the messages of its own thread only: two
// threads stopping at once, one through the C interface under a handler, one
// through the C++ interface, each see their own message every time, and the
// thread that set no handler gets no call.
TEST(StopHandler, EachThreadHasItsOwnHandlerAndMessages) {
    CapturedOutput out;
    constexpr int rounds = 20000;
    std::latch start(2);  // both threads stop at the same time
    std::vector<std::string> c_faults, cxx_faults;
    std::thread c_thread([&] {
        RecordingHandler handler;
        std::int32_t four = 4;
        double Q = 10.0;
        start.arrive_and_wait();
        for (int k = 0; k < rounds; ++k) {
            record.message.clear();
            if (!std::isnan(alphaspdfm(&four, &Q)) ||
                record.message != "kelvor: alphaspdfm: slot 4 is outside 1..3")
                c_faults.push_back(record.message);
        }
        if (record.calls != rounds) c_faults.push_back("calls: " + std::to_string(record.calls));
    });
    std::thread cxx_thread([&] {
        start.arrive_and_wait();
        for (int k = 0; k < rounds; ++k) {
            try {
                KELVOR::alphasPDF(5, 10.0);
                cxx_faults.push_back("no error");
            } catch (const KELVOR::Error& e) {
                if (std::string(e.what()) != "kelvor: alphasPDF: slot 5 is outside 1..3")
                    cxx_faults.push_back(e.what());
            }
        }
    });
    c_thread.join();
    cxx_thread.join();
    EXPECT_TRUE(c_faults.empty()) << c_faults.size() << " wrong, first: " << c_faults.front();
    EXPECT_TRUE(cxx_faults.empty()) << cxx_faults.size() << " wrong, first: " << cxx_faults.front();
    EXPECT_EQ(record.calls, 0);  // this thread's record
    EXPECT_EQ(out.text(), "");
}

}  // namespace
}  // namespace kelvor::testing
