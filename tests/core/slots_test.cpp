// Loading sets into slots through the public interface: name lookup, the
// control block, members, and the faults that must stop with a clear message.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kelvor/kelvor.h"
#include "kelvor/kelvor.hpp"
#include "tests/support/testing.hpp"
#include "tools/set_writer.hpp"

namespace {

using kelvor::testing::TempDir;

using kelvor::testing::load_set;

// The header name and the file name are separate, so a test can look a set up by one and check the
// other. The members argument is the highest member number.
std::string small_h1_set(const TempDir& dir, const std::string& file, const std::string& name,
                         int members) {
    kelvor::tools::SetOptions options;
    options.name = name;
    options.members = members;
    const std::string path = dir.file(file);
    EXPECT_TRUE(kelvor::tools::write_set("h1", path, options));
    return path;
}

TEST(Slots, LoadsByPathAndPublishesNameAndMembers) {
    TempDir dir;
    load_set(2, small_h1_set(dir, "a.set", "AVeryLongSetNameThatIsCut", 2));
    // The published name is cut to its 16-character field and has no terminator, so the length
    // must be given. Slot 2 is at index 1.
    EXPECT_EQ(std::string(NAME.name[1], 16), "AVeryLongSetName");
    int32_t nset = 2, n = -1;
    numberpdfm(&nset, &n);
    EXPECT_EQ(n, 2);
    // Member 2 is the highest of this set, so the upper limit itself is a valid choice.
    int32_t mem = 2;
    initpdfm(&nset, &mem);
    int32_t iset = 0, got = -1;
    // The slot number comes back from getnset and is then passed to getnmem, so both the current
    // slot and its member must be right.
    getnset(&iset);
    getnmem(&iset, &got);
    EXPECT_EQ(iset, 2);
    EXPECT_EQ(got, 2);
}

// The variable names the set directory itself, with nothing appended to it except the index file's
// name.
TEST(Slots, LooksUpABareNameInTheSetDirectory) {
    TempDir dir;
    small_h1_set(dir, "bare.set", "Bare", 0);
    setenv("KELVOR_PDFSETS_PATH", dir.path().c_str(), 1);
    EXPECT_EQ(KELVOR::pdfsetsPath(), dir.path().string());
    EXPECT_EQ(KELVOR::pdfsetsIndexPath(), dir.path().string() + "/pdfsets.index");
    // a blank-padded fixed-length name, as a Fortran caller passes it
    std::string padded = "bare.set";
    // The name is 8 characters long and the other 72 are blanks, which must be dropped before the
    // file is looked up.
    padded.resize(80, ' ');
    // This call has no slot argument and loads slot 1, whose name is checked at index 0.
    initpdfsetbyname(padded.data(), padded.size());
    EXPECT_EQ(std::string(NAME.name[0], 4), "Bare");
    unsetenv("KELVOR_PDFSETS_PATH");
}

// KELVOR_PDFSETS_PATH as a list: a bare name is taken from the first
// directory that holds it; pdfsetsPath() answers the first directory.
TEST(Slots, SearchesTheSetDirectoriesInOrder) {
    TempDir first, second;
    small_h1_set(first, "both.set", "InFirst", 0);
    small_h1_set(second, "both.set", "InSecond", 0);
    small_h1_set(second, "second.set", "OnlySecond", 0);
    const std::string list = first.path().string() + "::" + second.path().string() + ":";
    setenv("KELVOR_PDFSETS_PATH", list.c_str(), 1);
    EXPECT_EQ(KELVOR::pdfsetsPath(), first.path().string());
    EXPECT_EQ(KELVOR::pdfsetsIndexPath(), first.path().string() + "/pdfsets.index");
    KELVOR::initPDFSetByName(2, "both.set");
    EXPECT_EQ(std::string(NAME.name[1], 7), "InFirst");
    KELVOR::initPDFSetByName(2, "second.set");
    EXPECT_EQ(std::string(NAME.name[1], 10), "OnlySecond");

    // a name in none of them: the directories searched, and the ./ hint
    kelvor::testing::CapturedOutput out;
    try {
        KELVOR::initPDFSetByName(2, "none.set");
        ADD_FAILURE() << "loaded a set that is nowhere";
    } catch (const KELVOR::Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "kelvor: initPDFSetByName: no set file 'none.set' in the set directories " +
                      first.path().string() + ", " + second.path().string() +
                      " (KELVOR_PDFSETS_PATH lists them, separated by ':'); './none.set' names "
                      "the file of the current directory");
    }
    EXPECT_EQ(std::string(NAME.name[1], 10), "OnlySecond");  // the slot keeps its set
    unsetenv("KELVOR_PDFSETS_PATH");
}

