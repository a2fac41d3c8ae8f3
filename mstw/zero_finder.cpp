// The zero finder of Bus and Dekker (1975): a bracket [b, c] with a sign
// change is kept, b the end with the smaller |f|. Each step tries an
// interpolation (algorithm M: linear through the last two iterates; algorithm
// R: rational through the last three when they allow it) and takes it when it
// falls between b and the midpoint, at least the tolerance away from b; else it
// bisects. A bisection is forced when the bracket has not halved in the last
// three (M) or four (R) steps, so M needs at most four and R at most five times
// the calls of bisection.
#include <cmath>
#include <string>

#include "frame/message.hpp"
#include "kelvor/mstw.h"
#include "mstw/zero_finder.hpp"

namespace {

constexpr int message_width = 80;

std::string padded(std::string text) {
    if (text.size() < message_width) text.resize(message_width, ' ');
    return text;
}

double report(const std::string& detail) {
    kelvor::frame::message().text("Error in MSTWDZEROX: ").text(detail).emit();
    return 0.0;
}

bool same_sign(double u, double v) { return (u > 0 && v > 0) || (u < 0 && v < 0); }

// The zero of the rational function (x - r) / (p x + q) through three points,
// by the invariance of the cross ratio under x = (r + q f) / (1 - p f).
double rational_zero(double x1, double f1, double x2, double f2, double x3, double f3) {
    const double k = f2 * (f1 - f3) / (f3 * (f1 - f2));
    return (x2 * (x1 - x3) - k * x3 * (x1 - x2)) / ((x1 - x3) - k * (x1 - x2));
}

double secant_zero(double x1, double f1, double x2, double f2) {
    return x2 - f2 * (x2 - x1) / (f2 - f1);
}

}  // namespace

namespace kelvor::mstw {

double find_zero(double a0, double b0, double eps, std::int32_t maxf, ZeroFunction f, std::int32_t mode) {
    using kelvor::frame::field_es;
    using kelvor::frame::field_i;
    if (mode != 1 && mode != 2) return report(padded("MODE = " + field_i(mode, 3) + " ILLEGAL"));
    const int steps_per_halving = mode == 1 ? 3 : 4;

    int calls = 0;
    auto evaluate = [&](double x, double& fx) {
        if (calls >= maxf) return false;
        ++calls;
        fx = f.call(f.context, x);
        return true;
    };
    const std::string too_many = "TOO MANY FUNCTION CALLS";

    double b = b0, fb, a = a0, fa;
    if (!evaluate(b, fb) || !evaluate(a, fa)) return report(too_many);
    if (same_sign(fa, fb))
        return report(padded("F(A) AND F(B) HAVE THE SAME SIGN, A = " + field_es(a0, 15, 8, 'D') +
                             ", B = " + field_es(b0, 15, 8, 'D')));

    double c = a, fc = fa;      // the other end of the bracket
    double d = 0, fd = 0;       // the iterate before a, for rational steps
    bool have_d = false;
    double reference_width = std::fabs(c - b);
    int since_halving = 0;
    for (;;) {
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b, fa = fb;
            b = c, fb = fc;
            c = a, fc = fa;
            have_d = false;
        }
        const double tol = eps * (std::fabs(b) + 1);
        const double half = (c - b) / 2;
        if (std::fabs(half) <= tol || fb == 0) return b;

        double x = b + half;  // bisection
        if (since_halving < steps_per_halving) {
            double trial = mode == 2 && have_d && fd != fa && fd != fb && d != a && d != b
                               ? rational_zero(d, fd, a, fa, b, fb)
                               : secant_zero(a, fa, b, fb);
            if (std::isfinite(trial)) {
                if (std::fabs(trial - b) < tol) trial = b + std::copysign(tol, half);
                const double step = trial - b;
                if (std::signbit(step) == std::signbit(half) && std::fabs(step) <= std::fabs(half))
                    x = trial;
            }
        }

        double fx;
        if (!evaluate(x, fx)) return report(too_many);
        d = a, fd = fa, have_d = true;
        a = b, fa = fb;
        if (!same_sign(fx, fb)) c = b, fc = fb;
        b = x, fb = fx;

        if (std::fabs(c - b) <= reference_width / 2) {
            reference_width = std::fabs(c - b);
            since_halving = 0;
        } else {
            ++since_halving;
        }
    }
}

}  // namespace kelvor::mstw

extern "C" double mstwdzerox(double* a0, double* b0, double* eps, int32_t* maxf,
                             double (*f)(double*), int32_t* mode) {
    auto call = [](void* context, double x) { return (*static_cast<double (**)(double*)>(context))(&x); };
    return kelvor::mstw::find_zero(*a0, *b0, *eps, *maxf, {call, &f}, *mode);
}
