// The renormalisation-group evolution of a_s = alpha_s / (4 pi) in squared
// scales, with flavour matching at the charm, bottom and top thresholds.
#include "mstw/alphas.hpp"

#include <cmath>

#include "frame/fatal.hpp"
#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/mstw.h"
#include "mstw/zero_finder.hpp"

extern "C" {
// These blocks are the only channel between the routines below: mstwinitalphasr0 fills them,
// evnfthr adds the threshold values and mstwalphas reads them back. They are process-wide, so each
// new preparation overwrites the previous one; save_alphas_state and restore_alphas_state are how
// a caller keeps several.
mstw_colour_block colour;
mstw_rzeta_block rzeta;
mstw_betacom_block betacom;
mstw_aspar_block aspar;
mstw_frrat_block frrat;
mstw_asinp_block asinp;
mstw_asfthr_block asfthr;
mstw_varflv_block varflv;
mstw_nffix_block nffix;
mstw_dzerox_block mstwdzeroxcommon;
}

namespace kelvor::mstw {

namespace {

constexpr double euler_gamma = 0.57721566490153;
constexpr double zeta2 = 1.644934066848226;
constexpr double zeta3 = 1.202056903159594;
constexpr double zeta4 = 1.082323233711138;
constexpr double zeta5 = 1.03692775514337;
constexpr double zeta6 = 1.017343061984449;

// A fixed number of Runge-Kutta steps whatever the distance covered, so the step length grows with
// the logarithm of the scale ratio.
constexpr int integration_steps = 20;
constexpr double rk4_weight = 0.166666666666666;  // truncated, not 1/6

// Repeated multiplication; k = 0 gives exactly 1 even for a = 0, which keeps the constant term of
// the matching sum when the logarithm vanishes.
double power(double a, int k) {
    double p = 1.0;
    for (int i = 0; i < k; ++i) p *= a;
    return p;
}

// The matching coefficients cmc(k, m), k = 1..3, m = 0..3, but for the two
// entries of k = 3 that depend on the flavour number: cmc(3, m) = cmci3m +
// cmcf3m nf for m = 0, 1.
struct Matching {
    // Row 0 stays zero and is not used, so that k counts powers from 1 as in the formula.
    double cmc[4][4] = {};
    double cmci30, cmcf30, cmci31, cmcf31;
    Matching() {
        cmc[1][0] = 0.0;
        cmc[1][1] = 2.0 / 3.0;
        cmc[1][2] = 0.0;
        cmc[1][3] = 0.0;
        cmc[2][0] = 14.0 / 3.0;
        cmc[2][1] = 38.0 / 3.0;
        cmc[2][2] = 4.0 / 9.0;
        cmc[2][3] = 0.0;
        cmc[3][2] = 511.0 / 9.0;
        cmc[3][3] = 8.0 / 27.0;
        // 80507/432 z3 + 58933/1944 + 128/3 z2 (1 + ln 2 / 3)
        cmci30 = 186.3587962962963 * zeta3 + 30.315329218106996 +
                 42.666666666666664 * zeta2 * 1.2310490601866484;
        // -64/9 (z2 + 2479/3456)
        cmcf30 = -7.111111111111111 * (zeta2 + 0.7173032407407407);
        cmci31 = 8941.0 / 27.0;
        cmcf31 = -409.0 / 27.0;
    }
};

const Matching& matching() {
    static const Matching table;  // built on first use
    return table;
}

using frame::fatal;

}  // namespace

// The aggregate is filled by position, so this list must follow the member order of AlphasState; a
// new state block has to be added here and in the restore.
AlphasState save_alphas_state() {
    return {colour, rzeta, betacom, aspar, frrat, asinp, asfthr, varflv, nffix, mstwdzeroxcommon};
}

void restore_alphas_state(const AlphasState& s) {
    colour = s.colour;
    rzeta = s.rzeta;
    betacom = s.betacom;
    aspar = s.aspar;
    frrat = s.frrat;
    asinp = s.asinp;
    asfthr = s.asfthr;
    varflv = s.varflv;
    nffix = s.nffix;
    mstwdzeroxcommon = s.dzerox;
}

void beta_coefficients(AlphasState& s) {
    const double cf = s.colour.cf, ca = s.colour.ca, tr = s.colour.tr;
    for (int nf = 3; nf <= 6; ++nf) {
        const double f = nf;
        s.betacom.beta0[nf - 3] = f * (-1.3333333333333333 * tr) + 3.6666666666666665 * ca;
        s.betacom.beta1[nf - 3] = f * (-6.666666666666667 * ca * tr - 4 * cf * tr) +
                                  11.333333333333334 * (ca * ca);
        // single precision, with nf^2 and nf^3 formed as integers
        const float ff = static_cast<float>(nf);
        const float nf2 = static_cast<float>(nf * nf);
        const float nf3 = static_cast<float>(nf * nf * nf);
        const float b2 = (ff * -279.611f + 1428.5f) + nf2 * 6.01852f;
        const float b3 = (ff * -6946.3f + 29243.0f) + nf2 * 405.089f + nf3 * 1.49931f;
        s.betacom.beta2[nf - 3] = b2;
        s.betacom.beta3[nf - 3] = b3;
    }
}

double run_as(const AlphasState& s, double r2, double r20, double as0, std::int32_t nf) {
    const int i = nf - 3;
    const double b0 = s.betacom.beta0[i], b1 = s.betacom.beta1[i], b2 = s.betacom.beta2[i],
                 b3 = s.betacom.beta3[i];
    const double l = std::log(r2 / r20);
    const int order = s.aspar.order;
    if (order == 0) return as0 / (1 + b0 * as0 * l);
    if (order < 1 || order > 3) return as0;

    // da / d ln R^2 = -F(a), F truncated after beta1, beta2 or beta3
    auto F = [&](double a) {
        const double a2 = a * a;
        double sum = b0 + b1 * a;
        if (order >= 2) sum = sum + b2 * a2;
        if (order >= 3) sum = sum + b3 * (a2 * a);
        return a2 * sum;
    };
    const int steps = s.aspar.steps;
    const double h = l / steps;
    double a = as0;
    for (int k = 0; k < steps; ++k) {
        const double k1 = -h * F(a);
        const double k2 = -h * F(a + k1 / 2);
        const double k3 = -h * F(a + k2 / 2);
        const double k4 = -h * F(a + k3);
        a = a + (k1 + 2 * k2 + 2 * k3 + k4) * rk4_weight;
    }
    return a;
}

double cross_threshold(const AlphasState& s, double as0, double logratio, std::int32_t nf) {
    const Matching& t = matching();
    const double cmc3[2] = {t.cmci30 + t.cmcf30 * nf, t.cmci31 + t.cmcf31 * nf};
    const double a = as0, l = logratio;
    double result = a;
    for (int k = 1; k <= s.aspar.order; ++k) {
        double sum = 0.0;
        for (int m = 0; m <= k; ++m) sum += (k == 3 && m < 2 ? cmc3[m] : t.cmc[k][m]) * power(l, m);
        result += power(a, k + 1) * sum;
    }
    return result;
}

void threshold_values(AlphasState& s, double mc2, double mb2, double mt2) {
    const double log_fr2 = s.frrat.log_fr2;
    const double r20 = s.asinp.m20 * std::exp(-log_fr2);
    s.asfthr.m2c = mc2;
    s.asfthr.m2b = mb2;
    s.asfthr.m2t = mt2;
    const double ratio = -log_fr2;

    const double r2c = mc2 * r20 / s.asinp.m20;
    double a = run_as(s, r2c, r20, s.asinp.as0, 3);
    s.asfthr.asc = cross_threshold(s, a, ratio, 3);

    const double r2b = mb2 * r20 / s.asinp.m20;
    a = run_as(s, r2b, r2c, s.asfthr.asc, 4);
    s.asfthr.asb = cross_threshold(s, a, ratio, 4);

    const double r2t = mt2 * r20 / s.asinp.m20;
    a = run_as(s, r2t, r2b, s.asfthr.asb, 5);
    s.asfthr.ast = cross_threshold(s, a, ratio, 5);
}

void init_alphas_r0(AlphasState& s, std::int32_t order, double fr2, double r0, double asr0, double mc,
                    double mb, double mt) {
    s.colour = {4.0 / 3.0, 3.0, 0.5};
    s.rzeta = {euler_gamma, zeta2, zeta3, zeta4, zeta5, zeta6};
    s.nffix.nf = 4;
    s.varflv.variable = 1;
    s.aspar = {order, integration_steps};

    s.frrat.log_fr2 = std::log(fr2);
    s.asinp.m20 = r0 * r0 * fr2;

    const double mc2 = mc * mc, mb2 = mb * mb, mt2 = mt * mt;
    if (order > 3) fatal("Specified order in a_s too high. STOP");
    if (fr2 > 4.001) fatal("Too low mu_r for VFNS evolution. STOP");
    if (s.asinp.m20 > mc2) fatal("Too high mu_0 for VFNS evolution. STOP");
    if (asr0 > 2 || asr0 < 0.02) fatal("alpha_s out of range. STOP");
    if (mc2 > mb2) fatal("Wrong charm-bottom mass hierarchy. STOP");
    if (mb2 > mt2) fatal("Wrong bottom-top mass hierarchy. STOP");

    beta_coefficients(s);
    s.asinp.as0 = asr0 / four_pi;
    if (s.varflv.variable == 1) threshold_values(s, mc2, mb2, mt2);
}

double alphas_at(const AlphasState& s, double mur) {
    const double r2 = mur * mur;
    const double m2 = r2 * std::exp(s.frrat.log_fr2);
    // the flavour number and the a_s and squared scale it starts from
    std::int32_t nf = 3;
    double start = s.asinp.as0;
    double start_m2 = s.asinp.m20;
    if (s.varflv.variable == 1) {
        if (m2 > s.asfthr.m2t) {
            nf = 6, start = s.asfthr.ast, start_m2 = s.asfthr.m2t;
        } else if (m2 > s.asfthr.m2b) {
            nf = 5, start = s.asfthr.asb, start_m2 = s.asfthr.m2b;
        } else if (m2 > s.asfthr.m2c) {
            nf = 4, start = s.asfthr.asc, start_m2 = s.asfthr.m2c;
        }
    } else {
        nf = s.nffix.nf;
    }
    const double r20 = r2 * start_m2 / m2;
    return run_as(s, r2, r20, start, nf) * four_pi;
}

double alphas_r0_mismatch(AlphasState& s, double asr0) {
    const mstw_dzerox_block d = s.dzerox;
    init_alphas_r0(s, d.order, d.fr2, d.r0, asr0, d.mc, d.mb, d.mt);
    return alphas_at(s, d.mur) - d.asmur;
}

void init_alphas(AlphasState& s, std::int32_t order, double fr2, double mur, double asmur, double mc,
                 double mb, double mt) {
    if (mc >= mur * std::sqrt(fr2)) {
        init_alphas_r0(s, order, fr2, mur, asmur, mc, mb, mt);
        return;
    }
    const double r0 = 1.0 / std::sqrt(fr2);
    s.dzerox = {fr2, mur, asmur, mc, mb, mt, r0, order};
    auto mismatch = [](void* state, double v) { return alphas_r0_mismatch(*static_cast<AlphasState*>(state), v); };
    const double root = find_zero(0.02, 2.0, 1e-10, 10000, {mismatch, &s}, 1);
    init_alphas_r0(s, order, fr2, r0, root, mc, mb, mt);
}

void prepare_alphas(const MemberParameters& p, AlphasMasses masses, AlphasState& s) {
    init_alphas(s, p.alphas_order, 1.0, 1.0, p.alphas_q0, masses.charm, masses.bottom, masses.top);
}

}  // namespace kelvor::mstw

