// The H1 section: "nmem ndef", 100 x nodes as ln x, 86 Q^2 nodes in GeV^2,
// then per member and density 8600 values with Q^2 outer and x inner, all in
// five 13-character scientific fields per line with 5 digits after the point.
//
// Options: xmin (first x node, default 1e-4), xmax (last x node, default 1:
// the last node is ln 1 = 0), q2min and q2max (first and last Q^2 node, GeV^2,
// defaults 1 and 1e5), ndef (default 0). Both lattices are even in the logarithm.
//
// An H1 set's alpha_s is not the set's: it is the fit's built-in table for the
// order. The header states that table's value at the Z mass, so that the set's
// header and its alpha_s agree.
//
// The backend takes every field into single precision. A value that does not
// fit there, or a lattice whose nodes as read do not rise strictly (a cell of
// no width), is refused rather than written into a set that cannot be used.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/message.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::tools {

namespace {

constexpr int x_nodes = 100;
constexpr int q2_nodes = 86;
constexpr std::size_t densities = 8;  // dv, dbar, uv, ubar, s, c, b, g

// The fit's alpha_s tables at their nodes 8000 and 8500 GeV^2, which bracket
// M_Z^2: leading and next-to-leading order (single-precision entries).
constexpr double table_q2[2] = {8000.0, 8500.0};
constexpr float table_alphas[2][2] = {{0.1304988f, 0.1298719f}, {0.118848f, 0.1183032f}};

// alpha_s at M_Z as the fit's table for the order gives it (linear in ln Q^2);
// NaN for an order without a table.
double table_alphas_mz(int order, double mz) {
    if (order != 0 && order != 1) return std::numeric_limits<double>::quiet_NaN();
    const double a = table_alphas[order][0], b = table_alphas[order][1];
    const double l0 = std::log(table_q2[0]), l1 = std::log(table_q2[1]);
    return a + (b - a) * (std::log(mz * mz) - l0) / (l1 - l0);
}
constexpr int fields_per_line = 5;
// Below this a value is written as zero: it keeps every exponent to two
// digits and every value a normal single-precision number.
constexpr double smallest_written = 1e-30;
// The largest six-digit decimal within single precision; a larger value is
// refused, since the backend could not read it.
constexpr double largest_written = 3.40282e38;

std::string field(double v) {
    if (!(std::fabs(v) <= largest_written))
        throw std::invalid_argument("the value " + format_number(v) +
                                    " does not fit a single-precision field");
    return frame::field_es(std::fabs(v) < smallest_written ? 0.0 : v, 13, 5);
}

// Writes values five to a line.
void write_values(SetFile& file, const std::vector<double>& values) {
    std::string line;
    int in_line = 0;
    for (double v : values) {
        line += field(v);
        if (++in_line == fields_per_line) {
            file.line(line);
            line.clear();
            in_line = 0;
        }
    }
    if (in_line > 0) file.line(line);
}

// What the reader will take from the field for v: the densities are
// evaluated at the nodes as written, not at the unrounded ones.
double as_written(double v) { return std::strtod(field(v).c_str(), nullptr); }

// What the backend holds for the field of v: the decimal in single precision.
float as_read(double v) { return std::strtof(field(v).c_str(), nullptr); }

// Nodes as the backend holds them (Q^2 nodes by their single-precision
// logarithms) must be finite and rise strictly.
void require_rising(const std::vector<double>& written, bool logarithm, const char* what) {
    float previous = -std::numeric_limits<float>::infinity();
    for (double v : written) {
        const float node = logarithm ? std::log(as_read(v)) : as_read(v);
        if (!std::isfinite(node) || !(node > previous))
            throw std::invalid_argument(std::string("the ") + what +
                                        " nodes, written in six digits and read in single "
                                        "precision, are not all finite and strictly rising");
        previous = node;
    }
}

// count nodes even in the logarithm from lo to hi, as their logarithms
std::vector<double> log_lattice(double lo, double hi, int count) {
    std::vector<double> out(static_cast<std::size_t>(count));
    const double a = std::log(lo), b = std::log(hi);
    for (std::size_t n = 0; n < out.size(); ++n)
        out[n] = a + (b - a) * static_cast<double>(n) / (count - 1);
    out.back() = b;
    return out;
}

// The eight stored densities at one point, in the file's flavour order.
std::array<double, densities> h1_densities(const ReferenceModel& model, double x, double q2,
                                           int member) {
    const double dbar = model.xf(-1, x, q2, member);
    const double ubar = model.xf(-2, x, q2, member);
    return {model.xf(1, x, q2, member) - dbar, dbar, model.xf(2, x, q2, member) - ubar, ubar,
            model.xf(3, x, q2, member),        model.xf(4, x, q2, member),
            model.xf(5, x, q2, member),        model.xf(0, x, q2, member)};
}

}  // namespace

void write_h1_set(const ReferenceModel& model, const SetOptions& options, SetFile& file) {
    const double xmin = options.option("xmin", 1e-4);
    const double xmax = options.option("xmax", 1.0);
    const double q2min = options.option("q2min", 1.0);
    const double q2max = options.option("q2max", 1e5);
    const int ndef = options.option("ndef", 0);
    if (options.members < 0 || options.members > 20)
        throw std::invalid_argument("an H1 set holds members 0..20, not 0.." +
                                    std::to_string(options.members));
    if (!(0.0 < xmin && xmin < xmax && xmax <= 1.0))
        throw std::invalid_argument("the x nodes need 0 < xmin < xmax <= 1");
    if (!(0.0 < q2min && q2min < q2max && std::isfinite(q2max)))
        throw std::invalid_argument("the Q^2 nodes need 0 < q2min < q2max");

    std::vector<double> lnx = log_lattice(xmin, xmax, x_nodes);
    std::vector<double> q2 = log_lattice(q2min, q2max, q2_nodes);
    for (double& v : lnx) v = as_written(v);
    for (double& v : q2) v = as_written(std::exp(v));
    require_rising(lnx, false, "x");
    require_rising(q2, true, "Q^2");

    SetHeader header = model_header(model, options, "h1", "H1-type grid");
    const double alphas_mz = table_alphas_mz(options.order_alphas, model.mz);
    if (!std::isnan(alphas_mz))
        header.set("alphas-ref", format_number(alphas_mz) + " " + format_number(model.mz));
    header.set("q2fit", format_number(q2.front()));
    header.set("x-range",
               format_number(std::exp(lnx.front())) + " " + format_number(std::exp(lnx.back())));
    header.set("q2-range", format_number(q2.front()) + " " + format_number(q2.back()));
    // one member per error source
    if (options.members > 0) header.set("errors", "symmhessian 68");
    file.header(header);

    file.line(" " + std::to_string(options.members) + " " + std::to_string(ndef));
    write_values(file, lnx);
    write_values(file, q2);

    // one member at a time: its eight tables, each written as one statement
    std::array<std::vector<double>, densities> table;
    for (auto& t : table) t.resize(lnx.size() * q2.size());
    for (int m = 0; m <= options.members; ++m) {
        std::size_t at = 0;
        for (double node_q2 : q2) {
            for (double node_lnx : lnx) {
                const auto v = h1_densities(model, std::exp(node_lnx), node_q2, m);
                for (std::size_t k = 0; k < densities; ++k) table[k][at] = v[k];
                ++at;
            }
        }
        for (const auto& t : table) write_values(file, t);
    }
}

extern const Family h1_family{"h1", write_h1_set,
                                "H1 grid: 100 x 86 nodes, eight densities, single precision"};

}  // namespace kelvor::tools
