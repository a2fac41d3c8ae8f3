// The CTEQ sections (families cteq6, and cteq65, cteq66, cteq65s, cteq65c of
// the CTEQ6.5/6.6 format). Both hold, per member, the densities f (not x*f)
// on x nodes 0..nxtop and t nodes 0..nttop, in the order x node fastest, then
// t node, then column from -nflmax up to the highest quark column.
//
// CTEQ6 section (free-format statements; the text lines are not read):
//   nmem ndef / 2 text lines / Ordr Nfl Lambda m_u m_d m_s m_c m_b m_t /
//   text line / nxtop nttop nflmax / text line / Qlow Qhigh Q(0..nttop) /
//   text line / xlow x(0..nxtop) / per member: 2 text lines, npts values,
//   columns -nflmax..2 (antiquarks, g, u, d).
// CTEQ6.5/6.6 section:
//   nmem ndef / 2 text lines / Ordr Nfl Lambda m_u..m_t / text line /
//   six integers, the fourth nflmax (the others 0) / text line /
//   nxtop nttop 0 0 0 / 4 text lines / Qlow Qhigh, then per t node the pair
//   Q t, t = ln ln(Q/Lambda) / text line / xlow 0 x(1..nxtop) / per member:
//   2 text lines, npts values, columns -nflmax..mxval with mxval 3 (cteq65,
//   cteq65s), 2 (cteq66) or 4 (cteq65c).
//
// Ordr counts loops, order-alphas + 1 (1 LO, 2 NLO, 3 NNLO), as the core's
// alpha_s service takes it; Nfl is 5; Lambda is the five-flavour Lambda for
// which that service answers the model's alpha_s at the Z mass. The Q nodes
// lie evenly in ln ln(Q/Lambda) from qmin to qmax, the x nodes (after node
// 0, which stands for x = 0 and holds 0) evenly in ln x from xmin to 0.2 and
// in x from 0.2 to 1 above.
//
// Options: nxtop, nttop, nflmax (defaults 64, 15, 5 for CTEQ6; 100, 24, 5
// for CTEQ6.5/6.6), xmin (1e-6), qmin, qmax (GeV, 1.3 and 1e5), ndef (0),
// asymmetry (CTEQ6.5/6.6: s = (1 + a) s_model, sbar = (1 - a) s_model where
// both have columns, the same for c; default 0).
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/alphas.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::tools {

namespace {

struct Format {
    std::string_view key;
    bool cteq65;   // the CTEQ6.5/6.6 layout
    int mxval;     // the highest quark column
};

// The five-flavour Lambda (GeV) for which the core's expansion gives alphas
// at mz with the given number of loops.
double lambda_for(double alphas, double mz, int loops) {
    double lo = 1e-4, hi = 0.9 * mz;  // alpha_s falls as Lambda falls
    auto at = [&](double lambda) {
        return core::alphas_from_lambda(lambda, 5, loops, mz);
    };
    for (int i = 0; i < 200; ++i) {
        const double mid = std::sqrt(lo * hi);
        const core::RunResult r = at(mid);
        if (r.status == core::RunStatus::ok && r.alphas < alphas) lo = mid;
        else hi = mid;
    }
    const core::RunResult r = at(lo);
    if (r.status != core::RunStatus::ok || std::fabs(r.alphas - alphas) > 1e-12 * alphas)
        throw std::invalid_argument("no Lambda gives alpha_s(MZ) = " + format_number(alphas) +
                                    " at " + std::to_string(loops) + " loops");
    return lo;
}

// x nodes 1..nxtop: even in ln x from xmin to 0.2, then even in x to 1.
std::vector<double> x_lattice(int nxtop, double xmin) {
    std::vector<double> x(static_cast<std::size_t>(nxtop) + 1, 0.0);
    const int knee = std::max(2, 2 * nxtop / 3);
    const double a = std::log(xmin), b = std::log(0.2);
    for (int i = 1; i <= knee; ++i) x[i] = std::exp(a + (b - a) * (i - 1) / (knee - 1));
    for (int i = knee + 1; i <= nxtop; ++i) x[i] = 0.2 + 0.8 * (i - knee) / (nxtop - knee);
    x[knee] = 0.2;
    x[nxtop] = 1.0;
    return x;
}

// The model density of a column code (-6..6 as the table's parton codes:
// 1 u, 2 d, -1 ubar, -2 dbar) as the density-array flavour.
int flavour_of(int code) {
    if (code == 1) return 2;
    if (code == 2) return 1;
    if (code == -1) return -2;
    if (code == -2) return -1;
    return code;
}

// Writes the values of one statement, eight to a line.
void write_values(SetFile& file, const std::vector<double>& values) {
    std::string line;
    int n = 0;
    for (double v : values) {
        line += ' ';
        line += format_number(v);
        if (++n == 8) {
            file.line(line);
            line.clear();
            n = 0;
        }
    }
    if (n > 0) file.line(line);
}

void write_cteq(const Format& format, const ReferenceModel& model, const SetOptions& options,
                SetFile& file) {
    const int nxtop = options.option("nxtop", format.cteq65 ? 100 : 64);
    const int nttop = options.option("nttop", format.cteq65 ? 24 : 15);
    const int nflmax = options.option("nflmax", 5);
    const double xmin = options.option("xmin", 1e-6);
    const double qmin = options.option("qmin", 1.3);
    const double qmax = options.option("qmax", 1e5);
    const int ndef = options.option("ndef", 0);
    const double asymmetry = format.cteq65 ? options.option("asymmetry", 0.0) : 0.0;
    const int max_members = format.cteq65 ? 52 : 40;
    const int max_nx = format.cteq65 ? 204 : 96, max_nt = format.cteq65 ? 25 : 20;
    const long max_points = format.cteq65 ? 51000 : 15360;
    const int top_column = format.mxval;
    if (options.members < 0 || options.members > max_members)
        throw std::invalid_argument("this format holds members 0.." + std::to_string(max_members));
    if (nxtop < 4 || nxtop > max_nx || nttop < 3 || nttop > max_nt || nflmax < 0 || nflmax > 6)
        throw std::invalid_argument("nxtop, nttop or nflmax outside the format's limits");
    const long points = long{nxtop + 1} * (nttop + 1) * (nflmax + 1 + top_column);
    if (points > max_points)
        throw std::invalid_argument("npts = " + std::to_string(points) + " exceeds " +
                                    std::to_string(max_points));
    if (!(0 < xmin && xmin < 0.2)) throw std::invalid_argument("xmin must lie in (0, 0.2)");

    const int loops = options.order_alphas + 1;
    const double lambda = lambda_for(model.alphas_mz, model.mz, loops);
    if (!(lambda < qmin && qmin < qmax && std::isfinite(qmax)))
        throw std::invalid_argument("the Q nodes need Lambda < qmin < qmax");

    // Q nodes even in ln ln(Q/Lambda), written as read back
    std::vector<double> q(static_cast<std::size_t>(nttop) + 1), t(q.size());
    {
        const double a = std::log(std::log(qmin / lambda)), b = std::log(std::log(qmax / lambda));
        for (std::size_t i = 0; i < q.size(); ++i) {
            const double ti = a + (b - a) * static_cast<double>(i) / nttop;
            q[i] = i == 0 ? qmin : i + 1 == q.size() ? qmax : lambda * std::exp(std::exp(ti));
            t[i] = std::log(std::log(q[i] / lambda));
        }
    }
    const std::vector<double> x = x_lattice(nxtop, xmin);

    SetHeader header = model_header(model, options, format.key,
                                    format.cteq65 ? "CTEQ6.5/6.6-type table" : "CTEQ6-type table");
    header.set("q2fit", format_number(qmin * qmin));
    header.set("x-range", format_number(xmin) + " 1");
    header.set("q2-range", format_number(qmin * qmin) + " " + format_number(qmax * qmax));
    header.set("lambda5", format_number(lambda));
    file.header(header);

    const std::string masses = " 0 0 0 " + format_number(model.charm_mass) + " " +
                               format_number(model.bottom_mass) + " " +
                               format_number(model.top_mass);
    file.line(" " + std::to_string(options.members) + " " + std::to_string(ndef));
    file.line(std::string(format.cteq65 ? "CTEQ6.5/6.6" : "CTEQ6") +
              "-type table written by kelvor-mkset from the reference model");
    file.line("Ordr, Nfl, lambda, Qmass(1..6)");
    file.line(" " + std::to_string(loops) + " 5 " + format_number(lambda) + masses);
    if (!format.cteq65) {
        file.line("NX, NT, NfMx");
        file.line(" " + std::to_string(nxtop) + " " + std::to_string(nttop) + " " +
                  std::to_string(nflmax));
        file.line("Qlow, Qhigh, Q nodes (GeV)");
        std::vector<double> values{qmin, qmax};
        values.insert(values.end(), q.begin(), q.end());
        write_values(file, values);
        file.line("xlow, x nodes");
        values = {xmin};
        values.insert(values.end(), x.begin(), x.end());
        write_values(file, values);
    } else {
        file.line("four integers before nflmax and two after it are not read");
        file.line(" 0 0 0 " + std::to_string(nflmax) + " 0 0");
        file.line("NX, NT, and three integers not read");
        file.line(" " + std::to_string(nxtop) + " " + std::to_string(nttop) + " 0 0 0");
        // four text lines
        file.line("The t nodes follow as pairs Q, t with t = ln ln(Q/Lambda);");
        file.line("the x nodes after xlow and one unused value, from node 1 on;");
        file.line("each member: two text lines, then the table.");
        file.line("Qlow, Qhigh, (Q, t) per t node");
        std::vector<double> values{qmin, qmax};
        for (std::size_t i = 0; i < q.size(); ++i) {
            values.push_back(q[i]);
            values.push_back(t[i]);
        }
        write_values(file, values);
        file.line("xlow, (unused), x nodes from node 1");
        values = {xmin, 0.0};
        values.insert(values.end(), x.begin() + 1, x.end());
        write_values(file, values);
    }

    std::vector<double> table;
    table.reserve(static_cast<std::size_t>(points));
    for (int m = 0; m <= options.members; ++m) {
        file.line("Member " + std::to_string(m));
        file.line("f(x, Q): x fastest, then Q, then columns -" + std::to_string(nflmax) + ".." +
                  std::to_string(top_column));
        table.clear();
        for (int k = -nflmax; k <= top_column; ++k) {
            const int code = k;
            // a quark with a column of its own and its antiquark, when both are stored
            const bool split = format.cteq65 && (k == 3 || k == 4 || ((k == -3 || k == -4) &&
                                                                      -k <= top_column));
            const double factor = !split ? 1.0 : k > 0 ? 1.0 + asymmetry : 1.0 - asymmetry;
            for (double Q : q) {
                for (std::size_t i = 0; i < x.size(); ++i) {
                    double f = 0.0;
                    if (i > 0 && x[i] < 1.0)
                        f = factor * model.xf(flavour_of(code), x[i], Q * Q, m) / x[i];
                    table.push_back(f);
                }
            }
        }
        write_values(file, table);
    }
}

template <const Format& F>
void write(const ReferenceModel& model, const SetOptions& options, SetFile& file) {
    write_cteq(F, model, options, file);
}

constexpr Format cteq6{"cteq6", false, 2};
constexpr Format cteq65{"cteq65", true, 3};
constexpr Format cteq66{"cteq66", true, 2};
constexpr Format cteq65s{"cteq65s", true, 3};
constexpr Format cteq65c{"cteq65c", true, 4};

}  // namespace

extern const Family cteq6_family{"cteq6", write<cteq6>,
                                 "CTEQ6 table: f on x^0.3 and ln ln(Q/Lambda) nodes, s = sbar"};
extern const Family cteq65_family{"cteq65", write<cteq65>,
                                  "CTEQ6.5 table with an s column (evolved with s = sbar)"};
extern const Family cteq66_family{"cteq66", write<cteq66>,
                                  "CTEQ6.6 table: quark columns u and d only"};
extern const Family cteq65s_family{"cteq65s", write<cteq65s>,
                                   "CTEQ6.5 table with s and sbar apart"};
extern const Family cteq65c_family{"cteq65c", write<cteq65c>,
                                   "CTEQ6.5 table with s, sbar and c, cbar apart"};

}  // namespace kelvor::tools
