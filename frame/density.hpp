// The density array: thirteen momentum densities x*f, flavour codes -6..6
// (tbar bbar cbar sbar ubar dbar g d u s c b t), element k + 6 from 0.
#pragma once

#include <array>
#include <cstddef>

namespace kelvor::frame {

constexpr int density_count = 13;
constexpr int lowest_flavour = -6;
constexpr int highest_flavour = 6;

// The element of flavour code k (-6..6) in a density array.
constexpr std::size_t density_index(int k) { return static_cast<std::size_t>(k + 6); }

// Flavour codes of the partons, as they index the density array.
enum Flavour : int {
    tbar = -6, bbar, cbar, sbar, ubar, dbar, gluon, down, up, strange, charm, bottom, top
};

using DensityArray = std::array<double, density_count>;

}  // namespace kelvor::frame
