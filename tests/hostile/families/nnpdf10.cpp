// NNPDF 1.x: see nnpdf.hpp; the writer's x-range starts at 1e-5.
#include "tests/hostile/families/nnpdf.hpp"

namespace kelvor::hostile {
namespace {

Outcome densities(const Family&, int, double x, double Q) {
    return nnpdf::densities({.xmin = 1e-5}, x, Q);
}
Outcome alphas(const Family&, int, double Q) { return nnpdf::alphas(Q); }

}  // namespace

extern const Family nnpdf10_hostile{
    .what = "nnpdf10",
    .members = 2,
    .options = {},
    // the writer's lattice: x even in ln x from 1e-5 to 0.1, even in x to 1;
    // Q^2 from 2 to 1e8 GeV^2
    .x_edges = {1e-5, 0.1, 1.0},
    .q_edges = {std::sqrt(2.0), 1e4},
    .photon = false,
    .always_zero = {},
    .densities = densities,
    .alphas = alphas,
    .cut_members = 1,
    // nmem, NX, 60 x nodes, NQ2, the fit scale, 50 Q^2 nodes, NREP, then
    // member 0: 60 x 50 lines of thirteen values
    .first_member_lines = 1 + 1 + 60 + 1 + 1 + 50 + 1 + 60 * 50,
};

}  // namespace kelvor::hostile
