// The C++ object interface: the same numbers as the C interface, and faults
// thrown as KELVOR::Error with the library's message, after which the library
// still works.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kelvor/kelvor.h"
#include "kelvor/kelvor.hpp"
#include "tests/support/testing.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::testing {
namespace {

// The set keeps the writer's default name, since the tests identify sets by slot and member count.
// The members argument is the highest member number, as in the other tests.
std::string written(const TempDir& dir, const std::string& family, const std::string& file,
                    int members) {
    tools::SetOptions options;
    options.members = members;
    const std::string path = dir.file(file);
    EXPECT_TRUE(tools::write_set(family, path, options));
    return path;
}

TEST(ObjectInterface, GivesWhatTheCInterfaceGives) {
    TempDir dir;
    const std::string path = written(dir, "mstw", "m.set", 2);
    KELVOR::initPDFSetByName(2, path);
    // Member 1 is chosen because it differs from the default 0, so a call that ignored the
    // selected member could be noticed.
    KELVOR::initPDF(2, 1);
    EXPECT_EQ(KELVOR::numberPDF(2), 2);
    std::int32_t slot = 2, member = -1;
    // The member was set through the object interface and is read back through the C one, which
    // shows that both work on the same slots.
    getnmem(&slot, &member);
    EXPECT_EQ(member, 1);
    for (double x : {1e-5, 0.02, 0.5})
        for (double Q : {1.1, 7.0, 500.0}) {
            double f[13], photon = 0;
            evolvepdfphotonm(&slot, &x, &Q, f, &photon);
            const KELVOR::Densities g = KELVOR::xfx(2, x, Q);
            // Comparing bytes requires the result to hold its 13 doubles contiguously in the order
            // of the C array. It also demands identical bits, stricter than a numeric comparison.
            EXPECT_EQ(std::memcmp(f, g.data(), sizeof f), 0) << x << " " << Q;
            // Flavour 0 is the gluon, stored at index 6 because the array starts at flavour -6.
            EXPECT_EQ(KELVOR::xfx(2, x, Q, 0), f[6]);
            EXPECT_EQ(KELVOR::xfxPhoton(2, x, Q), photon);
            EXPECT_EQ(KELVOR::alphasPDF(2, Q), alphaspdfm(&slot, &Q));
        }
    double x = 0, q2 = 0;
    // The C range calls take a member number as well as a slot; the object calls take the slot
    // alone and must agree with member 0.
    std::int32_t mem = 0;
    getxminm(&slot, &mem, &x);
    getq2maxm(&slot, &mem, &q2);
    EXPECT_EQ(KELVOR::getXmin(2), x);
    EXPECT_EQ(KELVOR::getQ2max(2), q2);
    // This has to be a fatal check, because the next line reads the first element.
    ASSERT_FALSE(KELVOR::getDescription(2).empty());
    EXPECT_NE(KELVOR::getDescription(2)[0].find("MSTW"), std::string::npos);
}

struct Fault {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing; the directory
    // comes in as the argument.
    void (*call)(const std::string& dir);
    const char* message;
};

class ObjectFaults : public ::testing::TestWithParam<Fault> {};

// Slot 3 is loaded first, so a fault has a working set to disturb. Its densities are then compared
// before and after.
TEST_P(ObjectFaults, ThrowAndLeaveTheLibraryUsable) {
    TempDir dir;
    const std::string good = written(dir, "h1", "good.set", 2);
    KELVOR::initPDFSetByName(3, good);
    const KELVOR::Densities before = KELVOR::xfx(3, 0.01, 10.0);
    CapturedOutput quiet;
    try {
        GetParam().call(dir.path().string());
        // FAIL returns from the test, so a call that does not throw cannot go on to the later
        // checks.
        FAIL() << "no error";
    } catch (const KELVOR::Error& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
        EXPECT_EQ(e.status(), 1);
    }
    EXPECT_EQ(KELVOR::xfx(3, 0.01, 10.0), before);  // the slot as it was
    // Loading a set with a different member count into the same slot makes the result 1 where the
    // old set gave 2, so a load that did nothing would be caught.
    KELVOR::initPDFSetByName(3, written(dir, "h1", "next.set", 1));  // the next load works
    EXPECT_EQ(KELVOR::numberPDF(3), 1);
}

// The cases rely on slot 3 holding members 0..2, which makes member 7 out of range.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectFaults,
    ::testing::Values(
        Fault{"unknown file", [](const std::string& d) { KELVOR::initPDFSetByName(3, d + "/no.set"); },
              "cannot open set file"},
        Fault{"member out of range", [](const std::string&) { KELVOR::initPDF(3, 7); },
              "member 7 is outside 0..2"},
        Fault{"bad header",
              [](const std::string& d) {
                  const std::string p = d + "/bad.set";
                  std::FILE* f = std::fopen(p.c_str(), "w");
                  // The bad order-pdf value is on the fourth line, which the expected message
                  // names. The lines before it are valid, so the fault appears partway through
                  // loading.
                  std::fputs("KELVOR-SET 1\nname: B\nbackend: h1\norder-pdf: x\nsection\n", f);
                  std::fclose(f);
                  KELVOR::initPDFSetByName(3, p);
              },
              "bad.set:4: 'order-pdf' expects an integer"},
        Fault{"flavour", [](const std::string&) { KELVOR::xfx(3, 0.1, 10.0, 7); },
              "flavour 7 is outside -6..6"},
        Fault{"slot outside 1..3", [](const std::string&) { KELVOR::alphasPDF(4, 10.0); },
              "slot 4 is outside 1..3"}),
    CaseName{});

// Slot 1 must still be empty here. The tests above load slots 2 and 3.
TEST(ObjectInterface, AnEmptySlotIsAnError) {
    CapturedOutput quiet;
    EXPECT_THROW(KELVOR::numberPDF(1), KELVOR::Error);
}

}  // namespace
}  // namespace kelvor::testing
