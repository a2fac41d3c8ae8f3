// A smooth reference model of the thirteen densities x*f(x, Q^2), the photon
// and alpha_s, with member variations, from which synthetic sets are written.
// Shapes are plausible, not fitted: valence-like u and d, a gluon rising at
// small x, a sea, heavy quarks vanishing below their thresholds, and every
// density zero at x = 1.
#pragma once

namespace kelvor::tools {

struct ReferenceModel {
    double charm_mass = 1.4;     // GeV
    double bottom_mass = 4.75;   // GeV
    double top_mass = 175.0;     // GeV
    double alphas_mz = 0.118;
    double mz = 91.1876;

    // x*f for flavour -6..6 (tbar .. t) of a member (0 central; others vary
    // smoothly by a few per cent). x in (0, 1], q2 in GeV^2.
    double xf(int flavour, double x, double q2, int member = 0) const;
    // x*photon
    double photon(double x, double q2, int member = 0) const;
    // alpha_s at Q (GeV): one-loop running with flavour thresholds
    double alphas(double Q, int member = 0) const;
};

}  // namespace kelvor::tools
