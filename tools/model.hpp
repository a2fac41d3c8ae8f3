// A smooth reference model of the thirteen densities x*f(x, Q^2), the photon
// and alpha_s, with member variations, from which synthetic sets are written.
// Shapes are plausible, not fitted: valence-like u and d, a gluon and a sea
// rising at small x, a suppressed strange sea, heavy quarks that start at their
// thresholds and stay below the light sea, and every density zero at x = 1.
// A few physical parameters (ModelShape) let synthetic sets differ from one
// another as real fits do.
#pragma once

namespace kelvor::tools {

// The shape parameters at the starting scale Q0^2 = 1 GeV^2 (tau = 0, below);
// the exponents drift with tau as evolved densities do. Plausible ranges are
// given; writers accept them as --model-KEY options (set_writer.hpp).
struct ModelShape {
    double gluon_power = 0.10;         // x*g ~ x^-(gluon_power + 0.2 tau); 0.0 .. 0.4
    double sea_power = 0.15;           // x*qbar ~ x^-(sea_power + 0.1 tau); 0.0 .. 0.4
    double valence_power = 0.70;       // x*q_v ~ x^valence_power; 0.4 .. 1.0
    double up_valence_tail = 3.0;      // x*u_v ~ (1-x)^(up_valence_tail + tau); 2 .. 5
    double down_valence_tail = 4.0;    // x*d_v ~ (1-x)^(down_valence_tail + tau); 3 .. 6
    double strange_suppression = 0.5;  // s = strange_suppression (ubar + dbar)/2; 0.2 .. 1
    double charm_fraction = 0.5;       // c -> charm_fraction times the light sea's shape
                                       // far above the threshold (bottom 0.8 of that, top
                                       // 0.5); 0 .. 1
    double member_spread = 1.0;        // scales the members' variations (a few per cent
                                       // each at 1), so that sets of many eigenvectors
                                       // can have bands of a realistic width; 0.1 .. 2
};

struct ReferenceModel {
    double charm_mass = 1.4;     // GeV
    double bottom_mass = 4.75;   // GeV
    double top_mass = 175.0;     // GeV
    double alphas_mz = 0.118;
    double mz = 91.1876;
    ModelShape shape;

    // x*f for flavour -6..6 (tbar .. t) of a member (0 central; others vary
    // smoothly by a few per cent). x in (0, 1], q2 in GeV^2.
    double xf(int flavour, double x, double q2, int member = 0) const;
    // x*photon
    double photon(double x, double q2, int member = 0) const;
    // alpha_s at Q (GeV): one-loop running with flavour thresholds
    double alphas(double Q, int member = 0) const;
};

}  // namespace kelvor::tools
