// The parametrised section (.QXpdf, docs/param.md): "nmem ndef", then
// "Lambda Q0 Qfreeze" (GeV), then per member m a line holding m and 26 term
// lines (flavours -6..6, two terms each) of 17 values:
//   N m_threshold a0 a1 a2 b0 b1 b2 c0 c1 c2 d0 d1 d2 e0 e1 e2
// for the form  N h(Q) x^a(s) (1-x)^b(s) exp(c(s) + d(s) sqrt(x) + e(s) x),
// s = ln( ln(Q^2/Lambda^2) / ln(Q0^2/Lambda^2) ), each of a..e quadratic in s.
//
// Each member's coefficients are a least-squares fit of ln(x f) of the
// reference model over x in [1e-6, 0.98] and Q from the freezing scale (or
// just above a heavy quark's mass) to 1e5 GeV. u and d are fitted as a
// valence term (q - qbar) and a sea term (qbar); every other flavour as one
// term; charm, bottom and top carry their mass as threshold, where h(Q) =
// ln(Q^2/m^2) starts from zero. Every value is written as the shortest decimal
// that reads back as the same double.
//
// Options: lambda, q0, qfreeze (GeV; defaults 0.2, 1, 0.5), ndef (default 0),
// errors (the header's errors value; default "symmhessian 68" for a set with
// error members, "none" without). The header states Lambda for four and five
// flavours of the model's alpha_s at the set's alpha_s order.
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "kelvor/kelvor.h"
#include "tools/set_writer.hpp"

