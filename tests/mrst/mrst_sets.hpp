// MRST-family test sets: written by the set writers into a temporary
// directory, loaded through the public interface, and read back as text for
// references built with the exported routines.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/testing.hpp"

namespace kelvor::testing {

// Writes a set of family ("mrst2006", "mrst", "mrstqed") to dir/name and
// returns its path; extra are the writer's --key=value options.
std::string write_family_set(const TempDir& dir, const std::string& family, const std::string& name,
                             int members, const std::map<std::string, std::string>& extra = {});

struct Densities {
    std::array<double, 13> f;  // flavours -6..6
    double photon;
    double operator()(int flavour) const { return f[static_cast<std::size_t>(flavour + 6)]; }
    bool operator==(const Densities&) const = default;
};
Densities evolve(int nset, double x, double Q);

// v at run time, so that a function of it is never folded by the compiler.
double opaque(double v);

// The fields of a set's section as the file holds them: lines[member][line]
// of `fields` values `width` characters wide, for the members given, after
// the "nmem ndef" line.
std::vector<std::vector<std::vector<double>>> section_fields(const std::string& path, int members,
                                                             int lines_per_member, int fields, int width);

// A file from lines.
std::string write_lines(const TempDir& dir, const std::string& name, const std::vector<std::string>& lines);
// The index of the "nmem ndef" line.
std::size_t section_index(const std::vector<std::string>& lines);

// A Q whose square, as evolve forms it, is exactly q2, or the nearest Q whose
// square lies on the requested side (-1 below, +1 above, 0 exactly); 0 if
// none is found within a few ulps.
double q_with_square(double q2, int side = 0);

// A point (x, Q) at and beside the nodes, where the cell of a point changes.
struct NodePoint {
    double x, Q;
};
// Every x node and its neighbouring doubles (up to x = 1), at Q of every Q^2
// node, its two doubles below and one above.
std::vector<NodePoint> points_beside_nodes(const std::vector<double>& x_nodes,
                                           const std::vector<double>& q2_nodes);

// What the library wrote while the statement ran.
template <class F>
std::string output_of(F&& f) {
    CapturedOutput out;
    f();
    return out.text();
}

}  // namespace kelvor::testing
