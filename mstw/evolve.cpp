// The thirteen densities and the photon of a member: mstwevolve for the
// slot's member, the descriptor's xfx for any set's.
#include <algorithm>
#include <cmath>
#include <limits>

#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "mstw/evaluate.hpp"
#include "kelvor/mstw.h"
#include "mstw/q2_nodes.hpp"
#include "mstw/storage.hpp"

namespace kelvor::mstw {

namespace {

constexpr double q2_min = 1.0;  // GeV^2; below it the power law
const double lq_above_min = runtime_log10(1.01);

// Below Q^2 = 1: from the values at Q^2 = 1 and 1.01 an anomalous dimension,
// continued as a power of Q^2 that leaves the value at Q^2 = 1 unchanged.
// Both points are interpolated for x >= 1e-6 and extrapolated below.
void below_q2_min(const MemberView& v, double lx, double qsq, double* res) {
    double r0[np], r1[np];
    evaluate_all(v, lx, 0.0, r0);
    evaluate_all(v, lx, lq_above_min, r1);
    for (int ip = 0; ip < np; ++ip) {
        const double anom = std::fabs(r0[ip]) < 1e-5 ? 1.0 : std::max((r1[ip] - r0[ip]) / r0[ip] / 0.01, -2.5);
        res[ip] = r0[ip] * std::pow(qsq, anom * qsq + 1 - qsq);
    }
}

}  // namespace

// f[0..12] for flavours -6..6 and the photon of the member at (x, Q). The
// points below x = 1e-6 and above Q^2 = 1e9 are those that locate outside the
// lattice, so evaluate_all chooses between interpolation and extrapolation.
void evolve(const MstwSet& set, int member, double x, double Q, double* f, double* photon) {
    const MemberParameters& p = set.members[static_cast<std::size_t>(member)];
    double qsq = Q * Q;
    // a value inside a threshold pair is taken at its upper node
    const double mc2 = p.mCharm * p.mCharm, mb2 = p.mBottom * p.mBottom;
    if (mc2 < qsq && qsq < mc2 + threshold_gap) qsq = mc2 + threshold_gap;
    if (mb2 < qsq && qsq < mb2 + threshold_gap) qsq = mb2 + threshold_gap;

    if (x <= 0 || x > 1 || Q <= 0) {
        frame::message().text("Error in MSTWevolve: x,qsq = ").real(x).real(qsq).emit();
        frame::stop();
    }
    double res[np];
    if (std::isnan(x) || std::isnan(qsq)) {
        std::fill(res, res + np, std::numeric_limits<double>::quiet_NaN());
    } else {
        const MemberView v = member_view(set, member);
        const double lx = std::log10(x);
        if (qsq < q2_min)
            below_q2_min(v, lx, qsq, res);
        else
            evaluate_all(v, lx, std::log10(qsq), res);
    }

    // res: g, d, u, s, c, b, then d - dbar, u - ubar, s - sbar, c - cbar, b - bbar, photon
    f[6] = res[0];
    for (int j = 1; j <= 5; ++j) {
        f[6 + j] = res[j];
        f[6 - j] = res[j] - res[5 + j];
    }
    f[12] = 0.0;  // top, and antitop = top - 0
    f[0] = 0.0;
    *photon = res[11];
}

}  // namespace kelvor::mstw

extern "C" void mstwevolve(double* x, double* Q, double* f, double* photon) {
    using namespace kelvor::mstw;
    const Current c = current("MSTWevolve");
    double unused_photon;
    evolve(c.set, c.imem, *x, *Q, f, photon ? photon : &unused_photon);
}
