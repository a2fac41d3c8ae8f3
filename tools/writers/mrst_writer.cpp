// The MRST section: "nmem ndef", then per member 0..nmem 48 x 37 lines, x node
// outer (1e-5 .. 0.9; the node x = 1 is not written), Q^2 node inner
// (1.25 .. 1e7 GeV^2). Each line holds eight 10-character fixed-point fields
// with 5 digits after the point: u valence, d valence, gluon, ubar, charm,
// bottom, strange, dbar. The MRST QED section (mrstqed_writer.cpp) adds the
// photon as a ninth field.
//
// Options: mcharm, mbottom (GeV, the model's heavy-quark masses; default
// 1.43 and 4.3: charm starts above 2.045 GeV^2 and bottom above 18.5 GeV^2 in
// these sets, and a lighter charm gives non-zero charm at the first charm
// node), ndef (default 0). nmem is --members, 0..30.
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "frame/message.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::tools {

namespace {

constexpr int x_nodes_written = 48;  // of 49: x = 1 is not in the file

// The format's x nodes 1..48.
const std::array<double, x_nodes_written> x_nodes{
    1e-5,  2e-5,  4e-5,  6e-5,  8e-5,  1e-4,  2e-4,  4e-4,  6e-4,  8e-4,  1e-3,  2e-3,
    4e-3,  6e-3,  8e-3,  0.01,  0.014, 0.02,  0.03,  0.04,  0.06,  0.08,  0.1,   0.125,
    0.15,  0.175, 0.2,   0.225, 0.25,  0.275, 0.3,   0.325, 0.35,  0.375, 0.4,   0.425,
    0.45,  0.475, 0.5,   0.525, 0.55,  0.575, 0.6,   0.65,  0.7,   0.75,  0.8,   0.9};

// The format's Q^2 nodes (GeV^2).
const std::array<double, 37> q2_nodes{
    1.25,  1.5,   2.0,   2.5,   3.2,   4.0,   5.0,   6.4,   8.0,   10.0,  12.0,  18.0,  26.0,
    40.0,  64.0,  100.0, 160.0, 240.0, 400.0, 640.0, 1000.0, 1800.0, 3200.0, 5600.0, 1e4,
    1.8e4, 3.2e4, 5.6e4, 1e5,   1.8e5, 3.2e5, 5.6e5, 1e6,   1.8e6, 3.2e6, 5.6e6, 1e7};

std::string field(double v) {
    const std::string f = frame::field_f(v, 10, 5);
    if (f.find('*') != std::string::npos)
        throw std::invalid_argument("the value " + format_number(v) + " does not fit a 10-character field");
    return f;
}

}  // namespace

// The MRST lattice sets, with the photon column or without.
void write_mrst_lattice_set(const ReferenceModel& reference, const SetOptions& options, SetFile& file,
                            bool photon) {
    ReferenceModel model = reference;
    model.charm_mass = options.option("mcharm", 1.43);
    model.bottom_mass = options.option("mbottom", 4.3);
    const int ndef = options.option("ndef", 0);
    const char* key = photon ? "mrstqed" : "mrst";
    if (options.members < 0 || options.members > 30)
        throw std::invalid_argument(std::string("a set of backend ") + key + " holds members 0..30, not 0.." +
                                    std::to_string(options.members));

    SetHeader header = model_header(model, options, key, photon ? "MRST QED-type grid" : "MRST-type grid");
    header.set("q2fit", "1.25");
    header.set("x-range", "1e-05 1");
    header.set("q2-range", "1.25 1e+07");
    file.header(header);

    file.line(" " + std::to_string(options.members) + " " + std::to_string(ndef));
    std::string line;
    for (int m = 0; m <= options.members; ++m)
        for (double x : x_nodes)
            for (double q2 : q2_nodes) {
                auto xf = [&](int flavour) { return model.xf(flavour, x, q2, m); };
                const double values[9] = {xf(2) - xf(-2), xf(1) - xf(-1), xf(0), xf(-2), xf(4),
                                          xf(5),          xf(3),          xf(-1), model.photon(x, q2, m)};
                line.clear();
                for (int k = 0; k < (photon ? 9 : 8); ++k) line += field(values[k]);
                file.line(line);
            }
}

void write_mrst_set(const ReferenceModel& model, const SetOptions& options, SetFile& file) {
    write_mrst_lattice_set(model, options, file, false);
}

extern const Family mrst_family{"mrst", write_mrst_set,
                                "MRST grid: up to 31 members on 49 x 37 nodes, eight densities"};

}  // namespace kelvor::tools
