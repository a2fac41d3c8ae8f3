// The set-file header: values, defaults, and the fault messages that name the
// file and line.
#include <cmath>

#include <gtest/gtest.h>

#include "core/header.hpp"
#include "frame/stop.hpp"
#include "tests/support/testing.hpp"

namespace {

using kelvor::core::read_header;
using kelvor::core::SetHeader;
using kelvor::frame::Reader;

// The file name is fixed as test.set, which is why the fault messages expected further down begin
// with that name and a line number. The reader ends with the call, so a test that needs its
// position afterwards has to build its own.
SetHeader parse(const std::string& text) {
    Reader r("test.set", text);
    return read_header(r);
}

// A repeated key adds an entry instead of replacing the one before: two description lines give two
// strings, and two parameters lines give two pairs in file order. The comment line is skipped but
// still counts as a line.
TEST(SetHeader, ReadsEveryKeyAndLeavesTheReaderOnTheSection) {
    Reader r("test.set",
             "KELVOR-SET 1\n"
             "# a comment line\n"
             "name:   MRST2006nnlo   \n"
             "backend: mrst2006\n"
             "description: first line\n"
             "description: second, with: a colon\n"
             "order-pdf: 2\n"
             "order-alphas: 2\n"
             "q2fit: 1.0\n"
             "alphas-ref: 0.1191 91.1876\n"
             "lambda4: 0.347\n"
             "lambda5: +0.251\n"
             "masses: 1.43 4.3 175.0\n"
             "x-range: 1e-6 1.0\n"
             "q2-range: 1.0 1e9\n"
             "parameters: 0 0.1191\n"
             "parameters: 3 0.118 2.5\n"
             "errors: hessian 90\n"
             "section\n"
             "30 0\n");
    SetHeader h = read_header(r);
    // The value's surrounding blanks are dropped, both the three after the colon and the three at
    // the end of the line.
    EXPECT_EQ(h.name, "MRST2006nnlo");
    EXPECT_EQ(h.backend, "mrst2006");
    ASSERT_EQ(h.description.size(), 2u);
    // The first colon ends the key, so a later one belongs to the value.
    EXPECT_EQ(h.description[1], "second, with: a colon");
    EXPECT_EQ(h.order_pdf, 2);
    EXPECT_EQ(h.order_alphas, 2);
    EXPECT_DOUBLE_EQ(h.alphas_ref, 0.1191);
    EXPECT_DOUBLE_EQ(h.alphas_ref_q, 91.1876);
    // A leading plus sign is part of a valid number.
    EXPECT_DOUBLE_EQ(h.lambda5, 0.251);
    EXPECT_DOUBLE_EQ(h.charm_mass, 1.43);
    EXPECT_DOUBLE_EQ(h.top_mass, 175.0);
    EXPECT_DOUBLE_EQ(h.xmin, 1e-6);
    EXPECT_DOUBLE_EQ(h.q2max, 1e9);
    ASSERT_EQ(h.parameters.size(), 2u);
    // The first number of a parameters line is the member and the rest are its values. Index 1 is
    // the second line read, which belongs to member 3; members need not be consecutive.
    EXPECT_EQ(h.parameters[1].first, 3);
    EXPECT_EQ(h.parameters[1].second, (std::vector<double>{0.118, 2.5}));
    EXPECT_EQ(h.errors, "hessian");
    EXPECT_EQ(h.errors_cl, 90.0);
    EXPECT_EQ(r.line(), 20);  // the section's first line is next
}

// Name, backend and the closing section line are the required parts; leaving out one of them is a
// fault tested below. Everything checked here must come from the defaults.
TEST(SetHeader, AbsentKeysTakeTheirDefaults) {
    SetHeader h = parse("KELVOR-SET 1\nname: x\nbackend: h1\nsection\n");
    EXPECT_EQ(h.order_alphas, 1);
    EXPECT_DOUBLE_EQ(h.alphas_ref, 0.118);
    EXPECT_TRUE(h.description.empty());
    EXPECT_EQ(h.errors, "none");
    EXPECT_EQ(h.errors_cl, 68.0);
}

TEST(SetHeader, NumbersFollowTheSectionReadersRules) {
    SetHeader h = parse(
        "KELVOR-SET 1\nname: x\nbackend: h1\nmasses: 1e-400 4.75 175\nlambda4: -1e-400\n"
        "lambda5: 2.5d-1\nsection\n");
    EXPECT_EQ(h.charm_mass, 0.0);  // an underflow is a zero of its sign
    EXPECT_EQ(h.lambda4, 0.0);
    EXPECT_TRUE(std::signbit(h.lambda4));
    EXPECT_EQ(h.lambda5, 0.25);
}

struct BadHeader {
    const char* what;
    const char* text;
    const char* message;
};

class SetHeaderFaults : public ::testing::TestWithParam<BadHeader> {};

// StopsThrow must be in place before the parse, so that a stop arrives as an exception and does
// not end the test process. The expected message is searched for as a substring, so a case may
// quote just the start of a longer one.
TEST_P(SetHeaderFaults, StopWithFileLineAndProblem) {
    kelvor::testing::StopsThrow stops;
    kelvor::testing::CapturedOutput out;
    EXPECT_THROW(parse(GetParam().text), kelvor::frame::Stopped);
    EXPECT_NE(out.text().find(GetParam().message), std::string::npos) << out.text();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetHeaderFaults,
    ::testing::Values(
        BadHeader{"first line", "KELVOR-SET 2\nname: x\n", "test.set:1: not a set file"},
        BadHeader{"empty file", "", "test.set:1: empty file"},
        BadHeader{"unknown key", "KELVOR-SET 1\nname: x\ncolour: red\n",
                  "test.set:3: unknown header key 'colour'"},
        BadHeader{"missing value", "KELVOR-SET 1\nname:\n", "test.set:2: 'name' has no value"},
        BadHeader{"bad number", "KELVOR-SET 1\nq2fit: 1.0x\n",
                  "test.set:2: 'q2fit' expects a number, found '1.0x'"},
        BadHeader{"bad integer", "KELVOR-SET 1\norder-pdf: 1.5\n",
                  "test.set:2: 'order-pdf' expects an integer, found '1.5'"},
        BadHeader{"too few numbers", "KELVOR-SET 1\nmasses: 1.4 4.75\n",
                  "test.set:2: 'masses' expects 3 numbers, found 2"},
        BadHeader{"reversed range", "KELVOR-SET 1\nx-range: 1.0 1e-6\n",
                  "test.set:2: 'x-range' has its lower bound 1.0 not below its upper bound 1e-6"},
        // values no set can hold, each with the range it must lie in
        BadHeader{"alpha_s zero", "KELVOR-SET 1\nalphas-ref: 0 91.1876\n",
                  "test.set:2: 'alphas-ref' gives alpha_s 0, outside 0 < alpha_s <= 2 pi"},
        BadHeader{"alpha_s huge", "KELVOR-SET 1\nalphas-ref: 11.8 91.1876\n",
                  "test.set:2: 'alphas-ref' gives alpha_s 11.8, outside 0 < alpha_s <= 2 pi"},
        BadHeader{"reference scale negative", "KELVOR-SET 1\nalphas-ref: 0.118 -91.1876\n",
                  "test.set:2: 'alphas-ref' gives the scale Q -91.1876, outside 0 < Q < infinity (GeV)"},
        BadHeader{"negative mass", "KELVOR-SET 1\nmasses: 1.4 -4.75 175\n",
                  "test.set:2: 'masses' gives the bottom mass -4.75, outside 0 <= mass < infinity (GeV)"},
        BadHeader{"q2fit zero", "KELVOR-SET 1\nq2fit: 0\n",
                  "test.set:2: 'q2fit' gives Q^2 0, outside 0 < Q^2 < infinity (GeV^2)"},
        BadHeader{"negative lambda4", "KELVOR-SET 1\nlambda4: -0.3\n",
                  "test.set:2: 'lambda4' gives Lambda -0.3, outside 0 <= Lambda < infinity (GeV)"},
        BadHeader{"negative lambda5", "KELVOR-SET 1\nlambda5: -0.2\n", "test.set:2: 'lambda5' gives Lambda"},
        BadHeader{"x range from zero", "KELVOR-SET 1\nx-range: 0 1\n",
                  "test.set:2: 'x-range' starts at 0, but its lower bound must be above 0"},
        BadHeader{"x range empty", "KELVOR-SET 1\nx-range: 0.5 0.5\n",
                  "test.set:2: 'x-range' has its lower bound 0.5 not below its upper bound 0.5"},
        BadHeader{"q2 range negative", "KELVOR-SET 1\nq2-range: -1 1e9\n",
                  "test.set:2: 'q2-range' starts at -1, but its lower bound must be above 0"},
        BadHeader{"prepare", "KELVOR-SET 1\nprepare: some\n",
                  "test.set:2: 'prepare' is 'some', but it is 'all' (every member when the set is read) or 'on-use'"},
        // a key meant once, given twice
        BadHeader{"second backend", "KELVOR-SET 1\nname: x\nbackend: h1\n# c\nbackend: mstw\n",
                  "test.set:5: 'backend' is given twice, on lines 3 and 5; a header gives it once"},
        BadHeader{"second name", "KELVOR-SET 1\nname: x\nname: y\n",
                  "test.set:3: 'name' is given twice, on lines 2 and 3"},
        BadHeader{"parameters of one member twice", "KELVOR-SET 1\nparameters: 0 0.118\nparameters: 1 0.119\nparameters: 0 0.117\n",
                  "test.set:4: 'parameters' of member 0 are given twice, on lines 2 and 4"},
        BadHeader{"no key", "KELVOR-SET 1\njust words\n",
                  "test.set:2: expected 'key: value', found 'just words'"},
        BadHeader{"no section", "KELVOR-SET 1\nname: x\nbackend: h1\n",
                  "test.set:4: the header ends without its 'section' line"},
        BadHeader{"no name", "KELVOR-SET 1\nbackend: h1\nsection\n",
                  "test.set:3: the header ends without its 'name'"},
        BadHeader{"no backend", "KELVOR-SET 1\nname: x\nsection\n",
                  "test.set:3: the header ends without its 'backend'"},
        BadHeader{"infinite range end", "KELVOR-SET 1\nx-range: 0.0001 inf\n",
                  "test.set:2: 'x-range' expects a number, found 'inf'"},
        BadHeader{"infinity spelled out", "KELVOR-SET 1\nq2-range: 1 infinity\n",
                  "test.set:2: 'q2-range' expects a number, found 'infinity'"},
        BadHeader{"nan", "KELVOR-SET 1\nq2fit: nan\n",
                  "test.set:2: 'q2fit' expects a number, found 'nan'"},
        BadHeader{"negative nan", "KELVOR-SET 1\nlambda4: -nan\n",
                  "test.set:2: 'lambda4' expects a number, found '-nan'"},
        BadHeader{"infinite alpha_s", "KELVOR-SET 1\nalphas-ref: inf 91.1876\n",
                  "test.set:2: 'alphas-ref' expects a number, found 'inf'"},
        BadHeader{"two signs", "KELVOR-SET 1\nmasses: 1.4 +-5 175\n",
                  "test.set:2: 'masses' expects a number, found '+-5'"},
        BadHeader{"overflow", "KELVOR-SET 1\nq2fit: 1e400\n",
                  "test.set:2: 'q2fit' expects a number, found '1e400'"},
        BadHeader{"unknown error kind", "KELVOR-SET 1\nerrors: bootstrap\n",
                  "test.set:2: 'errors' kind 'bootstrap' is none of"},
        BadHeader{"confidence level", "KELVOR-SET 1\nerrors: replicas 100\n",
                  "test.set:2: 'errors' confidence level must lie between 0 and 100"},
        BadHeader{"order above NNLO", "KELVOR-SET 1\norder-alphas: 3\n",
                  "test.set:2: 'order-alphas' is 3, but an order is 0 (LO), 1 (NLO) or 2 (NNLO)"},
        BadHeader{"negative order", "KELVOR-SET 1\norder-pdf: -1\n",
                  "test.set:2: 'order-pdf' is -1, but an order is 0 (LO), 1 (NLO) or 2 (NNLO)"}),
    kelvor::testing::CaseName{});

}  // namespace
