// Batch calls against single calls for a family's batch path: points random
// over and beyond its lattice, with the family's edges, exact nodes, NaN and
// infinities mixed in, evaluated by one kelvor_xfx_points call and by
// kelvor_xfx point by point, bit for bit; and the same through a slot with the
// photon (kelvor_evolve_points_photon against evolvepdfphotonm).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor::testing {

struct XQ {
    double x, Q;
};

// `count` points even in ln x over [xlo, xhi] and in ln Q over [qlo, qhi]
// from a fixed seed, then `special` and the points every family must take
// alike (NaN and infinite x and Q, x = 0, 1 and above, Q = 0 and negative),
// all shuffled together.
std::vector<XQ> mixed_points(std::size_t count, double xlo, double xhi, double qlo, double qhi,
                             const std::vector<XQ>& special);

// Expects member `member` of the set file at path to give, through one
// kelvor_xfx_points call, at every point what kelvor_xfx gives it: the same
// densities bit for bit, and at a point where kelvor_xfx fails, the same
// status and message with every point before it written (the batch is then
// called again from the point after). Then the same set in slot `slot` with
// the member selected: kelvor_evolve_points_photon against evolvepdfphotonm
// at the points where the single call does not stop, densities and photon bit
// for bit.
void expect_batch_as_single_calls(const std::string& path, std::int32_t member, const std::vector<XQ>& points,
                                  int slot = 1);

}  // namespace kelvor::testing
