// kelvor-mkset as a user runs it: usage errors, and a set that loads.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kelvor/kelvor.h"
#include "tests/support/testing.hpp"
#include "tools/model.hpp"

namespace kelvor::tools {
namespace {

// Runs the built kelvor-mkset through the shell and judges it by its exit status and by what it
// prints. Each run sends the tool's two streams to files in a test's temporary directory, reads
// them back and returns them with the status. The last test then loads the written file through
// the public slot interface and compares its densities with the reference model.
struct MksetRun {
    int status;
    std::string out, err;
};

// The shell splits args at blanks, so one string can hold several arguments.
MksetRun mkset(const kelvor::testing::TempDir& dir, const std::string& args) {
    const std::string out = dir.file("stdout"), err = dir.file("stderr");
    const std::string cmd = std::string(KELVOR_MKSET) + " " + args + " >" + out + " 2>" + err;
    const int raw = std::system(cmd.c_str());
    // std::system gives a wait status, not an exit code, so it has to be unpacked; -1 marks a
    // shell that did not exit normally.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testing::text_of(out), testing::text_of(err)};
}

TEST(Mkset, HelpListsTheFamilies) {
    kelvor::testing::TempDir dir;
    const MksetRun r = mkset(dir, "--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: kelvor-mkset FAMILY OUTFILE"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  h1 "), std::string::npos) << r.out;
}

TEST(Mkset, RejectsBadUsageWithAMessage) {
    kelvor::testing::TempDir dir;
    const std::string out = dir.file("x.h1");
    const struct {
        std::string args, message;
    } cases[] = {
        {"", "expected FAMILY and OUTFILE"},
        {"h1", "expected FAMILY and OUTFILE"},
        {"nosuch " + out, "unknown family 'nosuch'"},
        {"h1 " + out + " --members=two", "--members expects a non-negative integer"},
        {"h1 " + out + " --members=-1", "--members expects a non-negative integer"},
        {"h1 " + out + " --members", "not of the form --key=value"},
        {"h1 " + out + " extra", "unexpected argument 'extra'"},
        {"h1 " + out + " --xmin=tiny", "option --xmin expects a number, found 'tiny'"},
        {"h1 " + out + " --members=21", "members 0..20"},
        {"h1 " + out + " --model-charm=1.5", "--model-charm must lie in 0 .. 1, not 1.5"},
        {"h1 " + out + " --model-gluon-power=x", "--model-gluon-power expects a number"},
    };
    for (const auto& c : cases) {
        const MksetRun r = mkset(dir, c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_FALSE(std::ifstream(out).good()) << c.args;
    }
}

TEST(Mkset, WritesAnH1SetThatLoadsAndFollowsTheModel) {
    kelvor::testing::TempDir dir;
    const std::string path = dir.file("made.h1");
    const MksetRun r = mkset(dir, "h1 " + path + " --members=3 --name=MADEBYTOOL --order-alphas=0");
    ASSERT_EQ(r.status, 0) << r.err;

    // The outputs n and order start at -1, so a call that leaves them unwritten fails the checks.
    std::int32_t slot = 1, n = -1, mem = 3, order = -1;
    initpdfsetbynamem(&slot, path.c_str(), path.size());
    numberpdfm(&slot, &n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::string(NAME.name[0], 16), "MADEBYTOOL      ");
    getorderasm(&slot, &order);
    EXPECT_EQ(order, 0);

    initpdfm(&slot, &mem);
    const ReferenceModel model;
    double x = 0.05, Q = 10.0, f[13];
    evolvepdfm(&slot, &x, &Q, f);
    // Top is left out: Q^2 = 100 is below its threshold, where the model is 0 and a relative
    // tolerance would be 0 too.
    for (int fl = -5; fl <= 5; ++fl)
        EXPECT_NEAR(f[fl + 6], model.xf(fl, x, Q * Q, 3), 0.01 * model.xf(fl, x, Q * Q, 3))
            << "flavour " << fl;
}

TEST(Mkset, ModelOptionsShapeTheSet) {
    kelvor::testing::TempDir dir;
    const std::string path = dir.file("shaped.h1");
    const MksetRun r = mkset(dir, "h1 " + path + " --model-gluon-power=0.2 --model-strange=0.3");
    ASSERT_EQ(r.status, 0) << r.err;
    ReferenceModel model;
    model.shape.gluon_power = 0.2;
    model.shape.strange_suppression = 0.3;
    std::int32_t slot = 1;
    initpdfsetbynamem(&slot, path.c_str(), path.size());
    double x = 1e-3, Q = 10.0, f[13];
    evolvepdfm(&slot, &x, &Q, f);
    for (int fl : {0, 3, -2})
        EXPECT_NEAR(f[fl + 6], model.xf(fl, x, Q * Q), 0.01 * model.xf(fl, x, Q * Q)) << fl;
}

}  // namespace
}  // namespace kelvor::tools
