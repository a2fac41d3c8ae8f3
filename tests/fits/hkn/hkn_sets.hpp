// HKN test sets: the model set written by kelvor's own writer, hand-made
// sets whose values are known, the format's lattice computed on its own, and
// an independent parse of a set file's section.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/testing.hpp"

namespace kelvor::hkntest {

using Densities = std::array<double, 13>;  // flavours -6..6

// Through the public slot interface.
inline void load(int slot, const std::string& path) { testing::load_set(slot, path); }
inline void select(int slot, int member) { testing::select_member(slot, member); }
using testing::xf, testing::at, testing::alphas;

// The 117 x nodes and 33 Q^2 nodes of the format, computed here.
const std::vector<double>& x_nodes();
const std::vector<double>& q2_nodes();
using testing::root_of;

// Writes a model set with the HKN writer.
std::string write_model_set(const testing::TempDir& dir, const std::string& file, int members,
                            int order_alphas = 1, const std::string& name = "HKNTEST");

// The section of an HKN set file as the file holds it.
struct HknTable {
    int nmem = 0, ndef = 0;
    std::vector<double> values;  // [member][Q^2 node][x node 0..115][density]
    double value(int m, int l, int k, int j) const {
        return values[((static_cast<std::size_t>(m) * 33 + static_cast<std::size_t>(j)) * 116 +
                       static_cast<std::size_t>(k)) * 7 + static_cast<std::size_t>(l)];
    }
};
HknTable parse_hkn_file(const std::string& path);

// Writes an HKN set by hand: value(m, l, k, j) for member m, density l = 0..6
// (file order g d u dbar ubar s c), x node k = 0..115, Q^2 node j = 0..32.
using ValueFunction = std::function<double(int m, int l, int k, int j)>;
std::string write_hkn_file(const testing::TempDir& dir, const std::string& file, int nmem,
                           const ValueFunction& value, int order_alphas = 1);

// The thirteen entries from the seven densities in file order.
Densities assemble(const std::array<double, 7>& v);

}  // namespace kelvor::hkntest
