// Parametrised sets: the closed form has no lattice and nothing stops or
// prints. x <= 0, x > 1, NaN x, and Q < 0, NaN or infinite give NaN in all
// thirteen; Q = 0 lies below the freezing scale (frozen values); a Q whose
// square overflows makes ln ln Q^2 infinite (its arithmetic); every other
// point, x = 1 and x down to the smallest denormal included, is a number.
// alpha_s is the core's running from the header (alphamrs): NaN for NaN and
// Q <= 0, the arithmetic of a running to Q^2 = 0 or inf, numbers from the
// freezing scale up.
#include <cmath>

#include "tests/hostile/hostile.hpp"

namespace kelvor::hostile {
namespace {

Outcome densities(const Family&, int, double x, double Q) {
    if (!(x > 0 && x <= 1) || !(Q >= 0) || std::isinf(Q)) return nan();
    if (std::isinf(Q * Q)) return arithmetic();
    return numbers();
}

Outcome alphas(const Family&, int, double Q) {
    if (std::isnan(Q) || Q <= 0) return nan();
    const double q2 = Q * Q;
    if (q2 == 0 || std::isinf(q2) || Q < 0.4) return arithmetic();
    return numbers();
}

}  // namespace

extern const Family param_hostile{
    .what = "param",
    .members = 2,
    .options = {},
    // no lattice: the ends of x, the writer's freezing scale 0.5 GeV, Q0 = 1
    // GeV and the heavy-quark thresholds of the model's masses
    .x_edges = {1e-6, 1.0},
    .q_edges = {0.5, 1.0, 1.4, 4.75, 175.0},
    .photon = false,
    .always_zero = {},
    .densities = densities,
    .alphas = alphas,
    .cut_members = 1,
    // nmem, the three scales, then member 0: its label and 26 term lines
    .first_member_lines = 1 + 1 + 1 + 26,
};

}  // namespace kelvor::hostile
