// MRST QED: see mrst.hpp; below Q^2 = 1.25 every density and the photon are
// 0, and the photon follows the densities everywhere else.
#include "tests/hostile/families/mrst.hpp"

namespace kelvor::hostile {
namespace {

Outcome densities(const Family&, int, double x, double Q) { return mrst::densities(x, Q); }
Outcome alphas(const Family&, int, double Q) { return mrst::alphas(Q); }

}  // namespace

extern const Family mrstqed_hostile{
    .what = "mrstqed",
    .members = 2,
    .options = {},
    .x_edges = {1e-5, 1.0},
    .q_edges = mrst::q_edges,
    .photon = true,
    .always_zero = {-6, 6},
    .densities = densities,
    .alphas = alphas,
    .cut_members = 1,
    // nmem line, then member 0: 48 x 37 lines
    .first_member_lines = 1 + 48 * 37,
};

}  // namespace kelvor::hostile
