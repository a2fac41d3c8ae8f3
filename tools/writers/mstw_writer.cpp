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
// 0). The alpha_s order is the set's order-alphas. Masses the backend refuses
// are written all the same, at the base Q^2 nodes, so that a set can show the
// refusal.
#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "frame/message.hpp"
#include "mstw/q2_nodes.hpp"
#include "mstw/storage.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::tools {

namespace {

namespace m = kelvor::mstw;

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
std::array<double, m::np> combinations(const ReferenceModel& model, double asymmetry, double x,
                                       double q2, int member) {
    std::array<double, m::np> c{};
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

// The member's Q^2 nodes; the base nodes (with the empty places closed up by
// their neighbours) for masses the backend refuses.
std::array<double, m::nq> member_nodes(double mcharm, double mbottom) {
    m::Q2Nodes nodes;
    if (m::place_threshold_nodes(mcharm, mbottom, nodes) == m::NodeFault::none) return nodes.qq;
    std::array<double, m::nq> q = m::qqorig;
    q[3] = q[4] = q[2];
    q[13] = q[14] = q[12];
    return q;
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
    const int order = options.order_alphas;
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

    const std::array<double, m::nq> qq = member_nodes(model.charm_mass, model.bottom_mass);
    file.line(" " + std::to_string(options.members) + " " + std::to_string(ndef));
    for (int member = 0; member <= options.members; ++member) {
        const double alphas_q0 = options.option("alphas-q0", model.alphas(1.0, member));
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
        for (int n = 0; n < m::x_cells; ++n)
            for (int q = 0; q < m::nq; ++q) {
                const auto c = combinations(model, asymmetry, m::xx[n], qq[q], member);
                line.clear();
                for (int k : stored) line += field(c[k]);
                file.line(line);
            }
    }
}

extern const Family mstw_family{"mstw", write_mstw_set,
                                "MSTW grid with heavy-quark threshold nodes"};

}  // namespace kelvor::tools
