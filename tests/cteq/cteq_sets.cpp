#include "tests/cteq/cteq_sets.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "frame/message.hpp"
#include "kelvor/kelvor.h"
#include "tools/set_writer.hpp"

namespace kelvor::cteqtest {

std::string write_model_set(const testing::TempDir& dir, const std::string& file,
                            const std::string& family, int members, const Options& extra,
                            const std::string& name, int order_alphas) {
    tools::SetOptions options;
    options.name = name;
    options.members = members;
    options.order_alphas = order_alphas;
    for (const auto& [k, v] : extra) options.extra[k] = v;
    return testing::write_model_set(dir, family, file, options);
}

// The highest column index of a layout; columns run from -nflmax up to it. With nflmax = 5, cteq6
// has 8 columns, cteq65c 10 and the other keys 9.
int top_column(const std::string& key) {
    if (key == "cteq6" || key == "cteq66") return 2;
    if (key == "cteq65c") return 4;
    return 3;
}

namespace {

std::string num(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Values eight to a line.
void put_values(std::string& out, const std::vector<double>& values) {
    int n = 0;
    for (double v : values) {
        out += ' ' + num(v);
        if (++n == 8) {
            out += '\n';
            n = 0;
        }
    }
    if (n > 0) out += '\n';
}

}  // namespace

std::string hand_table_text(const HandTable& t) {
    const bool wide = t.key != "cteq6";
    const int nxtop = static_cast<int>(t.x.size()) - 1;
    const int nttop = static_cast<int>(t.t_nodes.size()) - 1;
    const int top = top_column(t.key);
    std::string s = "KELVOR-SET 1\nname: HANDCTEQ\nbackend: " + t.key + "\nsection\n";
    s += std::to_string(t.nmem) + " " + std::to_string(t.ndef) + "\n";
    s += "hand-made table\nOrdr, Nfl, lambda, masses\n";
    s += num(t.order) + " " + num(t.flavours) + " " + num(t.lambda);
    for (double m : t.qmass) s += " " + num(m);
    s += "\n";
    std::vector<double> values;
    if (!wide) {
        s += "NX NT NfMx\n" + std::to_string(nxtop) + " " + std::to_string(nttop) + " " +
             std::to_string(t.nflmax) + "\nQ nodes\n";
        values = {t.qlow, t.qhigh};
        values.insert(values.end(), t.t_nodes.begin(), t.t_nodes.end());
        put_values(s, values);
        s += "x nodes\n";
        values = {t.xlow};
        values.insert(values.end(), t.x.begin(), t.x.end());
        put_values(s, values);
    } else {
        s += "six\n 1 2 3 " + std::to_string(t.nflmax) + " 5 6\nfive\n" + std::to_string(nxtop) +
             " " + std::to_string(nttop) + " 7 8 9\none\ntwo\nthree\nfour\n";
        values = {t.qlow, t.qhigh};
        // Each t node follows a filler, so the statement holds 2 * nttop + 4 values and node i
        // sits at index 3 + 2i.
        for (double v : t.t_nodes) values.insert(values.end(), {t.ignored, v});
        put_values(s, values);
        s += "x nodes\n";
        // Node 0 of x is not written in this layout: the filler takes its place, and the parser
        // puts 0 there.
        values = {t.xlow, t.ignored};
        values.insert(values.end(), t.x.begin() + 1, t.x.end());
        put_values(s, values);
    }
    for (int m = 0; m <= t.nmem; ++m) {
        s += "member " + std::to_string(m) + "\nvalues\n";
        values.clear();
        // x runs fastest, then t, then the column; the flat index in plain_value relies on this
        // order.
        for (int k = -t.nflmax; k <= top; ++k)
            for (int it = 0; it <= nttop; ++it)
                for (int ix = 0; ix <= nxtop; ++ix) values.push_back(t.value(m, k, ix, it));
        put_values(s, values);
    }
    return s;
}

std::string write_hand_table(const testing::TempDir& dir, const std::string& file,
                             const HandTable& t) {
    return dir.write(file, hand_table_text(t));
}

namespace {

// Statements over the lines of a section: each starts on a new line.
struct Statements {
    std::vector<std::string> lines;
    std::size_t at = 0;

