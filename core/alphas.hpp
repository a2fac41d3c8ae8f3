// The renormalisation-group solver behind the core's alpha_s services
// (a0toa1, alphamrs, alphannpdf, ctqxalpi), and the four-point polynomial.
// docs/alphas.md gives the formulas and conventions.
#pragma once

#include <array>
#include <numbers>

namespace kelvor::core {

// MSbar coefficients of  d a / d ln mu^2 = -(b0 a^2 + b1 a^3 + b2 a^4),
// a = alpha_s / (4 pi), for nf active flavours.
struct Beta {
    double b0, b1, b2;
};
Beta beta_coefficients(int nf);

// The coupling is never run beyond this value: past it perturbative running
// means nothing, and a Landau pole lies ahead.
constexpr double alphas_limit = 2.0 * std::numbers::pi;

// Three-loop decoupling of a heavy quark at mu = its (pole) mass:
// alpha_s(nf-1) = alpha_s(nf) * (1 + c * (alpha_s(nf)/pi)^2).
constexpr double nnlo_threshold_constant = -7.0 / 24.0;

enum class RunStatus {
    ok = 0,
    diverged = 1,   // the coupling would pass alphas_limit (Landau pole) or the solution failed
    bad_input = 2,  // NaN, non-positive scale, order or flavours out of range, ...
};

struct RunResult {
    double alphas;  // NaN unless status is ok
    RunStatus status;
};

// alpha_s at mu2 from alphas_ref at mu2_ref (GeV^2), nf (0..6) fixed,
// loops 1 (LO), 2 (NLO), 3 (NNLO).
RunResult run_fixed_flavour(double alphas_ref, double mu2_ref, double mu2, int loops, int nf);

// Crossing one threshold: the coupling below it from the one above, and back.
// Continuous at one and two loops.
RunResult match_down(double alphas_upper, int loops);
RunResult match_up(double alphas_lower, int loops);

// Active flavours at q: 3 plus the number of masses <= q, at most max_flavours
// (clamped to 3..6: u, d, s are always active, there are six quarks).
int active_flavours(const std::array<double, 3>& masses, int max_flavours, double q);

// Variable-flavour-number running from a reference value.
struct Running {
    double alphas_ref = 0.0;          // alpha_s at q_ref
    double q_ref = 0.0;               // GeV
    int loops = 2;                    // 1 LO, 2 NLO, 3 NNLO
    std::array<double, 3> masses{};   // charm, bottom, top thresholds, GeV (any order; +inf: never)
    int max_flavours = 6;             // cap, see active_flavours
};
RunResult run_alphas(const Running& running, double q);

// alpha_s at q with nf flavours from the MSbar Lambda (GeV) of nf flavours by
// the asymptotic expansion in L = ln(q^2/Lambda^2) truncated at that order,
// the form in which fits quote Lambda; no thresholds.
RunResult alphas_from_lambda(double lambda, int nf, int loops, double q);

// The Lambda-parametrised coupling: the expansion above where nf flavours are
// active, run and matched from there across the thresholds below; at most nf
// flavours active.
struct LambdaRunning {
    double lambda = 0.0;              // GeV, for nf flavours
    int nf = 0;                       // 3..6
    int loops = 0;                    // 1 LO, 2 NLO, 3 NNLO
    std::array<double, 3> masses{};   // charm, bottom, top, GeV
};
RunResult run_lambda(const LambdaRunning& running, double q);

}  // namespace kelvor::core
