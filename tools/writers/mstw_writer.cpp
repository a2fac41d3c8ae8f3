// The MSTW section: "nmem ndef", then per member eleven header lines (two
// free lines, labelled values, two free lines) and 63 x 48 grid lines, x node
// outer and Q^2 node inner, at the member's Q^2 nodes with their threshold
// pairs. Each grid line holds 9 to 12 combinations in 12-character scientific
// fields: g d u s c b dv uv sv, then cv bv when the alpha_s order is 2, then the
// photon when nExtraFlavours is 1.
//
// Options: mcharm, mbottom (GeV, default the model's), alphas-q0 (alpha_s at
// 1 GeV, default the model's), max-flavours (3, 4 or 5, default 5),
// extra-flavours (nExtraFlavours, default 1), asymmetry (the fraction of s, c
// and b written as the quark - antiquark difference, default 0), ndef (default
// 0), alphas-order (the members' alpha_s order, default the set's
// order-alphas; orders outside 0..2 make sets that show the evolution's
// checks). alpha_s(Q0) is run from the model's alpha_s(M_Z) at the order
// written, so a set gives back the alpha_s its header states. Masses the
// backend refuses are written all the same, at the base Q^2 nodes, so that a
// set can show the refusal.
//
// The lattice comes from the format's description, not from the backend:
// the x nodes, and the base Q^2 nodes with each threshold pair (m^2,
// m^2 + 1e-6) inserted in order in the place of the two empty base nodes.
#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include <algorithm>
#include <limits>
#include <vector>

#include "core/alphas.hpp"
#include "frame/message.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::tools {

namespace {

constexpr int nx = 64, nq = 48, np = 12;
constexpr int x_cells = nx - 1;

// The x nodes: decades of 1, 2, 4, 6, 8 from 1e-6, then 0.01 0.014 0.02 0.03
// 0.04 0.06 0.08, then 0.1 to 1 in steps of 0.025.
const std::array<double, nx> x_nodes = [] {
    std::array<double, nx> t{};
    int n = 0;
    for (double decade : {1e-6, 1e-5, 1e-4, 1e-3})
        for (int k : {1, 2, 4, 6, 8}) t[n++] = k * decade;
    for (double v : {0.01, 0.014, 0.02, 0.03, 0.04, 0.06, 0.08}) t[n++] = v;
    for (int k = 0; k < 37; ++k) t[n++] = (4 + k) / 40.0;
    return t;
}();

// The base Q^2 nodes without the four places the threshold pairs fill.
constexpr std::array<double, nq - 4> base_q2_nodes{
    1.0,  1.25, 1.5,   2.5,   3.2,   4.0,   5.0,   6.4,   8.0,   10.0,  12.0,
    26.0, 40,   64,    100,   160,   240,   400,   640,   1000,  1800,  3200,
    5600, 1e4,  1.8e4, 3.2e4, 5.6e4, 1e5,   1.8e5, 3.2e5, 5.6e5, 1e6,   1.8e6,
    3.2e6, 5.6e6, 1e7, 1.8e7, 3.2e7, 5.6e7, 1e8,   1.8e8, 3.2e8, 5.6e8, 1e9};
constexpr double threshold_gap = 1e-6;  // GeV^2 between the nodes of a pair

constexpr int field_width = 12;
constexpr int field_decimals = 5;
// Below this a value is written as zero, keeping every exponent to two digits.
constexpr double smallest_written = 1e-30;

std::string field(double v) {
    std::string f = frame::field_es(std::fabs(v) < smallest_written ? 0.0 : v, field_width,
                                    field_decimals);
    if (f.size() != field_width || f.find('*') != std::string::npos)
        throw std::invalid_argument("the value " + std::to_string(v) + " does not fit a field");
    return f;
}

// The shortest text that reads back as the same double.
// The twelve stored combinations at one node.
std::array<double, np> combinations(const ReferenceModel& model, double asymmetry, double x,
                                       double q2, int member) {
    std::array<double, np> c{};
    for (int q = 1; q <= 5; ++q) c[q] = model.xf(q, x, q2, member);
    c[0] = model.xf(0, x, q2, member);
    c[6] = model.xf(1, x, q2, member) - model.xf(-1, x, q2, member);
    c[7] = model.xf(2, x, q2, member) - model.xf(-2, x, q2, member);
    c[8] = asymmetry * c[3];
    c[9] = asymmetry * c[4];
    c[10] = asymmetry * c[5];
    c[11] = model.photon(x, q2, member);
    return c;
}

// The member's Q^2 nodes: the base nodes with the pairs inserted in order,
// the charm pair between 1 and 4 GeV^2 and the bottom pair between 12 and 40
// GeV^2. For masses outside those windows, the base nodes with the empty
// places closed up by their neighbours.
std::array<double, nq> member_nodes(double mcharm, double mbottom) {
    const double mc2 = mcharm * mcharm, mb2 = mbottom * mbottom;
    std::array<double, nq> q{};
    const bool in_windows = mc2 > 1.0 && mc2 + threshold_gap < 4.0 && mb2 > 12.0 &&
                            mb2 + threshold_gap < 40.0;
    if (in_windows) {
        std::vector<double> nodes(base_q2_nodes.begin(), base_q2_nodes.end());
        for (double v : {mc2, mc2 + threshold_gap, mb2, mb2 + threshold_gap})
            nodes.insert(std::upper_bound(nodes.begin(), nodes.end(), v), v);
        std::copy(nodes.begin(), nodes.end(), q.begin());
        return q;
    }
    // places 4, 5 take node 3's value, places 14, 15 node 13's (from 1)
    int n = 0;
    for (int k = 0; k < nq - 4; ++k) {
        q[n++] = base_q2_nodes[k];
        if (k == 2 || k == 10) q[n] = q[n + 1] = base_q2_nodes[k], n += 2;
    }
    return q;
}

// alpha_s at Q0 = 1 GeV run from the model's alpha_s(M_Z) at the written order
// (0 LO .. 2 NNLO), with the charm and bottom thresholds of the set and at
// most max_flavours active. Outside 0..2 the one-loop value.
double alphas_at_q0(const ReferenceModel& model, int order, int max_flavours, int member) {
    const double alphas_mz = model.alphas(model.mz, member);
    if (order < 0 || order > 2) return model.alphas(1.0, member);
    core::Running r;
    r.alphas_ref = alphas_mz;
    r.q_ref = model.mz;
    r.loops = order + 1;
    r.masses = {model.charm_mass, model.bottom_mass, std::numeric_limits<double>::infinity()};
    r.max_flavours = max_flavours;
    const core::RunResult v = core::run_alphas(r, 1.0);
    if (v.status != core::RunStatus::ok)
        throw std::invalid_argument("alpha_s cannot be run from M_Z down to Q0 = 1 GeV");
    return v.alphas;
}

}  // namespace

