// The renormalisation-group solver (see alphas.hpp, docs/alphas.md).
//
// The running is solved in u = 1/a = 4 pi / alpha_s against t = ln mu^2:
//   du/dt = f(u) = b0 + b1/u + b2/u^2,
// so at one loop u is linear in t (the closed form), and otherwise
//   integral from u0 to u of du'/f(u') = t - t0
// is solved for u by a bracketed Newton iteration whose integral is evaluated
// by Gauss-Legendre quadrature. The integrand is smooth and slowly varying, so
// this reaches full double precision with a few dozen evaluations of f.
#include "core/alphas.hpp"
#include "core/header_alphas.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "kelvor/kelvor.h"
#include "core/neville.hpp"
#include "core/slots.hpp"

namespace kelvor::core {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double four_pi = 4.0 * std::numbers::pi;
// The smallest u the running may reach: alpha_s = alphas_limit.
constexpr double u_min = four_pi / alphas_limit;

RunResult ok(double alphas) { return {alphas, RunStatus::ok}; }
RunResult failed(RunStatus status) { return {nan, status}; }

// The comparisons are false for NaN, so NaN inputs fail every check.
bool valid_loops(int loops) { return loops >= 1 && loops <= 3; }
bool valid_flavours(int nf) { return nf >= 0 && nf <= 6; }
bool valid_alphas(double alphas) { return alphas > 0.0 && alphas <= alphas_limit; }
bool valid_scale(double q) { return q > 0.0 && q < std::numeric_limits<double>::infinity(); }
bool valid_masses(const std::array<double, 3>& masses) {
    return std::all_of(masses.begin(), masses.end(), [](double m) { return m >= 0.0; });
}

// The coefficients kept at the given number of loops.
Beta truncated(int nf, int loops) {
    Beta b = beta_coefficients(nf);
    if (loops < 3) b.b2 = 0.0;
    if (loops < 2) b.b1 = 0.0;
    return b;
}

double rate(const Beta& b, double u) { return b.b0 + (b.b1 + b.b2 / u) / u; }

struct GaussRule {
    std::array<double, 10> x, w;
};

// 10-point Gauss-Legendre on [-1, 1]: nodes by Newton on P_10, once.
const GaussRule& gauss() {
    static const GaussRule rule = [] {
        GaussRule g{};
        constexpr int n = 10;
        for (int i = 0; i < n; ++i) {
            long double z = std::cos(std::numbers::pi_v<long double> * (i + 0.75L) / (n + 0.5L));
            long double dp = 1.0L;
            for (int iter = 0; iter < 100; ++iter) {
                long double p1 = 1.0L, p0 = 0.0L;
                for (int j = 1; j <= n; ++j) {
                    const long double pm = p0;
                    p0 = p1;
                    p1 = ((2.0L * j - 1.0L) * z * p0 - (j - 1.0L) * pm) / j;
                }
                dp = n * (z * p1 - p0) / (z * z - 1.0L);
                const long double dz = p1 / dp;
                z -= dz;
                if (std::fabs(dz) < 1e-19L) break;
            }
            g.x[static_cast<std::size_t>(i)] = static_cast<double>(z);
            g.w[static_cast<std::size_t>(i)] = static_cast<double>(2.0L / ((1.0L - z * z) * dp * dp));
        }
        return g;
    }();
    return rule;
}

// Integral from u1 to u2 of du/f(u), both >= u_min. The constant 1/b0 is
// integrated exactly; the quadrature takes only the small remainder, on
// panels of ratio at most 1.5 so that the poles of 1/f stay far away.
double elapsed(const Beta& b, double u1, double u2) {
    if (u1 == u2) return 0.0;
    const double lo = std::min(u1, u2), hi = std::max(u1, u2);
    // Callers keep u >= u_min; the guard keeps the geometric panels finite.
    if (!(lo >= u_min)) return std::numeric_limits<double>::quiet_NaN();
    const GaussRule& g = gauss();
    double sum = 0.0;
    for (double left = lo; left < hi;) {
        const double right = std::min(hi, 1.5 * left);
        const double half = 0.5 * (right - left), mid = 0.5 * (right + left);
        double s = 0.0;
        for (std::size_t i = 0; i < g.x.size(); ++i) {
            const double u = mid + half * g.x[i];
            s += g.w[i] * (-(b.b1 * u + b.b2) / (b.b0 * ((b.b0 * u + b.b1) * u + b.b2)));
        }
        sum += half * s;
        left = right;
    }
    const double total = (hi - lo) / b.b0 + sum;
    return u2 > u1 ? total : -total;
}

// The u reached from u0 after dt, or nothing if the coupling would pass
// alphas_limit on the way. For nf <= 6 and u >= u_min, f >= b0, so the
// one-loop solution bounds the root: from above going down, from below
// going up.
std::optional<double> advance(const Beta& b, double u0, double dt) {
    const double one_loop = u0 + b.b0 * dt;
    if (b.b1 == 0.0 && b.b2 == 0.0) {
        if (one_loop >= u_min) return one_loop;
        return std::nullopt;
    }
    if (dt == 0.0) return u0;
    double lo, hi;
    bool lo_known;  // whether the residual at lo is known to be <= 0
    if (dt < 0.0) {
        if (!(one_loop >= u_min)) return std::nullopt;
        lo = u_min;
        hi = one_loop;
        lo_known = false;
    } else {
        lo = one_loop;
        hi = u0 + (b.b0 + b.b1 / u0 + std::max(b.b2, 0.0) / (u0 * u0)) * dt;
        lo_known = true;
    }
    // Start from the two-loop closed form with the one-loop value in its log.
    double u = one_loop + b.b1 / b.b0 * std::log((b.b0 * one_loop + b.b1) / (b.b0 * u0 + b.b1));
    if (!(u > lo && u < hi)) u = 0.5 * (lo + hi);
    double residual = elapsed(b, u0, u) - dt;
    for (int iter = 0; iter < 200; ++iter) {
        if (residual == 0.0) return u;
        if (residual < 0.0) {
            lo = u;
            lo_known = true;
        } else {
            if (u <= u_min) return std::nullopt;  // the root lies beyond the limit
            hi = u;
        }
        double next = u - residual * rate(b, u);
        if (std::fabs(next - u) <= 1e-14 * u) return next;
        if (!(next > lo && next < hi)) next = lo_known ? 0.5 * (lo + hi) : u_min;
        if (next == u) return u;  // the bracket cannot shrink further
        residual += elapsed(b, u, next);
        u = next;
    }
    return std::nullopt;
}

RunResult step(double alphas, double dt, const Beta& b) {
    if (dt == 0.0) return ok(alphas);
    const std::optional<double> u = advance(b, four_pi / alphas, dt);
    if (!u) return failed(RunStatus::diverged);
    return ok(four_pi / *u);
}

// alpha (1 + c (alpha/pi)^2) rises only up to this alpha; past it the
// three-loop decoupling cannot be inverted.
double matching_peak() { return std::numbers::pi / std::sqrt(-3.0 * nnlo_threshold_constant); }

double decouple(double upper) {
    const double r = upper / std::numbers::pi;
    return upper * (1.0 + nnlo_threshold_constant * r * r);
}

}  // namespace

