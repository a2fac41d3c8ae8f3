// The HERA grid section, all free format: "nmem ndef"; the 161 Q^2 nodes, the
// 161 x nodes and 161 further values (written as zeros), each as 23 lines of
// seven; then for each member, each flavour (g, u, d, ubar, dbar, s, c, b) and
// each Q^2 node, the values at the 161 x nodes as 23 lines of seven. Every
// number is written in its shortest form that reads back exactly.
//
// Options: ndef (default 0). Members 0..20.
//
// The lattice is fixed by the format: x twenty nodes per decade from 1e-6 to
// 0.01, then forty per decade from 10^-2.01 to 10^-0.01; Q^2 = 1, then
// 10^(0.051881438493728636 i) for i = 1..160. In a set whose name begins with
// "HERAGRID10" the u and d tables hold the valence densities (the backend adds
// the sea); in any other set they hold u and d.
//
// The backend runs alpha_s from each member's alpha_s at M_Z = 91.187 GeV,
// which the header's "parameters" lines give: the model's alpha_s(91.1876 GeV)
// of the member, run to 91.187 GeV with five flavours at the order written.
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "kelvor/kelvor.h"
#include "tools/set_writer.hpp"

namespace kelvor::tools {

namespace {

constexpr int count = 161;
constexpr int per_line = 7;
constexpr double backend_mz2 = 8315.068969;  // GeV^2

std::vector<double> x_lattice() {
    std::vector<double> x(count);
    for (int i = 0; i < count; ++i)
        x[static_cast<std::size_t>(i)] =
            i <= 80 ? std::pow(10.0, 0.05 * static_cast<double>(i) - 6.0)
                    : std::pow(10.0, 0.025 * static_cast<double>(i - 80) - 2.01);
    return x;
}

std::vector<double> q2_lattice() {
    std::vector<double> q2(count);
    q2[0] = 1.0;
    for (int i = 1; i < count; ++i)
        q2[static_cast<std::size_t>(i)] = std::pow(10.0, 0.051881438493728636 * static_cast<double>(i));
    return q2;
}

// Writes 161 values, seven to a line.
void write_run(SetFile& file, const std::vector<double>& values) {
    std::string line;
    for (std::size_t n = 0; n < values.size(); ++n) {
        if (!std::isfinite(values[n]))
            throw std::invalid_argument("the model gives " + format_number(values[n]) +
                                        ", not a number");
        line += ' ';
        line += format_number(values[n]);
        if ((n + 1) % per_line == 0 || n + 1 == values.size()) {
            file.line(line);
            line.clear();
        }
    }
}

// alpha_s at the backend's Z mass from the model's value at its own.
double alphas_at_backend_mz(const ReferenceModel& model, int member, int order_alphas) {
    double q2 = backend_mz2, q2ref = model.mz * model.mz, asref = model.alphas(model.mz, member);
    std::int32_t loops = order_alphas + 1, nf = 5, flag = 0;
    const double a = a0toa1(&q2, &q2ref, &asref, &loops, &nf, &flag);
    if (flag != 0)
        throw std::invalid_argument("alpha_s of member " + std::to_string(member) +
                                    " does not run to the Z mass");
    return a;
}

}  // namespace

void write_heragrid_set(const ReferenceModel& model, const SetOptions& options, SetFile& file) {
    const int ndef = options.option("ndef", 0);
    if (options.members < 0 || options.members > 20)
        throw std::invalid_argument("a HERA grid set holds members 0..20, not 0.." +
                                    std::to_string(options.members));
    if (options.order_alphas < 0 || options.order_alphas > 2)
        throw std::invalid_argument("a HERA grid set runs alpha_s at order 0, 1 or 2, not " +
                                    std::to_string(options.order_alphas));
    const std::vector<double> x = x_lattice(), q2 = q2_lattice();

    SetHeader header = model_header(model, options, "heragrid", "HERA-type grid");
    const std::string name = options.name.empty() ? std::string("heragrid") : options.name;
    const bool valence = name.compare(0, 10, "HERAGRID10") == 0;
    header.set("q2fit", format_number(q2.front()));
    header.set("x-range", format_number(x.front()) + " " + format_number(x.back()));
    header.set("q2-range", format_number(q2.front()) + " " + format_number(q2.back()));
    for (int m = 0; m <= options.members; ++m)
        header.add("parameters", std::to_string(m) + " " +
                                     format_number(alphas_at_backend_mz(model, m, options.order_alphas)));
    file.header(header);

    file.line(" " + std::to_string(options.members) + " " + std::to_string(ndef));
    write_run(file, q2);
    write_run(file, x);
    write_run(file, std::vector<double>(count, 0.0));

    // flavour index 0..7 as model flavours; u and d less their sea in valence sets
    constexpr int flavour_of[8] = {0, 2, 1, -2, -1, 3, 4, 5};
    std::vector<double> run(count);
    for (int m = 0; m <= options.members; ++m) {
        for (int k = 0; k < 8; ++k) {
            for (double node_q2 : q2) {
                for (std::size_t i = 0; i < x.size(); ++i) {
                    double v = model.xf(flavour_of[k], x[i], node_q2, m);
                    if (valence && (k == 1 || k == 2))
                        v -= model.xf(-flavour_of[k], x[i], node_q2, m);
                    run[i] = v;
                }
                write_run(file, run);
            }
        }
    }
}

extern const Family heragrid_family{
    "heragrid", write_heragrid_set,
    "HERA grid: 161 x 161 nodes, eight densities, degree-four interpolation"};

}  // namespace kelvor::tools