// ---- The exported routines: the same steps on the state blocks ----------

namespace {

using kelvor::mstw::AlphasState;

// The state blocks for one routine: taken when it starts and written back
// when it ends, also when it stops half-way (as the blocks themselves would
// have been left).
struct Blocks {
    AlphasState s = kelvor::mstw::save_alphas_state();
    ~Blocks() { kelvor::mstw::restore_alphas_state(s); }
};

}  // namespace

using namespace kelvor::mstw;

extern "C" void betafct(void) {
    Blocks b;
    beta_coefficients(b.s);
}

extern "C" double as(double* r2, double* r20, double* as0, int32_t* nf) {
    return run_as(save_alphas_state(), *r2, *r20, *as0, *nf);
}

extern "C" double asnf1(double* as0, double* logratio, int32_t* nf) {
    return cross_threshold(save_alphas_state(), *as0, *logratio, *nf);
}

extern "C" void evnfthr(double* mc2, double* mb2, double* mt2) {
    Blocks b;
    threshold_values(b.s, *mc2, *mb2, *mt2);
}

extern "C" void mstwinitalphasr0(int32_t* order, double* fr2, double* r0, double* asr0,
                                 double* mc, double* mb, double* mt) {
    Blocks b;
    init_alphas_r0(b.s, *order, *fr2, *r0, *asr0, *mc, *mb, *mt);
}

extern "C" double mstwalphas(double* mur) { return alphas_at(save_alphas_state(), *mur); }

extern "C" double findalphasr0(double* asr0) {
    Blocks b;
    return alphas_r0_mismatch(b.s, *asr0);
}

extern "C" void mstwinitalphas(int32_t* order, double* fr2, double* mur, double* asmur,
                               double* mc, double* mb, double* mt) {
    Blocks b;
    init_alphas(b.s, *order, *fr2, *mur, *asmur, *mc, *mb, *mt);
}
