// The NNPDF sections (1.x and 2.0), one free-format statement a line:
// "nmem ndef", NX, the NX x nodes one a line, NQ2, one real the backend
// discards (the fit scale Q^2 here), the NQ2 Q^2 nodes one a line, NREP, then
// for members 0..NREP, x node outer and Q^2 node inner, a line of the thirteen
// x*f of flavours -6..6. NNPDF 1.x has 60 x nodes, NNPDF 2.0 100; both have 50
// Q^2 nodes.
//
// The lattice: the first half of the x nodes even in ln x from xmin up to 0.1
// (not included), the second half even in x from 0.1 to 1; the Q^2 nodes even
// in ln Q^2 from q2min to q2max.
//
// Options: xmin (default 1e-5 for 1.x, 1e-9 for 2.0), q2min and q2max (GeV^2,
// defaults 2 and 1e8), ndef (default 0), nrep (the replica count written,
// default the member count; a negative count writes no grids), digits (digits
// after the point of the grid values, default 12).
// Member 0 is the model's central member, replica m the model's member m.
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/set_writer.hpp"

namespace kelvor::tools {

namespace {

constexpr int q2_nodes = 50;
constexpr double linear_from = 0.1;

struct Format {
    const char* key;
    int x_nodes;
    double xmin;
};
constexpr Format nnpdf10{"nnpdf10", 60, 1e-5};
constexpr Format nnpdf20{"nnpdf20", 100, 1e-9};

std::vector<double> x_lattice(int count, double xmin) {
    const int logarithmic = count / 2, linear = count - logarithmic;
    std::vector<double> x;
    const double a = std::log(xmin), b = std::log(linear_from);
    for (int k = 0; k < logarithmic; ++k) x.push_back(std::exp(a + (b - a) * k / logarithmic));
    for (int k = 0; k < linear; ++k)
        x.push_back(linear_from + (1.0 - linear_from) * k / (linear - 1));
    x.front() = xmin;
    x.back() = 1.0;
    return x;
}

std::vector<double> q2_lattice(double lo, double hi) {
    std::vector<double> q2;
    const double a = std::log(lo), b = std::log(hi);
    for (int k = 0; k < q2_nodes; ++k) q2.push_back(std::exp(a + (b - a) * k / (q2_nodes - 1)));
    q2.front() = lo;
    q2.back() = hi;
    return q2;
}

// The thirteen values of one grid line, each after a blank.
class GridLine {
public:
    explicit GridLine(int digits) : digits_(digits) {}
    std::string_view of(const double (&values)[13]) {
        char* p = buffer_;
        for (double v : values) {
            *p++ = ' ';
            p = std::to_chars(p, buffer_ + sizeof buffer_, v, std::chars_format::scientific, digits_)
                    .ptr;
        }
        return {buffer_, static_cast<std::size_t>(p - buffer_)};
    }

private:
    int digits_;
    char buffer_[13 * 40];
};

void write_nnpdf(const Format& format, const ReferenceModel& model, const SetOptions& options,
                 SetFile& file) {
    const double xmin = options.option("xmin", format.xmin);
    const double q2min = options.option("q2min", 2.0);
    const double q2max = options.option("q2max", 1e8);
    const int ndef = options.option("ndef", 0);
    const int nrep = options.option("nrep", options.members);
    const int digits = options.option("digits", 12);
    if (options.members < 0)
        throw std::invalid_argument("the member count must be at least 0, not " +
                                    std::to_string(options.members));
    if (!(0.0 < xmin && xmin < linear_from))
        throw std::invalid_argument("the x nodes need 0 < xmin < 0.1");
    if (!(0.0 < q2min && q2min < q2max && std::isfinite(q2max)))
        throw std::invalid_argument("the Q^2 nodes need 0 < q2min < q2max");
    if (digits < 1 || digits > 17)
        throw std::invalid_argument("digits must lie in 1..17, not " + std::to_string(digits));

    const std::vector<double> x = x_lattice(format.x_nodes, xmin);
    const std::vector<double> q2 = q2_lattice(q2min, q2max);

    SetHeader header = model_header(model, options, format.key, "NNPDF-type replica grid");
    header.set("q2fit", format_number(q2min));
    header.set("x-range", format_number(x.front()) + " " + format_number(x.back()));
    header.set("q2-range", format_number(q2.front()) + " " + format_number(q2.back()));
    if (options.members > 0) header.set("errors", "replicas 68");
    file.header(header);

    file.line(" " + std::to_string(options.members) + " " + std::to_string(ndef));
    file.line(" " + std::to_string(format.x_nodes));
    for (double v : x) file.line(" " + format_number(v));
    file.line(" " + std::to_string(q2_nodes));
    file.line(" " + format_number(q2min));
    for (double v : q2) file.line(" " + format_number(v));
    file.line(" " + std::to_string(nrep));

    GridLine line(digits);
    double values[13];
    for (int m = 0; m <= nrep; ++m)
        for (double xi : x)
            for (double q2j : q2) {
                for (int p = 0; p < 13; ++p) values[p] = model.xf(p - 6, xi, q2j, m);
                file.line(line.of(values));
            }
}

void write_nnpdf10(const ReferenceModel& model, const SetOptions& options, SetFile& file) {
    write_nnpdf(nnpdf10, model, options, file);
}

void write_nnpdf20(const ReferenceModel& model, const SetOptions& options, SetFile& file) {
    write_nnpdf(nnpdf20, model, options, file);
}

}  // namespace

extern const Family nnpdf10_family{"nnpdf10", write_nnpdf10,
                                   "NNPDF 1.x replicas: 60 x 50 nodes, 13 flavours"};
extern const Family nnpdf20_family{"nnpdf20", write_nnpdf20,
                                   "NNPDF 2.0 replicas: 100 x 50 nodes, 13 flavours"};

}  // namespace kelvor::tools