namespace kelvor::tools {

namespace {

constexpr int functions = 5;  // a (ln x), b (ln(1 - x)), c (1), d (sqrt x), e (x)
constexpr int powers = 3;     // 1, s, s^2
constexpr int unknowns = functions * powers;
constexpr double fit_xmin = 1e-6, fit_xmax = 0.98;
constexpr double fit_qmax = 1e5;  // GeV
constexpr int max_member = 10000;

struct Scales {
    double lambda, q0, qfreeze;
    double s(double q) const {
        const double l2 = std::log(lambda * lambda);
        return std::log((std::log(q * q) - l2) / (std::log(q0 * q0) - l2));
    }
};

// The basis of ln(x f / (N h)) at one point, in the order of the coefficients.
std::array<double, unknowns> basis(double x, double s) {
    const double g[functions] = {std::log(x), std::log1p(-x), 1.0, std::sqrt(x), x};
    std::array<double, unknowns> row{};
    for (int f = 0; f < functions; ++f)
        for (int p = 0; p < powers; ++p) row[f * powers + p] = g[f] * std::pow(s, p);
    return row;
}

// Least squares by Householder reflections on column-scaled data: the
// coefficients minimising |A c - y|. Throws if the columns are degenerate.
std::array<double, unknowns> least_squares(std::vector<std::array<double, unknowns>> a,
                                           std::vector<double> y) {
    const std::size_t n = y.size();
    if (n < unknowns) throw std::invalid_argument("too few points to fit a parametrisation");
    std::array<double, unknowns> scale{};
    for (int j = 0; j < unknowns; ++j) {
        double norm = 0.0;
        for (const auto& row : a) norm += row[j] * row[j];
        scale[j] = std::sqrt(norm);
        if (!(scale[j] > 0.0)) throw std::invalid_argument("a fit's basis column vanishes");
        for (auto& row : a) row[j] /= scale[j];
    }
    std::array<double, unknowns> diagonal{};
    for (int k = 0; k < unknowns; ++k) {
        double norm = 0.0;
        for (std::size_t i = k; i < n; ++i) norm += a[i][k] * a[i][k];
        norm = std::sqrt(norm);
        if (!(norm > 1e-12)) throw std::invalid_argument("a fit's basis is degenerate");
        const double alpha = a[k][k] > 0.0 ? -norm : norm;
        // v = column below the diagonal minus alpha e_k, stored in place
        a[k][k] -= alpha;
        double vv = 0.0;
        for (std::size_t i = k; i < n; ++i) vv += a[i][k] * a[i][k];
        for (int j = k + 1; j < unknowns; ++j) {
            double dot = 0.0;
            for (std::size_t i = k; i < n; ++i) dot += a[i][k] * a[i][j];
            const double f = 2.0 * dot / vv;
            for (std::size_t i = k; i < n; ++i) a[i][j] -= f * a[i][k];
        }
        double dot = 0.0;
        for (std::size_t i = k; i < n; ++i) dot += a[i][k] * y[i];
        const double f = 2.0 * dot / vv;
        for (std::size_t i = k; i < n; ++i) y[i] -= f * a[i][k];
        diagonal[k] = alpha;
    }
    std::array<double, unknowns> c{};
    for (int k = unknowns - 1; k >= 0; --k) {
        double v = y[k];
        for (int j = k + 1; j < unknowns; ++j) v -= a[k][j] * c[j];
        c[k] = v / diagonal[k];
    }
    for (int j = 0; j < unknowns; ++j) c[j] /= scale[j];
    return c;
}

struct Term {
    double norm = 0.0;
    double mass = 0.0;
    std::array<double, unknowns> coefficients{};
};

// Fits ln(value(x, q) / h(q)) over the sample points above the threshold mass.
template <class Value>
Term fit_term(const Scales& scales, double mass, Value value) {
    std::vector<std::array<double, unknowns>> rows;
    std::vector<double> y;
    const double qlow = mass > 0.0 ? std::max(scales.qfreeze, 1.02 * mass) : scales.qfreeze;
    constexpr int xs = 48, qs = 16;
    for (int i = 0; i < xs; ++i) {
        // even in ln x up to 0.1, then even in x
        const double x = i < xs / 2 ? std::exp(std::log(fit_xmin) + (std::log(0.1) - std::log(fit_xmin)) *
                                                                      i / (xs / 2))
                                    : 0.1 + (fit_xmax - 0.1) * (i - xs / 2) / (xs / 2 - 1);
        for (int j = 0; j < qs; ++j) {
            const double q = std::exp(std::log(qlow) + (std::log(fit_qmax) - std::log(qlow)) * j / (qs - 1));
            const double h = mass > 0.0 ? std::log(q * q / (mass * mass)) : 1.0;
            const double v = value(x, q * q) / h;
            if (!(v > 0.0) || !std::isfinite(v)) continue;
            rows.push_back(basis(x, scales.s(q)));
            y.push_back(std::log(v));
        }
    }
    return Term{1.0, mass, least_squares(std::move(rows), std::move(y))};
}

// PDG form of alpha_s from Lambda at the given order (0 LO, 1 NLO, 2 NNLO).
double alphas_from_lambda(double lambda, int nf, int order, double q) {
    const double pi = std::numbers::pi;
    const double b0 = (33.0 - 2.0 * nf) / (12.0 * pi);
    const double b1 = (153.0 - 19.0 * nf) / (24.0 * pi * pi);
    const double b2 = (2857.0 - 5033.0 / 9.0 * nf + 325.0 / 27.0 * nf * nf) / (128.0 * pi * pi * pi);
    const double l = std::log(q * q / (lambda * lambda));
    const double ll = std::log(l);
    double bracket = 1.0;
    if (order >= 1) bracket -= b1 * ll / (b0 * b0 * l);
    if (order >= 2)
        bracket += (b1 * b1 * (ll * ll - ll - 1.0) + b0 * b2) / (b0 * b0 * b0 * b0 * l * l);
    return bracket / (b0 * l);
}

// The Lambda of nf flavours for which the expansion gives alphas at q; the
// expansion falls with Lambda over (0.01, 1) GeV: bisection in ln Lambda.
double lambda_for(double alphas, int nf, int order, double q) {
    double lo = std::log(0.01), hi = std::log(1.0);
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (alphas_from_lambda(std::exp(mid), nf, order, q) < alphas ? lo : hi) = mid;
    }
    return std::exp(0.5 * (lo + hi));
}

// The model's alpha_s at q by the core's solver with five flavours from the
// Z mass, at the order written (a0toa1 counts loops).
double alphas_at(const ReferenceModel& model, int order, double q) {
    double q2 = q * q, q2ref = model.mz * model.mz, asref = model.alphas_mz;
    std::int32_t loops = order + 1, nf = 5, flag = 0;
    const double a = a0toa1(&q2, &q2ref, &asref, &loops, &nf, &flag);
    if (flag != 0) throw std::invalid_argument("alpha_s cannot be run to " + format_number(q) + " GeV");
    return a;
}

std::string term_line(const Term& t) {
    std::string line = " " + format_number(t.norm) + " " + format_number(t.mass);
    for (double c : t.coefficients) line += " " + format_number(c);
    return line;
}

}  // namespace

