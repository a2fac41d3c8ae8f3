// The reference model. Every density is x^a (1-x)^b times a smooth factor,
// with exponents that drift with the evolution variable
//   tau = ln( ln(Q^2/Lambda^2) / ln(Q0^2/Lambda^2) ),
// so shapes change slowly with Q^2 as evolved densities do. Below Q^2 = 0.1
// GeV^2 the model is frozen at its value there.
#include "tools/model.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvor::tools {

namespace {

constexpr double lambda2 = 0.04;     // GeV^2, sets the pace of tau
constexpr double q0_2 = 1.0;         // GeV^2, where tau = 0
constexpr double frozen_q2 = 0.1;    // GeV^2, below: the value at frozen_q2
constexpr double frozen_alphas_q2 = 0.25;  // GeV^2, alpha_s frozen below (Q = 0.5)

double evolution_variable(double q2) {
    const double q = std::max(q2, frozen_q2);
    return std::log(std::log(q / lambda2) / std::log(q0_2 / lambda2));
}

double power_shape(double x, double a, double b) { return std::pow(x, a) * std::pow(1.0 - x, b); }

// The member variation of one density: zero for member 0, otherwise a few
// per cent, smooth in x (through x^0.3) and in Q^2 (through tau).
struct Member {
    int number;
    double spread;  // ModelShape::member_spread
};

double variation(Member member, int density, double x, double tau) {
    if (member.number == 0) return 0.0;
    const double m = member.number, k = density;
    const double y = std::pow(x, 0.3);
    return member.spread * 0.03 * (std::sin(1.3 * m + 0.7 * k) * (1.0 - 0.5 * y) +
                   0.4 * std::cos(0.9 * m + 1.1 * k) * y * std::tanh(0.5 * tau));
}

// Densities of the model before member variation, as the index of variation().
enum Density { up_valence, down_valence, up_bar, down_bar, strange, gluon, photon_density };

// A heavy quark: zero up to its threshold m^2, then a growing fraction of the
// light sea, l/(l + 3) with l = ln(Q^2/m^2), so that it starts at the threshold
// and stays below the light sea; a softer large-x tail than the sea's.
double heavy(double x, double q2, double mass, double fraction, double light_sea, double tau,
             Member member, int density) {
    const double m2 = mass * mass;
    if (!(q2 > m2)) return 0.0;
    const double l = std::log(q2 / m2);
    return fraction * l / (l + 3.0) * light_sea * (1.0 - x) *
           (1.0 + variation(member, density, x, tau));
}

double varied(double value, Member member, Density d, double x, double tau) {
    return value * (1.0 + variation(member, d, x, tau));
}

}  // namespace

double ReferenceModel::xf(int flavour, double x, double q2, int member) const {
    if (flavour < -6 || flavour > 6) return 0.0;
    if (!(x < 1.0)) return x == 1.0 ? 0.0 : std::nan("");
    const ModelShape& p = shape;
    const Member m{member, p.member_spread};
    const double tau = evolution_variable(q2);
    const double sea = 0.10 * power_shape(x, -(p.sea_power + 0.1 * tau), 7.0 + tau);
    const double ubar = varied(sea * (1.0 - 0.1 * x), m, up_bar, x, tau);
    const double dbar = varied(sea * (1.0 + 0.3 * (1.0 - x) * x), m, down_bar, x, tau);
    switch (flavour) {
        case 0:
            return varied(1.7 * power_shape(x, -(p.gluon_power + 0.2 * tau), 5.0 + tau), m,
                          gluon, x, tau);
        case 1:
            return varied(1.0 * power_shape(x, p.valence_power, p.down_valence_tail + tau) *
                              (1.0 + 2.0 * std::sqrt(x)),
                          m, down_valence, x, tau) +
                   dbar;
        case 2:
            return varied(2.0 * power_shape(x, p.valence_power, p.up_valence_tail + tau) *
                              (1.0 + 1.5 * std::sqrt(x)),
                          m, up_valence, x, tau) +
                   ubar;
        case -1: return dbar;
        case -2: return ubar;
        case 3:
        case -3: return varied(0.5 * p.strange_suppression * (ubar + dbar), m, strange, x, tau);
        case 4:
        case -4: return heavy(x, q2, charm_mass, p.charm_fraction, sea, tau, m, 7);
        case 5:
        case -5: return heavy(x, q2, bottom_mass, 0.8 * p.charm_fraction, sea, tau, m, 8);
        default: return heavy(x, q2, top_mass, 0.5 * p.charm_fraction, sea, tau, m, 9);
    }
}

double ReferenceModel::photon(double x, double q2, int member) const {
    if (!(x < 1.0)) return x == 1.0 ? 0.0 : std::nan("");
    const double tau = evolution_variable(q2);
    const Member m{member, shape.member_spread};
    const double grows = 1.0 + 0.1 * std::log1p(std::max(q2, frozen_q2));
    return varied(0.002 * power_shape(x, -0.1, 4.0 + tau) * grows, m, photon_density, x, tau);
}

// One loop: 1/alpha(Q^2) = 1/alpha(mu^2) + b0(nf) ln(Q^2/mu^2), with
// b0 = (33 - 2 nf)/(12 pi), continuous at the charm, bottom and top masses,
// run from the member's alpha_s at the Z mass (five flavours there).
double ReferenceModel::alphas(double Q, int member) const {
    const double q2 = std::max(Q * Q, frozen_alphas_q2);
    if (std::isnan(Q)) return Q;
    const double a_mz = alphas_mz * (1.0 + (member == 0 ? 0.0 : 0.005 * std::sin(1.7 * member)));
    auto b0 = [](int nf) { return (33.0 - 2.0 * nf) / (12.0 * std::numbers::pi); };
    const double thresholds[] = {charm_mass * charm_mass, bottom_mass * bottom_mass,
                                 top_mass * top_mass};
    // flavours active at a scale: 3 below charm, one more past each threshold
    auto flavours = [&](double s) {
        int nf = 3;
        for (double t : thresholds) nf += s > t ? 1 : 0;
        return nf;
    };

    double inverse = 1.0 / a_mz;
    double mu2 = mz * mz;
    int nf = flavours(mu2);
    const int target = flavours(q2);
    // step threshold by threshold from the Z mass towards q2
    while (nf != target) {
        const double edge = target > nf ? thresholds[nf - 3] : thresholds[nf - 4];
        inverse += b0(nf) * std::log(edge / mu2);
        mu2 = edge;
        nf += target > nf ? 1 : -1;
    }
    inverse += b0(nf) * std::log(q2 / mu2);
    return 1.0 / inverse;
}

}  // namespace kelvor::tools
