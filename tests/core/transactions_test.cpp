// A call that stops under a throwing stop handler, a C stop handler that
// returns, or through the C++ interface leaves the library as it was before
// the call: a failed load keeps the slot's previous set, member and
// NAME and masses entries; a failed member selection keeps the previous member
// and its alpha_s.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kelvor/kelvor.h"
#include "kelvor/kelvor.hpp"
#include "kelvor/stop.h"
#include "tests/support/testing.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::testing {
namespace {

// The file name doubles as the set's name, so sets written to different files in one test carry
// different names. The count leaves out member 0: a set written with 2 has members 0, 1 and 2. A
// failed write is recorded without ending the test, and the path comes back either way.
std::string written_set(const TempDir& dir, const std::string& family, const std::string& file,
                        int members, const std::map<std::string, std::string>& extra = {}) {
    tools::SetOptions options;
    options.name = file;
    options.members = members;
    options.extra = extra;
    const std::string path = dir.file(file);
    EXPECT_TRUE(tools::write_set(family, path, options));
    return path;
}

// Everything a caller can see of a slot.
struct SlotView {
    std::vector<double> densities;
    std::vector<double> alphas;
    std::int32_t member = -1, members = -1;
    std::array<char, 16> name{};
    std::int32_t nmem = 0, ndef = 0;
    double masses[3] = {};

