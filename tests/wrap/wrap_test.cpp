// kelvor-wrap as a user runs it: a section file a user has (here the section
// of a written set, its header cut off) becomes a set file whose header holds
// the options, that loads and gives the densities of the original; and every
// refusal leaves no file behind.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kelvor/kelvor.h"
#include "tests/support/testing.hpp"

namespace {

using kelvor::testing::TempDir;

struct WrapRun {
    int status;
    std::string out, err;
};

WrapRun wrap(const TempDir& dir, const std::string& args) {
    const std::string out = dir.file("stdout"), err = dir.file("stderr");
    const std::string cmd = std::string(KELVOR_WRAP) + " " + args + " >" + out + " 2>" + err;
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, kelvor::testing::text_of(out),
            kelvor::testing::text_of(err)};
}

// A set of the family written in dir, and its section alone in dir/section.dat.
struct Section {
    std::string full, section;
};
Section section_of(const TempDir& dir, const std::string& family, int members) {
    kelvor::tools::SetOptions options;
    options.members = members;
    const std::string full = kelvor::testing::write_model_set(dir, family, "full.set", options);
    const auto lines = kelvor::testing::lines_of(full);
    const int start = kelvor::testing::section_start(lines);
    std::string text;
    for (std::size_t i = static_cast<std::size_t>(start - 1); i < lines.size(); ++i) text += lines[i] + "\n";
    return {full, dir.write("section.dat", text)};
}

// Files of the directory other than those named: what a failed run left.
std::string others(const TempDir& dir, std::initializer_list<std::string> expected) {
    std::string found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        bool known = name == "stdout" || name == "stderr";
        for (const auto& e : expected) known |= name == e;
        if (!known) found += name + " ";
    }
    return found;
}

TEST(Wrap, WritesTheHeaderOfTheOptionsInFrontOfTheSection) {
    TempDir dir;
    const Section s = section_of(dir, "mstw", 4);
    const std::string out = dir.file("myfit.set");
    const WrapRun r = wrap(dir, s.section + " " + out +
                                " --name=MyFit --backend=mstw --alphas-ref='0.1202 91.1876'"
                                " --order-pdf=2 --masses='1.3 4.5 172' --x-range='1e-5 0.9'"
                                " --errors='hessian 90' --description='My own fit'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "kelvor-wrap: wrote " + out +
                         ": header lines 1-11 (set MyFit, backend mstw; given: alphas-ref, "
                         "order-pdf, masses, x-range, errors, description; the others at their "
                         "defaults), then the " +
                         std::to_string(kelvor::testing::lines_of(s.section).size()) + " lines of " +
                         s.section + "; it loads, members 0..4\n");

    const auto lines = kelvor::testing::lines_of(out);
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[0], "KELVOR-SET 1");
    EXPECT_EQ(lines[2], "name: MyFit");
    EXPECT_EQ(lines[4], "alphas-ref: 0.1202 91.1876");
    EXPECT_EQ(lines[10], "section");
    EXPECT_EQ(kelvor::testing::section_start(lines), 12);

    kelvor::testing::load_set(1, out);
    std::int32_t slot = 1, member = 0, order = -1;
    double xmin = 0;
    getorderpdfm(&slot, &order);
    getxminm(&slot, &member, &xmin);
    EXPECT_EQ(order, 2);
    EXPECT_EQ(xmin, 1e-5);
    EXPECT_EQ(std::string(NAME.name[0], 5), "MyFit");
    // The densities are the section's: those of the set it was cut from.
    kelvor::testing::load_set(2, s.full);
    for (int m : {0, 3}) {
        kelvor::testing::select_member(1, m);
        kelvor::testing::select_member(2, m);
        for (double x : {1e-3, 0.1, 0.6})
            EXPECT_EQ(kelvor::testing::xf(1, x, 20.0), kelvor::testing::xf(2, x, 20.0))
                << "member " << m << " x " << x;
    }
}

TEST(Wrap, RefusesAndLeavesNoFile) {
    TempDir dir;
    const Section s = section_of(dir, "mstw", 0);
    const std::string out = dir.file("out.set");
    const struct {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {s.section + " " + out + " --backend=mstw", 2, "--name=... is required"},
        {s.section + " " + out + " --name=A", 2, "--backend=... is required"},
        {s.section, 2, "expected SECTION and OUTFILE"},
        {s.section + " " + out + " --name=A --backend=mstw --order-pdf", 2, "not of the form --KEY=VALUE"},
        {dir.file("none.dat") + " " + out + " --name=A --backend=mstw", 1, "cannot read the section file"},
        {s.full + " " + out + " --name=A --backend=mstw", 1, "is a set file already"},
        {s.section + " " + out + " --name=A --backend=h1", 1,
         "out.set was not written: the file made from it does not load (the header is lines 1-5"},
        {s.section + " " + out + " --name=A --backend=mstw --colour=red", 1,
         "unknown header key 'colour'"},
        {s.section + " " + out + " --name=A --backend=mstw --x-range='1 0.1'", 1,
         "'x-range' has its lower bound 1 not below its upper bound 0.1"},
    };
    for (const auto& c : cases) {
        const WrapRun r = wrap(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_EQ(others(dir, {"full.set", "section.dat"}), "") << c.args;
    }
}

TEST(Wrap, ReplacesAnExistingFileOnlyWithForce) {
    TempDir dir;
    const Section s = section_of(dir, "mstw", 0);
    const std::string out = dir.write("out.set", "a user's file\n");
    const std::string args = s.section + " " + out + " --name=A --backend=mstw";
    WrapRun r = wrap(dir, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("exists; --force replaces it"), std::string::npos) << r.err;
    EXPECT_EQ(kelvor::testing::text_of(out), "a user's file\n");
    // Not even --force writes over the section file.
    r = wrap(dir, s.section + " " + s.section + " --name=A --backend=mstw --force");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is the section file itself"), std::string::npos) << r.err;
    r = wrap(dir, args + " --force");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(kelvor::testing::lines_of(out).at(0), "KELVOR-SET 1");
}

}  // namespace