Beta beta_coefficients(int nf) {
    const double n = nf;
    return {11.0 - 2.0 / 3.0 * n, 102.0 - 38.0 / 3.0 * n,
            2857.0 / 2.0 - 5033.0 / 18.0 * n + 325.0 / 54.0 * n * n};
}

RunResult run_fixed_flavour(double alphas_ref, double mu2_ref, double mu2, int loops, int nf) {
    if (!valid_alphas(alphas_ref) || !valid_scale(mu2_ref) || !valid_scale(mu2) ||
        !valid_loops(loops) || !valid_flavours(nf))
        return failed(RunStatus::bad_input);
    return step(alphas_ref, std::log(mu2) - std::log(mu2_ref), truncated(nf, loops));
}

RunResult match_down(double alphas_upper, int loops) {
    if (!valid_alphas(alphas_upper) || !valid_loops(loops)) return failed(RunStatus::bad_input);
    if (loops < 3) return ok(alphas_upper);
    if (alphas_upper > matching_peak()) return failed(RunStatus::diverged);
    return ok(decouple(alphas_upper));
}

RunResult match_up(double alphas_lower, int loops) {
    if (!valid_alphas(alphas_lower) || !valid_loops(loops)) return failed(RunStatus::bad_input);
    if (loops < 3) return ok(alphas_lower);
    if (alphas_lower >= decouple(matching_peak())) return failed(RunStatus::diverged);
    // decouple is increasing and concave up to the peak: Newton from the
    // lower value approaches the root monotonically from below.
    double upper = alphas_lower;
    for (int iter = 0; iter < 100; ++iter) {
        const double r = upper / std::numbers::pi;
        const double slope = 1.0 + 3.0 * nnlo_threshold_constant * r * r;
        const double delta = (decouple(upper) - alphas_lower) / slope;
        upper -= delta;
        if (std::fabs(delta) <= 1e-16 * upper) return ok(upper);
    }
    return failed(RunStatus::diverged);
}

