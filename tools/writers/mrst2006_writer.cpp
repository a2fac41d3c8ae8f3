// The MRST2006 section: "30 ndef" (the set holds members 0..30, whatever
// --members says), then 31 members of
// 63 x 48 lines, x node outer (1e-6 .. 0.975; the node x = 1 is not written),
// Q^2 node inner over the 48 nodes with the threshold pairs
// (1.43^2 - 1e-6, 1.43^2) and (4.3^2 - 1e-6, 4.3^2). Each line holds nine
// 13-character fields in the form 0.ddddd E+ee with 5 digits after the point:
// u valence, d valence, gluon, ubar, charm, bottom, strange, dbar, sbar.
//
// Options: mcharm, mbottom (GeV, the model's heavy-quark masses; default
// 1.43 and 4.3, where the format's thresholds lie: a lighter charm gives
// non-zero charm at the threshold node), asymmetry (sbar = (1 - asymmetry) s,
// default 0), ndef (default 0). --members (0..30) changes nothing written.
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "frame/message.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::tools {

namespace {

constexpr int x_nodes_written = 63;  // of 64: x = 1 is not in the file
constexpr int q2_nodes = 48;
constexpr int members_written = 31;
constexpr double smallest_written = 1e-30;  // below: zero, so exponents keep two digits

// The format's x nodes 1..63: 1e-6 .. 0.08, then 0.1 .. 0.975 in steps of 0.025.
std::array<double, x_nodes_written> x_nodes() {
    std::array<double, x_nodes_written> t{1e-6, 2e-6, 4e-6, 6e-6, 8e-6, 1e-5, 2e-5, 4e-5, 6e-5,
                                          8e-5, 1e-4, 2e-4, 4e-4, 6e-4, 8e-4, 1e-3, 2e-3, 4e-3,
                                          6e-3, 8e-3, 0.01, 0.014, 0.02, 0.03, 0.04, 0.06, 0.08};
    for (int k = 0; k < 36; ++k) t[static_cast<std::size_t>(27 + k)] = std::stod("0." + std::to_string(100 + 25 * k));
    return t;
}

// The format's Q^2 nodes (GeV^2), with the squares of 1.43 and 4.3 as products.
std::array<double, q2_nodes> q2_nodes_of_format() {
    const double mc2 = 1.43 * 1.43, mb2 = 4.3 * 4.3;
    return {1.0,    1.25,   1.5,    mc2 - 0.000001, mc2,    2.5,    3.2,   4.0,   5.0,   6.4,
            8.0,    10.0,   12.0,   mb2 - 0.000001, mb2,    26.0,   40.0,  64.0,  100.0, 160.0,
            240.0,  400.0,  640.0,  1000.0,         1800.0, 3200.0, 5600.0, 1e4,  1.8e4, 3.2e4,
            5.6e4,  1e5,    1.8e5,  3.2e5,          5.6e5,  1e6,    1.8e6, 3.2e6, 5.6e6, 1e7,
            1.8e7,  3.2e7,  5.6e7,  1e8,            1.8e8,  3.2e8,  5.6e8, 1e9};
}

std::string field(double v) {
    const std::string f = frame::field_e(std::fabs(v) < smallest_written ? 0.0 : v, 13, 5);
    if (f.find('*') != std::string::npos || f.find('E') == std::string::npos)
        throw std::invalid_argument("the value " + format_number(v) + " does not fit a 13-character field");
    return f;
}

}  // namespace

void write_mrst2006_set(const ReferenceModel& reference, const SetOptions& options, SetFile& file) {
    ReferenceModel model = reference;
    model.charm_mass = options.option("mcharm", 1.43);
    model.bottom_mass = options.option("mbottom", 4.3);
    const double asymmetry = options.option("asymmetry", 0.0);
    const int ndef = options.option("ndef", 0);
    if (options.members < 0 || options.members > 30)
        throw std::invalid_argument("an MRST2006 set holds members 0..30, not 0.." + std::to_string(options.members));

    SetHeader header = model_header(model, options, "mrst2006", "MRST2006-type grid");
    header.set("q2fit", "1");
    header.set("x-range", "1e-06 1");
    header.set("q2-range", "1 1e+09");
    file.header(header);

    const auto xs = x_nodes();
    const auto q2s = q2_nodes_of_format();
    file.line(" " + std::to_string(members_written - 1) + " " + std::to_string(ndef));
    std::string line;
    for (int m = 0; m < members_written; ++m)
        for (double x : xs)
            for (double q2 : q2s) {
                auto xf = [&](int flavour) { return model.xf(flavour, x, q2, m); };
                const double s = xf(3);
                const double values[9] = {xf(2) - xf(-2), xf(1) - xf(-1), xf(0), xf(-2), xf(4),
                                          xf(5),          s,              xf(-1), (1.0 - asymmetry) * s};
                line.clear();
                for (double v : values) line += field(v);
                file.line(line);
            }
}

extern const Family mrst2006_family{"mrst2006", write_mrst2006_set,
                                    "MRST2006 grid: 31 members on 64 x 48 nodes, nine densities"};

}  // namespace kelvor::tools
