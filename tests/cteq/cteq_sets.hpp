// CTEQ and GJR08 test sets: model sets written by the set writer, hand-made
// tables whose values are given by a function, an independent parse of a
// CTEQ section, and a plain evaluation of such a table step by step as the
// table interpolation is described, for comparing with the backends.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/testing.hpp"

namespace kelvor::cteqtest {

using Densities = std::array<double, 13>;  // flavours -6..6
using testing::at, testing::alphas;

// Through the public slot interface.
inline Densities evolve(int slot, double x, double Q) { return testing::xf(slot, x, Q); }

using Options = std::vector<std::pair<std::string, std::string>>;

// Writes a model set of a family (cteq6, cteq65, ..., gjr08) with the writer.
std::string write_model_set(const testing::TempDir& dir, const std::string& file,
                            const std::string& family, int members, const Options& extra = {},
                            const std::string& name = "", int order_alphas = 1);

// A CTEQ table written by hand. For the CTEQ6 layout t_nodes are the Q nodes
// in GeV, for the CTEQ6.5/6.6 layout the t values as the file holds them.
struct HandTable {
    std::string key = "cteq6";        // backend key: cteq6, cteq65, cteq66, cteq65s, cteq65c
    int nmem = 0, ndef = 0;
    double order = 2, flavours = 5, lambda = 0.2;
    std::array<double, 6> qmass{0, 0, 0, 1.3, 4.5, 175};
    int nflmax = 5;
    double qlow = 1.3, qhigh = 1e4, xlow = 1e-5;
    std::vector<double> x;            // x nodes 0..nxtop (node 0 as written)
    std::vector<double> t_nodes;      // 0..nttop
    double ignored = 0.0;             // CTEQ6.5: the unused values of the node statements
    // f of member m at x node ix, t node it, column k
    std::function<double(int m, int k, int ix, int it)> value;
};
int top_column(const std::string& key);  // 2, or mxval of the read variant
// The set file's text (header and section), and the file written from it.
std::string hand_table_text(const HandTable& t);
std::string write_hand_table(const testing::TempDir& dir, const std::string& file, const HandTable& t);

// A CTEQ section parsed on its own, with the t nodes as t = ln ln(Q/Lambda).
struct ParsedTable {
    int nmem = 0, ndef = 0;
    double lambda = 0, qlow = 0, qhigh = 0, xlow = 0;
    int nxtop = 0, nttop = 0, nflmax = 0, mxval = 2;
    std::vector<double> x, t;
    std::vector<std::vector<double>> values;  // [member][flat position from 1]: index p - 1
};
ParsedTable parse_cteq_file(const std::string& path, const std::string& key);

// The table interpolation of one parton code, done plainly as described:
// bisection, windows, branches, the four-point formula, the core's cubic.
// own_below: 3 (CTEQ6) or 5 (CTEQ6.5/6.6). Returns the interpolated value
// (before clipping at 0).
double plain_value(const ParsedTable& t, int member, int code, double x, double Q, int own_below);

using testing::expect_in_fresh_process;

int count_of(const std::string& text, const std::string& line);

}  // namespace kelvor::cteqtest