int active_flavours(const std::array<double, 3>& masses, int max_flavours, double q) {
    const int cap = std::clamp(max_flavours, 3, 6);
    const auto heavy = std::count_if(masses.begin(), masses.end(), [q](double m) { return m <= q; });
    return std::min(cap, 3 + static_cast<int>(heavy));
}

RunResult run_alphas(const Running& r, double q) {
    if (!valid_alphas(r.alphas_ref) || !valid_scale(r.q_ref) || !valid_scale(q) ||
        !valid_loops(r.loops) || !valid_masses(r.masses))
        return failed(RunStatus::bad_input);
    std::array<double, 3> m = r.masses;
    std::sort(m.begin(), m.end());
    const int cap = std::clamp(r.max_flavours, 3, 6);
    int nf = active_flavours(m, cap, r.q_ref);
    RunResult a = ok(r.alphas_ref);
    double t = 2.0 * std::log(r.q_ref);
    // A quark is active from its mass upwards: crossing m[i] upwards makes
    // i + 1 heavy quarks active, crossing it downwards leaves i.
    if (q > r.q_ref) {
        for (int i = 0; i < 3; ++i) {
            const double mi = m[static_cast<std::size_t>(i)];
            if (!(mi > r.q_ref && mi <= q)) continue;
            const double ti = 2.0 * std::log(mi);
            a = step(a.alphas, ti - t, truncated(nf, r.loops));
            if (a.status != RunStatus::ok) return a;
            t = ti;
            const int above = std::min(cap, 4 + i);
            if (above != nf) {
                a = match_up(a.alphas, r.loops);
                if (a.status != RunStatus::ok) return a;
                nf = above;
            }
        }
    } else if (q < r.q_ref) {
        for (int i = 2; i >= 0; --i) {
            const double mi = m[static_cast<std::size_t>(i)];
            if (!(mi <= r.q_ref && mi > q)) continue;
            const double ti = 2.0 * std::log(mi);
            a = step(a.alphas, ti - t, truncated(nf, r.loops));
            if (a.status != RunStatus::ok) return a;
            t = ti;
            const int below = std::min(cap, 3 + i);
            if (below != nf) {
                a = match_down(a.alphas, r.loops);
                if (a.status != RunStatus::ok) return a;
                nf = below;
            }
        }
    }
    return step(a.alphas, 2.0 * std::log(q) - t, truncated(nf, r.loops));
}

RunResult alphas_from_lambda(double lambda, int nf, int loops, double q) {
    if (!valid_scale(lambda) || !valid_scale(q) || !valid_flavours(nf) || !valid_loops(loops))
        return failed(RunStatus::bad_input);
    const Beta b = truncated(nf, loops);
    const double l = 2.0 * (std::log(q) - std::log(lambda));
    if (!(l > 0.0)) return failed(RunStatus::diverged);
    const double ll = std::log(l), b02 = b.b0 * b.b0;
    double series = 1.0 - b.b1 / b02 * ll / l;
    if (loops == 3) series += (b.b1 * b.b1 * (ll * ll - ll - 1.0) + b.b0 * b.b2) / (b02 * b02 * l * l);
    const double alphas = four_pi / (b.b0 * l) * series;
    // Close to Lambda the truncated series grows without bound or turns negative.
    if (!valid_alphas(alphas)) return failed(RunStatus::diverged);
    return ok(alphas);
}

