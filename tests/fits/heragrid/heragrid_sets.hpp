// HERA grid test sets: the model set written by kelvor's own writer, hand-made
// sets of small integers, the format's lattice computed here, an independent
// parse of a set file's section, and the degree-four interpolation written as
// Lagrange's formula over a window of nodes.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/testing.hpp"
#include "tools/model.hpp"

namespace kelvor::heratest {

using Densities = std::array<double, 13>;  // flavours -6..6

// Through the public slot interface.
inline void load(int slot, const std::string& path) { testing::load_set(slot, path); }
inline void select(int slot, int member) { testing::select_member(slot, member); }
using testing::xf, testing::at, testing::alphas;

// The 161 x nodes and 161 Q^2 nodes of the format.
const std::vector<double>& x_nodes();
const std::vector<double>& q2_nodes();
using testing::root_of;

// Writes a model set with the HERA grid writer.
std::string write_model_set(const testing::TempDir& dir, const std::string& file, int members,
                            const std::string& name = "HERATEST", int order_alphas = 1,
                            const tools::ReferenceModel& model = {});

// Writes a set by hand: every value of member m, flavour k is value(m, k),
// written as an integer; the node runs hold the given text seven times a line.
std::string write_flat_file(const testing::TempDir& dir, const std::string& file, int nmem,
                            const std::function<int(int m, int k)>& value,
                            const std::string& node_text = "1");

// The section of a HERA grid set as the file holds it.
struct HeraTable {
    int nmem = 0, ndef = 0;
    std::vector<double> values;  // [member][flavour][Q^2 node][x node]
    double value(int m, int k, int ix, int iq) const {
        return values[((static_cast<std::size_t>(m) * 8 + static_cast<std::size_t>(k)) * 161 +
                       static_cast<std::size_t>(iq)) * 161 + static_cast<std::size_t>(ix)];
    }
};
HeraTable parse_heragrid_file(const std::string& path);

// The polynomial through the 5 x 5 table values of flavour k from x node sx
// and Q^2 node sq (from 0) at (x, q2), by Lagrange's formula.
double lagrange_window(const HeraTable& t, int m, int k, int sx, int sq, double x, double q2);

// Replaces the "name:" line of a set file, writing the result to a new file.
std::string renamed(const testing::TempDir& dir, const std::string& path, const std::string& file,
                    const std::string& name);

}  // namespace kelvor::heratest
