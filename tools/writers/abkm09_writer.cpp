// The ABKM09 section: one line "npdf" (9), then for member m = 0..25, x node
// i = 1..98 and Q^2 node j = 1..20 (innermost) one line of ten reals: alpha_s,
// then x*f of u - ubar, d - dbar, g, ubar, s, dbar, c, b, t at (x_i, Q^2_j).
// The A02M section (a02m_writer.cpp) is the same for members 0..17.
//
// The lattice is the format's own, built here from its description: x nodes
// x_i = exp((i - 1) dl - ln 1e7) for i = 1..49, dl = (ln 0.3 - ln 1e-7)/48,
// even in ln x up to 0.3, then x_i = 1 - sqrt|(1 - 0.3)^2 - (i - 49) dq| for
// i = 50..98, dq = (1 - 0.3)^2/50, even in (1 - x)^2; Q^2 nodes even in
// s = ln ln(Q^2/0.04) from 0.8 to 2e8 GeV^2.
//
// alpha_s at each Q^2 node (the same at every x node) comes from the
// member's alpha_s(M_Z) by the core's a0toa1 at the header's alpha_s order,
// flavour number by flavour number across the quark masses; each member's
// alpha_s(M_Z) is written in the header's parameters. Every value is written
// as the shortest decimal that reads back as the same double.
//
// The format fixes the members: every set holds members 0..25 (0..17 for
// A02M); --members up to that is accepted and changes nothing, above it is
// refused. No further options.
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kelvor/kelvor.h"
#include "tools/set_writer.hpp"

namespace kelvor::tools {

namespace {

constexpr int x_nodes = 98;
constexpr int q2_nodes = 20;

std::array<double, x_nodes> x_nodes_of_format() {
    std::array<double, x_nodes> x{};
    const double x1 = 0.3;
    const double dl = (std::log(x1) - std::log(1e-7)) / 48.0;
    const double far = (1.0 - x1) * (1.0 - x1);
    const double dq = far / 50.0;
    for (int i = 1; i <= 49; ++i) x[i - 1] = std::exp((i - 1) * dl - std::log(1e7));
    for (int i = 50; i <= x_nodes; ++i) x[i - 1] = 1.0 - std::sqrt(std::fabs(far - (i - 49) * dq));
    return x;
}

std::array<double, q2_nodes> q2_nodes_of_format() {
    auto s = [](double q2) { return std::log(std::log(q2 / 0.04)); };
    const double first = s(0.8), step = (s(2e8) - first) / (q2_nodes - 1);
    std::array<double, q2_nodes> q2{};
    for (int j = 0; j < q2_nodes; ++j) q2[j] = 0.04 * std::exp(std::exp(first + j * step));
    return q2;
}

// alpha_s at q2 from alpha_s(M_Z), at a fixed flavour number between the
// quark masses (a quark counts from its mass upwards), continuous across them.
double alphas_at(const ReferenceModel& model, double alphas_mz, int loops, double q2) {
    std::array<double, 3> m2 = {model.charm_mass * model.charm_mass,
                                model.bottom_mass * model.bottom_mass,
                                model.top_mass * model.top_mass};
    std::sort(m2.begin(), m2.end());
    auto flavours = [&](double mu2) {
        int nf = 3;
        for (double t : m2) nf += mu2 >= t ? 1 : 0;
        return nf;
    };
    auto run = [&](double to, double from, double a, int nf) {
        std::int32_t order = loops, n = nf, flag = 0;
        const double r = a0toa1(&to, &from, &a, &order, &n, &flag);
        if (flag != 0)
            throw std::invalid_argument(
                "alpha_s cannot be run from M_Z to Q^2 = " + format_number(q2) + " (a0toa1 flag " +
                std::to_string(flag) + ")");
        return r;
    };
    double mu2 = model.mz * model.mz, a = alphas_mz;
    int nf = flavours(mu2);
    const int target = flavours(q2);
    while (nf != target) {
        const double edge = target > nf ? m2[nf - 3] : m2[nf - 4];
        a = run(edge, mu2, a, nf);
        mu2 = edge;
        nf += target > nf ? 1 : -1;
    }
    return run(q2, mu2, a, nf);
}

// The ten columns at one node: alpha_s, then the nine densities.
std::array<double, 10> columns(const ReferenceModel& model, double alphas, double x, double q2,
                               int m) {
    const double ubar = model.xf(-2, x, q2, m), dbar = model.xf(-1, x, q2, m);
    return {alphas,
            model.xf(2, x, q2, m) - ubar,
            model.xf(1, x, q2, m) - dbar,
            model.xf(0, x, q2, m),
            ubar,
            model.xf(3, x, q2, m),
            dbar,
            model.xf(4, x, q2, m),
            model.xf(5, x, q2, m),
            model.xf(6, x, q2, m)};
}

}  // namespace

// The section of the ABKM09 and A02M formats, members 0..npar, with the
// header; q2min is where the backend's Q^2 warning begins. label: the
// family's name in messages.
void write_spline_table_set(const ReferenceModel& model, const SetOptions& options, SetFile& file,
                            std::string_view key, std::string_view label, int npar,
                            std::string_view kind, double q2min) {
    if (options.members < 0 || options.members > npar)
        throw std::invalid_argument("an " + std::string(label) + " set holds members 0.." +
                                    std::to_string(npar) + ", not 0.." +
                                    std::to_string(options.members));
    if (options.order_alphas < 0 || options.order_alphas > 2)
        throw std::invalid_argument("order-alphas must be 0, 1 or 2");
    const int loops = options.order_alphas + 1;

    const auto x = x_nodes_of_format();
    const auto q2 = q2_nodes_of_format();
    std::vector<double> alphas_mz(static_cast<std::size_t>(npar) + 1);
    for (int m = 0; m <= npar; ++m) alphas_mz[m] = model.alphas(model.mz, m);

    SetHeader header = model_header(model, options, key, kind);
    header.set("errors", "symmhessian 68");  // every member written: one per eigenvector
    header.set("q2fit", format_number(q2min));
    header.set("x-range", "1e-07 1");
    header.set("q2-range", format_number(q2min) + " 2e+08");
    for (int m = 0; m <= npar; ++m)
        header.add("parameters", std::to_string(m) + " " + format_number(alphas_mz[m]));
    file.header(header);

    file.line(" 9");
    std::string line;
    for (int m = 0; m <= npar; ++m) {
        std::array<double, q2_nodes> alphas{};
        for (int j = 0; j < q2_nodes; ++j) alphas[j] = alphas_at(model, alphas_mz[m], loops, q2[j]);
        for (int i = 0; i < x_nodes; ++i) {
            for (int j = 0; j < q2_nodes; ++j) {
                line.clear();
                for (double v : columns(model, alphas[j], x[i], q2[j], m)) {
                    if (!std::isfinite(v))
                        throw std::invalid_argument(
                            "the model is not finite at x = " + format_number(x[i]) +
                            ", Q^2 = " + format_number(q2[j]));
                    line += ' ';
                    line += format_number(v);
                }
                file.line(line);
            }
        }
    }
}

namespace {
void write_abkm09_set(const ReferenceModel& model, const SetOptions& options, SetFile& file) {
    write_spline_table_set(model, options, file, "abkm09", "ABKM09", 25, "ABKM09-type spline table",
                           1.0);
}
}  // namespace

extern const Family abkm09_family{
    "abkm09", write_abkm09_set,
    "ABKM09 table: alpha_s and nine densities, members 0..25, 98 x 20 built-in nodes"};

}  // namespace kelvor::tools