TEST(Paths, FollowThePrefixAndTheSetDirectoryName) {
    setenv("KELVOR_PREFIX", "/opt/hep", 1);
    // The set directory variable takes precedence over the prefix, so it must be unset for the
    // prefix to show in the paths.
    unsetenv("KELVOR_PDFSETS_PATH");
    EXPECT_EQ(KELVOR::prefixPath(), "/opt/hep");
    EXPECT_EQ(KELVOR::pdfsetsPath(), "/opt/hep/share/kelvor/pdfsets");
    EXPECT_EQ(KELVOR::pdfsetsIndexPath(), "/opt/hep/share/kelvor/pdfsets/pdfsets.index");
}

TEST(Control, SetzepparmKeepsTheVerbosityInWordNineteen) {
    setzepparm("LOWKEY", 6);
    // Word nineteen is at index 18. The six letters are followed by 14 blanks to fill the 20
    // characters.
    EXPECT_EQ(std::string(zepcontrol.words[18], 20), "LOWKEY" + std::string(14, ' '));
    EXPECT_EQ(std::string(zepcontrol.marker, 20), "commonblockinitdone ");
}

TEST(Control, OrdinaryWordsNeverTakeTheVerbosityWord) {
    // In a fresh process, where the words start blank: nineteen ordinary words
    // fill words 1..18 and 20, a verbosity word still goes into word 19, a word
    // already held takes no new one, and the next new word finds none left.
    EXPECT_EXIT(
        {
            kelvor::frame::set_output(stderr);
            for (int k = 1; k <= 19; ++k) {
                // Output was sent to stderr because the exit assertion matches its pattern there.
                // The exit codes keep the outcomes apart: 4 means that the words are in the wrong
                // places, 5 that the extra word was accepted, and 1 is the expected stop.
                const std::string w = "WORD" + std::to_string(k);
                setzepparm(w.data(), w.size());
            }
            setzepparm("SILENT", 6);
            setzepparm("WORD5", 5);
            const auto word = [](int n) { return std::string(zepcontrol.words[n - 1], 20); };
            if (word(18) != "WORD18" + std::string(14, ' ') ||
                word(19) != "SILENT" + std::string(14, ' ') ||
                word(20) != "WORD19" + std::string(14, ' '))
                std::exit(4);
            setzepparm("ONEMORE", 7);
            std::exit(5);
        },
        ::testing::ExitedWithCode(1), "setzepparm: all control words are in use");
}