    void skip(std::size_t n = 1) { at += n; }
    // Reads across line ends until n words are taken. The rest of the last line is dropped, since
    // the position has already moved past it, so the next statement starts on a fresh line.
    std::vector<double> reals(std::size_t n) {
        std::vector<double> out;
        while (out.size() < n && at < lines.size()) {
            std::istringstream words(lines[at++]);
            std::string w;
            while (out.size() < n && words >> w) out.push_back(std::strtod(w.c_str(), nullptr));
        }
        EXPECT_EQ(out.size(), n) << "short statement";
        // A short statement is filled up with zeros, so callers can still index all n values after
        // the failure has been recorded.
        out.resize(n);
        return out;
    }
};

}  // namespace

ParsedTable parse_cteq_file(const std::string& path, const std::string& key) {
    std::ifstream in(path);
    Statements st;
    bool section = false;
    for (std::string line; std::getline(in, line);) {
        if (section) st.lines.push_back(line);
        if (line == "section") section = true;
    }
    const bool wide = key != "cteq6";
    ParsedTable t;
    t.mxval = top_column(key);
    auto head = st.reals(2);
    t.nmem = static_cast<int>(head[0]);
    t.ndef = static_cast<int>(head[1]);
    st.skip(2);
    t.lambda = st.reals(9)[2];
    st.skip();
    if (!wide) {
        auto dims = st.reals(3);
        t.nxtop = static_cast<int>(dims[0]);
        t.nttop = static_cast<int>(dims[1]);
        t.nflmax = static_cast<int>(dims[2]);
        st.skip();
        auto q = st.reals(static_cast<std::size_t>(t.nttop) + 3);
        t.qlow = q[0];
        t.qhigh = q[1];
        // The narrow layout stores Q in GeV, so lambda must be read first and the nodes must lie
        // above it. Q = 2 with lambda = 0.2 gives ln ln 10 = 0.834.
        for (std::size_t i = 2; i < q.size(); ++i) t.t.push_back(std::log(std::log(q[i] / t.lambda)));
        st.skip();
        auto x = st.reals(static_cast<std::size_t>(t.nxtop) + 2);
        t.xlow = x[0];
        t.x.assign(x.begin() + 1, x.end());
    } else {
        t.nflmax = static_cast<int>(st.reals(6)[3]);
        st.skip();
        auto dims = st.reals(5);
        t.nxtop = static_cast<int>(dims[0]);
        t.nttop = static_cast<int>(dims[1]);
        st.skip(4);
        auto q = st.reals(2 * static_cast<std::size_t>(t.nttop) + 4);
        t.qlow = q[0];
        t.qhigh = q[1];
        for (int i = 0; i <= t.nttop; ++i) t.t.push_back(q[3 + 2 * static_cast<std::size_t>(i)]);
        st.skip();
        auto x = st.reals(static_cast<std::size_t>(t.nxtop) + 2);
        t.xlow = x[0];
        t.x.push_back(0.0);
        t.x.insert(t.x.end(), x.begin() + 2, x.end());
    }
    const std::size_t npts = static_cast<std::size_t>(t.nxtop + 1) * (t.nttop + 1) *
                             static_cast<std::size_t>(t.nflmax + 1 + t.mxval);
    for (int m = 0; m <= t.nmem; ++m) {
        st.skip(2);
        t.values.push_back(st.reals(npts));
    }
    return t;
}

namespace {

double cubic(const double* xa, const double* ya, double v) {
    double a[4] = {xa[0], xa[1], xa[2], xa[3]}, b[4] = {ya[0], ya[1], ya[2], ya[3]};
    std::int32_t n = 4;
    double y = 0, dy = 0;
    ctqxpolint4(a, b, &n, &v, &y, &dy);
    return y;
}

// The four-point formula, written out as described.
double four_point(const double* s_nodes, double s, double f1, double f2, double f3, double f4) {
    const double s1 = s_nodes[0], s2 = s_nodes[1], s3 = s_nodes[2], s4 = s_nodes[3];
    const double d12 = s1 - s2, d13 = s1 - s3, d23 = s2 - s3, d24 = s2 - s4, d34 = s3 - s4;
    const double y2 = s - s2, y3 = s - s3;
    const double c1 = d13 / d23, c2 = d12 / d23, c3 = d34 / d23, c4 = d24 / d23;
    const double D = d12 * d34 - (d12 + d13) * (d24 + d34);
    const double m = y2 * y3 / D;
    const double c5 = (d34 * y2 - (d24 + d34) * y3) * m / d12;
    const double c6 = ((d12 + d13) * y2 - d12 * y3) * m / d34;
    // g1 and g4 continue the straight line through f2 and f3 to the outer nodes, so collinear
    // values leave no correction. At s2 or s3 the factor m is 0 and the result is f2 or f3.
    const double g1 = c1 * f2 - c2 * f3;
    const double g4 = c4 * f3 - c3 * f2;
    return (c5 * (f1 - g1) + c6 * (f4 - g4) + f2 * y3 - f3 * y2) / d23;
}

int bisect(const std::vector<double>& nodes, int top, double v) {
    // The ends -1 and top + 1 are never read and stand for nodes beyond the table. The result is
    // -1 below the first node and top from the last one on; with nodes 0, 1, 2, 3 a value of 1.5
    // gives 1.
    int lower = -1, upper = top + 1;
    while (upper - lower > 1) {
        const int middle = (lower + upper) / 2;
        if (v >= nodes[static_cast<std::size_t>(middle)]) lower = middle;
        else upper = middle;
    }
    return lower;
}

}  // namespace

double plain_value(const ParsedTable& t, int member, int code, double x, double Q, int own_below) {
    std::vector<double> xvpow(t.x.size(), 0.0);
    for (std::size_t i = 1; i < t.x.size(); ++i) xvpow[i] = std::pow(t.x[i], 0.3);
    const int jlx = bisect(t.x, t.nxtop, x);
    const int jx = jlx <= 1 ? 0 : jlx <= t.nxtop - 2 ? jlx - 1 : t.nxtop - 3;
    const double s = std::pow(x, 0.3);
    const double tt = std::log(std::log(Q / t.lambda));
    const int jlq = bisect(t.t, t.nttop, tt);
    const int jq = jlq <= 0 ? 0 : jlq <= t.nttop - 2 ? jlq - 1 : t.nttop - 3;
    const int k = code < own_below ? code : -code;
    auto g = [&](int ix, int it) {
        const std::size_t p = 1 + static_cast<std::size_t>(ix) +
                              static_cast<std::size_t>(t.nxtop + 1) *
                                  (static_cast<std::size_t>(it) +
                                   static_cast<std::size_t>(t.nttop + 1) *
                                       static_cast<std::size_t>(k + t.nflmax));
        return t.values[static_cast<std::size_t>(member)][p - 1];
    };
    double v[4];
    for (int r = 0; r < 4; ++r) {
        const int it = jq + r;
        if (jx == 0) {
            const double y[4] = {0.0, t.x[1] * t.x[1] * g(1, it), t.x[2] * t.x[2] * g(2, it),
                                 t.x[3] * t.x[3] * g(3, it)};
            const double c = cubic(xvpow.data(), y, s);
            // where x*x underflows, divided by x twice
            v[r] = !(x > 0) ? c : x * x >= std::numeric_limits<double>::min() ? c / (x * x) : c / x / x;
        } else if (jlx >= t.nxtop - 1) {
            const double y[4] = {g(jx, it), g(jx + 1, it), g(jx + 2, it), g(jx + 3, it)};
            v[r] = cubic(xvpow.data() + jx, y, s);
        } else {
            v[r] = four_point(xvpow.data() + jx, s, g(jx, it), g(jx + 1, it), g(jx + 2, it),
                              g(jx + 3, it));
        }
    }
    if (jlq <= 0) return cubic(t.t.data(), v, tt);
    if (jlq >= t.nttop - 1) return cubic(t.t.data() + t.nttop - 3, v, tt);
    return four_point(t.t.data() + jq, tt, v[0], v[1], v[2], v[3]);
}

int count_of(const std::string& text, const std::string& line) {
    int n = 0;
    for (const auto& l : testing::split_lines(text)) n += l == line ? 1 : 0;
    return n;
}

}  // namespace kelvor::cteqtest