void write_param_set(const ReferenceModel& model, const SetOptions& options, SetFile& file) {
    const Scales scales{options.option("lambda", 0.2), options.option("q0", 1.0),
                        options.option("qfreeze", 0.5)};
    const int ndef = options.option("ndef", 0);
    const std::string errors =
        options.option("errors", std::string(options.members > 0 ? "symmhessian 68" : "none"));
    if (options.members < 0 || options.members > max_member)
        throw std::invalid_argument("a parametrised set holds members 0.." +
                                    std::to_string(max_member) + ", not 0.." +
                                    std::to_string(options.members));
    if (!(scales.lambda > 0.0 && scales.q0 > scales.lambda && scales.qfreeze > scales.lambda &&
          std::isfinite(scales.q0) && std::isfinite(scales.qfreeze)))
        throw std::invalid_argument("the scales need 0 < lambda < q0 and lambda < qfreeze");
    if (!(scales.qfreeze < fit_qmax)) throw std::invalid_argument("qfreeze must lie below 1e5 GeV");

    SetHeader header = model_header(model, options, "param", "parametrised");
    header.set("q2fit", format_number(scales.q0 * scales.q0));
    header.set("x-range", format_number(fit_xmin) + " 1");
    header.set("q2-range", format_number(scales.qfreeze * scales.qfreeze) + " " +
                               format_number(fit_qmax * fit_qmax));
    header.set("lambda4", format_number(lambda_for(alphas_at(model, options.order_alphas,
                                                             model.bottom_mass),
                                                   4, options.order_alphas, model.bottom_mass)));
    header.set("lambda5", format_number(lambda_for(model.alphas_mz, 5, options.order_alphas, model.mz)));
    header.set("errors", errors);
    file.header(header);

    file.line(" " + std::to_string(options.members) + " " + std::to_string(ndef));
    file.line(" " + format_number(scales.lambda) + " " + format_number(scales.q0) + " " +
              format_number(scales.qfreeze));
    const double masses[] = {model.charm_mass, model.bottom_mass, model.top_mass};
    for (int m = 0; m <= options.members; ++m) {
        file.line(" " + std::to_string(m));
        for (int k = -6; k <= 6; ++k) {
            Term first, second;  // second: none (N = 0) unless k is u or d
            const double mass = std::abs(k) >= 4 ? masses[std::abs(k) - 4] : 0.0;
            if (k == 1 || k == 2) {
                first = fit_term(scales, 0.0, [&](double x, double q2) {
                    return model.xf(k, x, q2, m) - model.xf(-k, x, q2, m);
                });
                second = fit_term(scales, 0.0,
                                  [&](double x, double q2) { return model.xf(-k, x, q2, m); });
            } else {
                first = fit_term(scales, mass,
                                 [&](double x, double q2) { return model.xf(k, x, q2, m); });
            }
            file.line(term_line(first));
            file.line(term_line(second));
        }
    }
}

extern const Family param_family{
    "param", write_param_set,
    "parametrised (.QXpdf): a closed form in x and ln ln Q per member, no lattice"};

}  // namespace kelvor::tools