// The second set is made by editing the text of the first, so the two differ just in their alpha_s
// reference and order.
TEST(Listpdf, RunsTheReferenceAlphasToTheZMassForMembersWithoutParameters) {
    TempDir dir;
    const std::string at_z = small_h1_set(dir, "z.set", "Z", 1);
    std::string text;
    {
        std::ifstream in(at_z);
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    const std::size_t at = text.find("alphas-ref:");
    ASSERT_NE(at, std::string::npos);
    // The whole alphas-ref line is replaced: the text before it is kept, and the rest resumes
    // after its newline.
    std::string elsewhere =
        text.substr(0, at) + "alphas-ref: 0.2 10\n" + text.substr(text.find('\n', at) + 1);
    const std::size_t order = elsewhere.find("order-alphas: 1");
    ASSERT_NE(order, std::string::npos);
    // The 15 is the length of "order-alphas: 1", so exactly that text is exchanged.
    elsewhere.replace(order, 15, "order-alphas: 0");  // one loop: a closed form
    load_set(1, at_z);
    load_set(2, dir.write("ten.set", elsewhere));
    int32_t one = 1, two = 2, mem = 1;
    double p1[KELVOR_MAX_PARAMETERS] = {}, p2[KELVOR_MAX_PARAMETERS] = {};
    listpdf(&one, &mem, p1);
    listpdf(&two, &mem, p2);
    double q = 91.1876, at_mz = 0.0;
    getalfas(&one, &at_mz, &q);
    // Exact equality is required, since a reference already at the Z mass should match what
    // getalfas gives there.
    EXPECT_EQ(p1[0], at_mz);  // the set's reference is at the Z mass already
    // 0.2 at 10 GeV run up at one loop with five flavours
    const double b0 = (11.0 - 2.0 * 5 / 3.0) / (4.0 * std::numbers::pi);
    // At one loop 1/alpha_s grows linearly with ln Q^2. Here b0 = 23/(12 pi), about 0.610, and the
    // logarithm is about 4.42, so 1/0.2 = 5 becomes about 7.70 and alpha_s about 0.130. Leaving
    // out the running would give 0.2.
    const double expected = 1.0 / (1.0 / 0.2 + b0 * std::log(91.1876 * 91.1876 / 100.0));
    EXPECT_NEAR(p2[0], expected, 1e-12);
    double q10 = 10.0, a10 = 0.0;
    getalfas(&two, &a10, &q10);
    // At its own reference scale the coupling must come back unchanged, with no rounding from the
    // running.
    EXPECT_EQ(a10, 0.2);
}

// The call receives the test's temporary directory, so the cases that need a set file write it
// there themselves.
struct Fault {
    const char* what;
    void (*call)(const TempDir&);
    const char* message;
};

class SlotFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(SlotFaults, StopWithMessageAndStatusOne) {
    TempDir dir;
    KELVOR_EXPECT_STOP(GetParam().call(dir), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlotFaults,
    ::testing::Values(
        Fault{"slot above three",
              [](const TempDir& d) { load_set(4, small_h1_set(d, "s.set", "S", 0)); },
              "slot 4 is outside 1..3"},
        Fault{"slot zero",
              [](const TempDir&) {
                  // Member 0 would be valid for a loaded set, so the slot number is what has to be
                  // refused.
                  int32_t nset = 0, mem = 0;
                  initpdfm(&nset, &mem);
              },
              "slot 0 is outside 1..3"},
        Fault{"missing file", [](const TempDir& d) { load_set(1, d.file("nowhere.set")); },
              "nowhere.set"},
        Fault{"unknown backend",
              [](const TempDir& d) {
                  load_set(1, d.write("u.set", "KELVOR-SET 1\nname: U\nbackend: nosuch\nsection\n"));
              },
              "u.set:3: unknown backend 'nosuch'"},
        Fault{"member above nmem",
              [](const TempDir& d) {
                  // The set holds members 0..2, so 3 is the first number beyond the limit. The
                  // message names the set and the slot as well.
                  load_set(1, small_h1_set(d, "m.set", "M", 2));
                  int32_t nset = 1, mem = 3;
                  initpdfm(&nset, &mem);
              },
              "initpdfm: member 3 is outside 0..2 of set M in slot 1"},
        Fault{"negative member",
              [](const TempDir& d) {
                  // A negative member is refused through initpdf too, which takes no slot
                  // argument.
                  load_set(1, small_h1_set(d, "m.set", "M", 2));
                  int32_t mem = -1;
                  initpdf(&mem);
              },
              "initpdf: member -1 is outside 0..2"},
        Fault{"empty slot",
              [](const TempDir&) {
                  // Slot 3 must be empty at this point. The successful loads in these tests go
                  // into slots 1 and 2. The inputs are ordinary values, so the empty slot is the
                  // reason for the stop.
                  int32_t nset = 3;
                  double x = 0.1, Q = 10, f[13];
                  evolvepdfm(&nset, &x, &Q, f);
              },
              "evolvepdfm: slot 3 holds no set"}),
    kelvor::testing::CaseName{});

}  // namespace
