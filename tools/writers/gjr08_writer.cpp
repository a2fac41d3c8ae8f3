// The GJR08 section: "nmem ndef", then per member, for each of the 118 x
// nodes and, inside, each of the 99 Q^2 nodes, one line of nine values
// x*b x*c x*s x*dbar x*ubar x*g x*u_v x*d_v alpha_s when the set's name begins
// with "GJR08VF" or "GJR08LO", else seven (without x*b and x*c). No text lines.
//
// The lattice is the format's: x nodes m * 10^d for d = -9..-2 and the
// mantissas m = 1, 1.25, 1.6, 2, 2.5, 3.16, 4, 5, 6.3, 8, then 0.1..0.9 in
// steps of 0.025, then 0.92, 0.94, 0.96, 0.98, 1; Q^2 nodes 0.3, 0.31, 0.35,
// 0.375, 0.4, 0.45, 0.5, 0.51, 0.525, 0.55 ... 0.9, then m * 10^d for
// d = 0..7, then 1e8 GeV^2.
//
// alpha_s is the core's variable-flavour running at the order written
// (order-alphas + 1 loops) from the member's alpha_s at the Z mass, with
// thresholds at the model's masses. Below 0.5 GeV^2 the read takes the
// values of every set but the leading-order one as undefined; where the
// running has no value there (below its Landau pole) the writer writes 0.
//
// Options: ndef (default 0).
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/alphas.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::tools {

namespace {

constexpr const char* mantissas[] = {"1", "1.25", "1.6", "2", "2.5", "3.16", "4", "5", "6.3", "8"};

double decimal(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

std::vector<double> x_lattice() {
    std::vector<double> x;
    for (int d = -9; d <= -2; ++d)
        for (const char* m : mantissas) x.push_back(decimal(std::string(m) + "e" + std::to_string(d)));
    for (int k = 0; k <= 32; ++k) x.push_back(decimal("0." + std::to_string(100 + 25 * k)));
    for (const char* v : {"0.92", "0.94", "0.96", "0.98", "1"}) x.push_back(decimal(v));
    return x;
}

std::vector<double> q2_lattice() {
    std::vector<double> q2;
    for (const char* v : {"0.3", "0.31", "0.35", "0.375", "0.4", "0.45", "0.5", "0.51", "0.525",
                          "0.55", "0.575", "0.6", "0.65", "0.7", "0.75", "0.8", "0.85", "0.9"})
        q2.push_back(decimal(v));
    for (int d = 0; d <= 7; ++d)
        for (const char* m : mantissas) q2.push_back(decimal(std::string(m) + "e" + std::to_string(d)));
    q2.push_back(decimal("1e8"));
    return q2;
}

bool begins(const std::string& name, const char* prefix) { return name.rfind(prefix, 0) == 0; }

void write_gjr08(const ReferenceModel& model, const SetOptions& options, SetFile& file) {
    const int ndef = options.option("ndef", 0);
    if (options.members < 0) throw std::invalid_argument("nmem must not be negative");
    const std::string name = options.name.empty() ? std::string("gjr08") : options.name;
    // the backend compares the first 7 of the 16 characters it keeps
    const bool heavy = begins(name, "GJR08VF") || begins(name, "GJR08LO");
    const bool leading_order = begins(name, "GJR08LO");
    const std::vector<double> x = x_lattice(), q2 = q2_lattice();
    if (x.size() != 118 || q2.size() != 99) throw std::logic_error("the GJR08 lattice is 118 x 99");

    SetHeader header = model_header(model, options, "gjr08", "GJR08-type table");
    header.set("q2fit", leading_order ? "0.3" : "0.5");
    header.set("x-range", "1e-09 1");
    header.set("q2-range", "0.3 1e+08");
    file.header(header);
    file.line(" " + std::to_string(options.members) + " " + std::to_string(ndef));

    const int loops = options.order_alphas + 1;
    std::string line;
    for (int m = 0; m <= options.members; ++m) {
        const core::Running running{model.alphas(model.mz, m), model.mz, loops,
                                    {model.charm_mass, model.bottom_mass, model.top_mass}, 6};
        std::vector<double> alphas(q2.size());
        for (std::size_t k = 0; k < q2.size(); ++k) {
            const core::RunResult r = core::run_alphas(running, std::sqrt(q2[k]));
            const bool marked = !leading_order && q2[k] < 0.5;
            if (r.status != core::RunStatus::ok && !marked)
                throw std::invalid_argument("alpha_s has no value at Q^2 = " + format_number(q2[k]));
            alphas[k] = r.status == core::RunStatus::ok ? r.alphas : 0.0;
        }
        for (double xj : x)
            for (std::size_t k = 0; k < q2.size(); ++k) {
                const double Q2 = q2[k];
                const double ubar = model.xf(-2, xj, Q2, m), dbar = model.xf(-1, xj, Q2, m);
                line.clear();
                if (heavy) {
                    line += ' ' + format_number(model.xf(5, xj, Q2, m));
                    line += ' ' + format_number(model.xf(4, xj, Q2, m));
                }
                for (double v : {model.xf(-3, xj, Q2, m), dbar, ubar, model.xf(0, xj, Q2, m),
                                 model.xf(2, xj, Q2, m) - ubar, model.xf(1, xj, Q2, m) - dbar,
                                 alphas[k]}) {
                    line += ' ';
                    line += format_number(v);
                }
                file.line(line);
            }
    }
}

}  // namespace

extern const Family gjr08_family{"gjr08", write_gjr08,
                                 "GJR08 table: x*f and alpha_s on the fixed 118 x 99 lattice"};

}  // namespace kelvor::tools