    // The doubles are compared as bytes, so a NaN equals the same NaN and a change in the last bit
    // counts as a difference. Both sides come from view(), which fills 126 densities and 3 alphas
    // each time.
    bool operator==(const SlotView& o) const {
        return std::memcmp(densities.data(), o.densities.data(),
                           densities.size() * sizeof(double)) == 0 &&
               densities.size() == o.densities.size() && alphas.size() == o.alphas.size() &&
               std::memcmp(alphas.data(), o.alphas.data(), alphas.size() * sizeof(double)) == 0 &&
               member == o.member && members == o.members && name == o.name && nmem == o.nmem &&
               ndef == o.ndef && std::memcmp(masses, o.masses, sizeof masses) == 0;
    }
};

// Slots count from 1 in the calls but from 0 in the common blocks, hence slot - 1 below.
SlotView view(int slot) {
    SlotView v;
    std::int32_t n = slot;
    // Three x times three Q times 14 values (13 flavours and the photon) give 126 densities per
    // view.
    for (double x : {1e-5, 0.01, 0.3})
        for (double Q : {1.5, 10.0, 300.0}) {
            double f[13], photon = 0;
            evolvepdfphotonm(&n, &x, &Q, f, &photon);
            v.densities.insert(v.densities.end(), f, f + 13);
            v.densities.push_back(photon);
        }
    for (double Q : {1.2, 5.0, 91.1876}) v.alphas.push_back(alphaspdfm(&n, &Q));
    getnmem(&n, &v.member);
    numberpdfm(&n, &v.members);
    // All 16 characters are copied as raw bytes, with no terminator assumed.
    std::memcpy(v.name.data(), NAME.name[slot - 1], 16);
    v.nmem = NAME.nmem[slot - 1];
    v.ndef = NAME.ndef[slot - 1];
    v.masses[0] = masses_ZEP.charm[slot - 1];
    v.masses[1] = masses_ZEP.bottom[slot - 1];
    v.masses[2] = masses_ZEP.top[slot - 1];
    return v;
}

// The file is given as a function because the temporary directory exists only once the test body
// runs.
struct FailedLoad {
    const char* what;
    // writes the file that fails to load into dir and returns its path
    std::function<std::string(const TempDir&)> file;
};

class FailedLoads : public ::testing::TestWithParam<FailedLoad> {};

TEST_P(FailedLoads, LeaveTheSlotAsItWas) {
    TempDir dir;
    const std::string bad = GetParam().file(dir);
    for (const char* family : {"h1", "mstw"}) {
        SCOPED_TRACE(family);
        load_set(2, written_set(dir, family, std::string("good-") + family, 2));
        select_member(2, 1);
        const SlotView before = view(2);
        {
            StopsThrow stops;
            CapturedOutput quiet;
            EXPECT_THROW(load_set(2, bad), frame::Stopped);
        }
        EXPECT_TRUE(view(2) == before);
        // the same under a C stop handler that returns, and through the C++ interface
        {
            CapturedOutput quiet;
            const kelvor_stop_handler previous = kelvor_set_stop_handler([](int, const char*) {});
            load_set(2, bad);
            kelvor_set_stop_handler(previous);
            EXPECT_THROW(KELVOR::initPDFSetByName(2, bad), KELVOR::Error);
        }
        EXPECT_TRUE(view(2) == before);
        select_member(2, 2);  // the next good calls work
        EXPECT_EQ(view(2).member, 2);
        load_set(2, written_set(dir, family, "again", 1));
        EXPECT_EQ(view(2).members, 1);
    }
}

// Three quarters of the text, rounded down: 4001 characters leave 3000. The header stays whole and
// the cut falls in the data behind it.
std::string truncated(const TempDir& dir, const std::string& family) {
    const std::string text = text_of(written_set(dir, family, "whole-" + family, 1));
    return dir.write("cut-" + family, text.substr(0, text.size() * 3 / 4));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedLoads,
    ::testing::Values(
        FailedLoad{"missing file", [](const TempDir& d) { return d.file("nowhere.set"); }},
        FailedLoad{"bad header",
                   [](const TempDir& d) {
                       return d.write("h.set", "KELVOR-SET 1\nname: H\nbackend: h1\nq2fit: x\n");
                   }},
        FailedLoad{"unknown backend",
                   [](const TempDir& d) {
                       return d.write("u.set", "KELVOR-SET 1\nname: U\nbackend: no\nsection\n");
                   }},
        FailedLoad{"truncated H1 section", [](const TempDir& d) { return truncated(d, "h1"); }},
        FailedLoad{"truncated MSTW section", [](const TempDir& d) { return truncated(d, "mstw"); }},
        FailedLoad{"refused member count",
                   [](const TempDir& d) {
                       // The set is written with member 0 alone, then its count line is made to
                       // claim 21.
                       const std::string t = text_of(written_set(d, "h1", "h1-21", 0));
                       return d.write("many.set", replace_line(t, "section\n", 0, " 21 0"));
                   }},
        FailedLoad{"member 0 alpha_s out of range",
                   [](const TempDir& d) {
                       // Member 0 is the bad one here, so the load itself stops; in
                       // FailedSelection the bad member is 2 and the load goes through.
                       return written_set(d, "mstw", "as.set", 1, {{"alphas-q0", "5"}});
                   }}),
    CaseName{});

TEST(FailedSelection, KeepsThePreviousMemberAndItsAlphas) {
    TempDir dir;
    // member 2's alpha_s(Q0) is outside what the evolution takes
    const std::string text = text_of(written_set(dir, "mstw", "m.set", 2));
    // This load has to succeed: member 2's value is only met when that member is selected.
    load_set(1, dir.write("m2.set", replace_line(text, "alphaS(Q0) Q0=1GeV = ", 2, "5")));
    select_member(1, 1);
    const SlotView before = view(1);
    {
        StopsThrow stops;
        CapturedOutput quiet;
        // The selection goes straight through the public call, which takes slot and member by
        // address.
        std::int32_t n = 1, m = 2;
        EXPECT_THROW(initpdfm(&n, &m), frame::Stopped);
    }
    EXPECT_TRUE(view(1) == before);
    // Selecting another member afterwards shows that the stop left the slot usable, not merely
    // unchanged.
    select_member(1, 0);
    EXPECT_EQ(view(1).member, 0);
}

}  // namespace
}  // namespace kelvor::testing
