// H1 test sets: the model set written by kelvor's own writer, hand-made
// lattices whose densities are known exactly, and an independent parse of a
// set file's section for comparing against what the backend evaluates.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/testing.hpp"

namespace kelvor::h1test {

using Densities = std::array<double, 13>;  // flavours -6..6

// Through the public slot interface.
inline void load(int slot, const std::string& path) { testing::load_set(slot, path); }
inline void select(int slot, int member) { testing::select_member(slot, member); }
using testing::xf, testing::at, testing::alphas;

// Writes a model set with the H1 writer; extra: "--key=value" options.
std::string write_model_set(const testing::TempDir& dir, const std::string& file, int members,
                            int order_alphas = 1,
                            const std::vector<std::pair<std::string, std::string>>& extra = {});

// The section of an H1 set file, as the file holds it, parsed on its own.
struct H1Table {
    int nmem = 0, ndef = 0;
    std::vector<float> xl;      // ln x nodes
    std::vector<float> q2;      // Q^2 nodes as written (not logarithmic)
    std::vector<float> values;  // [member][flavour 0..7][Q^2 node][x node]
    float value(int m, int k, int i, int j) const {
        return values[((static_cast<std::size_t>(m) * 8 + static_cast<std::size_t>(k)) * 86 +
                       static_cast<std::size_t>(j)) * 100 + static_cast<std::size_t>(i)];
    }
};
H1Table parse_h1_file(const std::string& path);

// Writes an H1 set by hand: ln x nodes, Q^2 nodes and value(m, k, i, j) for
// member m, flavour k = 0..7 (file order), x node i, Q^2 node j.
using ValueFunction = std::function<double(int m, int k, int i, int j)>;
std::string write_h1_file(const testing::TempDir& dir, const std::string& file, int nmem,
                          const std::vector<double>& xl, const std::vector<double>& q2,
                          const ValueFunction& value, int order_alphas = 1);

}  // namespace kelvor::h1test
