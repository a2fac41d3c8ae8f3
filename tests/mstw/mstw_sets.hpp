// MSTW test sets: written by the set writer into a temporary directory and
// loaded through the public interface.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "tests/support/testing.hpp"

namespace kelvor::testing {

struct MstwSetRecipe {
    double mcharm = 1.4;
    double mbottom = 4.75;
    int order = 1;          // alpha_s order; 2 selects the wide layout
    int extra_flavours = 1; // 1: photon stored
    int max_flavours = 5;
    int members = 0;        // nmem
    double asymmetry = 0.0; // quark - antiquark of s, c, b as a fraction
    std::optional<double> alphas_q0 = std::nullopt;
};

// Writes the set to dir/name and returns its path.
std::string write_mstw_set(const TempDir& dir, const std::string& name, const MstwSetRecipe& recipe);


struct Densities {
    std::array<double, 13> f;  // flavours -6..6
    double photon;
    double operator()(int flavour) const { return f[flavour + 6]; }
};
Densities evolve(int nset, double x, double Q);

// Points the library's messages at standard error, where death tests look.
void messages_to_stderr();

}  // namespace kelvor::testing