RunResult run_lambda(const LambdaRunning& l, double q) {
    if (!valid_scale(l.lambda) || l.nf < 3 || l.nf > 6 || !valid_loops(l.loops) ||
        !valid_scale(q) || !valid_masses(l.masses))
        return failed(RunStatus::bad_input);
    std::array<double, 3> m = l.masses;
    std::sort(m.begin(), m.end());
    // Where nf flavours become active; above it Lambda holds directly.
    const double start = l.nf == 3 ? 0.0 : m[static_cast<std::size_t>(l.nf - 4)];
    if (q >= start) return alphas_from_lambda(l.lambda, l.nf, l.loops, q);
    const RunResult at_start = alphas_from_lambda(l.lambda, l.nf, l.loops, start);
    if (at_start.status != RunStatus::ok) return at_start;
    return run_alphas({at_start.alphas, start, l.loops, l.masses, l.nf}, q);
}

double mrs_alphas(const SetHeader& h, std::int32_t nflav, double Q) {
    if (h.order_alphas < 0 || h.order_alphas > 2) return std::numeric_limits<double>::quiet_NaN();
    const Running running{h.alphas_ref, h.alphas_ref_q, h.order_alphas + 1,
                          {h.charm_mass, h.bottom_mass, h.top_mass}, nflav};
    return run_alphas(running, Q).alphas;
}

}  // namespace kelvor::core

// ---- The services the backends call ---------------------------------------

namespace {

using kelvor::core::RunResult;

// The index of the slot of the call in progress, or -1 (never expected).
int current_index() {
    const int s = kelvor::core::current_slot();
    return s >= 1 && s <= kelvor::core::slot_count ? s - 1 : -1;
}

}  // namespace

extern "C" {

// order counts loops: 1 LO, 2 NLO, 3 NNLO; *flag is the RunStatus.
double a0toa1(double* q2, double* q2ref, double* asref, int32_t* order, int32_t* nf,
              int32_t* flag) {
    const RunResult r = kelvor::core::run_fixed_flavour(*asref, *q2ref, *q2, *order, *nf);
    *flag = static_cast<int32_t>(r.status);
    return r.alphas;
}

void alphamrs(int32_t* nflav, double* alfas, double* Q) {
    const kelvor::core::Slot& s = kelvor::core::slot(kelvor::core::current_slot(), "alphamrs");
    *alfas = s.loaded ? kelvor::core::mrs_alphas(s.header, *nflav, *Q)
                      : std::numeric_limits<double>::quiet_NaN();
}

double alphannpdf(double* Q) {
    const int32_t order = nnpdf10evflags.values[0];
    if (order < 0 || order > 2) return std::numeric_limits<double>::quiet_NaN();
    const double* v = nnpdf10vfns.values;
    // sqrt of a negative square is NaN, which the running refuses.
    const kelvor::core::Running running{v[3], std::sqrt(v[4]), order + 1,
                                        {std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2])}, 6};
    return kelvor::core::run_alphas(running, *Q).alphas;
}

double ctqxalpi(double* Q) {
    const int i = current_index();
    if (i < 0) return std::numeric_limits<double>::quiet_NaN();
    const auto k = static_cast<std::size_t>(i);
    const double* m = masstbl.qmass[k];
    const kelvor::core::LambdaRunning running{qcdtable.qcdlambda[k], qcdtable.qcdnfl[k],
                                              qcdtable.qcdorder[k], {m[3], m[4], m[5]}};
    return kelvor::core::run_lambda(running, *Q).alphas / std::numbers::pi;
}

// A CTEQ read starts from empty entries for its slot, so a read that fails
// half-way never leaves the previous set's masses or Lambda behind.
void ctqxbldat1(void) {
    const int i = current_index();
    if (i < 0) return;
    std::fill(std::begin(masstbl.qmass[i]), std::end(masstbl.qmass[i]), 0.0);
}

void ctqxbldat2(void) {
    const int i = current_index();
    if (i < 0) return;
    qcdtable.qcdlambda[i] = 0.0;
    qcdtable.qcdnfl[i] = 0;
    qcdtable.qcdorder[i] = 0;
}

void ctqxpolint4(double* xa, double* ya, int32_t* n, double* x, double* y, double* dy) {
    const kelvor::core::PolyValue p = kelvor::core::neville4(xa, ya, *n, *x);
    *y = p.y;
    *dy = p.dy;
}

}  // extern "C"
