// The HKN section: "nmem ndef", then for each member, each of the 33 Q^2
// nodes and each of the first 116 x nodes (the node x = 1 is not written):
// one line of a blank and seven 14-character fields, scientific with one
// digit before the point and six after, holding g, d, u, dbar, ubar, s and c
// at that node. 3828 lines per member.
//
// Options: ndef (default 0). Members 0..19.
//
// The lattice is fixed by the format. alpha_s is built into the backend (one
// loop with Lambda_4 = 0.174 GeV, two loops with Lambda_4 = 0.3 GeV, chosen by
// the alpha_s order); the header's alphas-ref states that value at the Z
// mass, where four flavours are active.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "frame/message.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::tools {

namespace {

constexpr int x_count = 117;
constexpr int q2_count = 33;
// Below this a value is written as zero, which keeps every exponent to two digits.
constexpr double smallest_written = 1e-30;

// The decimal of v to seven significant digits, read back.
double rounded_to_seven(double v) {
    char text[40];
    const auto out = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 6);
    double r = 0.0;
    std::from_chars(text, out.ptr, r);
    return r;
}

// x nodes 1..116 of the format (the 117th is x = 1).
std::array<double, x_count> x_lattice() {
    std::array<double, x_count> x{};
    for (int n = 0; n < x_count; ++n) {
        double v;
        if (n < 48)
            v = std::pow(10.0, static_cast<double>(n) / 8.0 - 9.0);
        else if (n < 80)
            v = std::pow(10.0, static_cast<double>(n - 48) / 16.0 - 3.0);
        else
            v = 0.1 + 0.025 * static_cast<double>(n - 80);
        x[static_cast<std::size_t>(n)] = rounded_to_seven(v);
    }
    return x;
}

constexpr std::array<double, q2_count> q2_lattice = {
    1.0,       1.467799,  2.154435,   3.162278, 4.641589, 6.812921, 10.0,     14.67799,
    21.54435,  31.62278,  46.41589,   68.12921, 100.0,    177.8279, 316.2278, 562.3413,
    1000.0,    1778.279,  3162.278,   5623.413, 10000.0,  17782.79, 31622.78, 56234.13,
    100000.0,  177827.9,  316227.8,   562341.3, 1000000.0, 4641589.0, 1e7,    4.641589e7,
    1e8,
};

std::string field(double v) {
    if (!std::isfinite(v))
        throw std::invalid_argument("the model gives " + format_number(v) + ", not a number");
    return frame::field_es(std::fabs(v) < smallest_written ? 0.0 : v, 14, 6);
}

// alpha_s at the Z mass as the backend computes it (four flavours there).
double builtin_alphas_at_mz(const ReferenceModel& model, int order_alphas) {
    const double nf = 4.0;
    const double b0 = 11.0 - 2.0 / 3.0 * nf;
    const double four_pi = 4.0 * 3.14159265358979323846;
    const double lambda = order_alphas == 1 ? 0.3 : 0.174;
    const double L = std::log(model.mz * model.mz / (lambda * lambda));
    const double one_loop = four_pi / (b0 * L);
    if (order_alphas != 1) return one_loop;
    const double b1 = 102.0 - 38.0 / 3.0 * nf;
    return one_loop * (1.0 - b1 * std::log(L) / (b0 * b0 * L));
}

}  // namespace

void write_hkn_set(const ReferenceModel& model, const SetOptions& options, SetFile& file) {
    const int ndef = options.option("ndef", 0);
    if (options.members < 0 || options.members > 19)
        throw std::invalid_argument("an HKN set holds members 0..19, not 0.." +
                                    std::to_string(options.members));
    const std::array<double, x_count> x = x_lattice();

    SetHeader header = model_header(model, options, "hkn", "HKN-type nuclear grid");
    header.set("alphas-ref", format_number(builtin_alphas_at_mz(model, options.order_alphas)) +
                                 " " + format_number(model.mz));
    header.set("q2fit", format_number(q2_lattice.front()));
    header.set("x-range", format_number(x.front()) + " " + format_number(x.back()));
    header.set("q2-range", format_number(q2_lattice.front()) + " " + format_number(q2_lattice.back()));
    file.header(header);

    file.line(" " + std::to_string(options.members) + " " + std::to_string(ndef));
    constexpr int flavour_of[7] = {0, 1, 2, -1, -2, 3, 4};  // g d u dbar ubar s c
    std::string line;
    for (int m = 0; m <= options.members; ++m) {
        for (double q2 : q2_lattice) {
            for (int k = 0; k + 1 < x_count; ++k) {
                line.assign(1, ' ');
                for (int flavour : flavour_of)
                    line += field(model.xf(flavour, x[static_cast<std::size_t>(k)], q2, m));
                file.line(line);
            }
        }
    }
}

extern const Family hkn_family{"hkn", write_hkn_set,
                               "HKN nuclear grid: 117 x 33 nodes, seven densities, splines in x"};

}  // namespace kelvor::tools