void write_mstw_set(const ReferenceModel& reference, const SetOptions& options, SetFile& file) {
    ReferenceModel model = reference;
    model.charm_mass = options.option("mcharm", reference.charm_mass);
    model.bottom_mass = options.option("mbottom", reference.bottom_mass);
    const int max_flavours = options.option("max-flavours", 5);
    const int extra_flavours = options.option("extra-flavours", 1);
    const double asymmetry = options.option("asymmetry", 0.0);
    const int ndef = options.option("ndef", 0);
    const int order = options.option("alphas-order", options.order_alphas);
    if (options.members < 0) throw std::invalid_argument("nmem must not be negative");

    SetHeader header = model_header(model, options, "mstw", "MSTW-type grid");
    header.set("q2fit", "1");
    header.set("x-range", "1e-06 1");
    header.set("q2-range", "1 1e+09");
    file.header(header);

    // which combinations a grid line holds
    std::string columns = "g d u s c b dv uv sv";
    std::vector<int> stored = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    if (order == 2) stored.insert(stored.end(), {9, 10}), columns += " cv bv";
    if (extra_flavours == 1) stored.push_back(11), columns += " photon";

    const std::array<double, nq> qq = member_nodes(model.charm_mass, model.bottom_mass);
    file.line(" " + std::to_string(options.members) + " " + std::to_string(ndef));
    for (int member = 0; member <= options.members; ++member) {
        const double alphas_q0 = options.option(
            "alphas-q0", alphas_at_q0(model, order, max_flavours, member));
        const double alphas_mz = model.alphas(model.mz, member);
        // label lines hold exactly the words the reader takes as labels
        file.line("MSTW-type grid " + (options.name.empty() ? std::string("mstw") : options.name) +
                  ", member " + std::to_string(member));
        file.line("Member parameters:");
        file.line("Scales: Q0 Q2fit = 1 1");
        file.line("mCharm (GeV) = " + format_number(model.charm_mass));
        file.line("mBottom (GeV) = " + format_number(model.bottom_mass));
        file.line("alphaS(Q0) Q0=1GeV = " + format_number(alphas_q0));
        file.line("alphaS(MZ) MZ=" + format_number(model.mz) + "GeV = " + format_number(alphas_mz));
        file.line("alphaS: order nflavours = " + std::to_string(order) + " " +
                  std::to_string(max_flavours));
        file.line("nExtraFlavours: photon = " + std::to_string(extra_flavours));
        file.line("Grid: x nodes 1..63 outer, Q^2 nodes 1..48 inner, x f(x,Q^2) of");
        file.line(columns);
        std::string line;
        for (int n = 0; n < x_cells; ++n)
            for (int q = 0; q < nq; ++q) {
                const auto c = combinations(model, asymmetry, x_nodes[n], qq[q], member);
                line.clear();
                for (int k : stored) line += field(c[k]);
                file.line(line);
            }
    }
}

extern const Family mstw_family{"mstw", write_mstw_set,
                                "MSTW grid with heavy-quark threshold nodes"};

}  // namespace kelvor::tools
