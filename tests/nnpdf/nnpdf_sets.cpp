/*
 * Builds NNPDF set files as text from a value function, then reads and evaluates them a second
 * time without the library's reader, so that a test can compare two routes to the same number. A
 * Section goes through section_text to a file, which the test loads into a slot and also gives to
 * parse_section. x_window and q2_window pick nodes from the Parsed tables, and as_written
 * interpolates over them with qx_polin2. Windows count nodes from 1, while the vectors and value
 * functions count from 0.
 */
#include "tests/nnpdf/nnpdf_sets.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kelvor/kelvor.h"
#include "kelvor/nnpdf.h"
#include "tools/set_writer.hpp"

namespace kelvor::nnpdftest {

int grid_x_nodes(Kind kind) { return kind == Kind::nnpdf10 ? 60 : 100; }

std::vector<double> standard_x(Kind kind) {
    const int n = grid_x_nodes(kind), half = n / 2;
    const double a = std::log(kind == Kind::nnpdf10 ? 1e-5 : 1e-9), b = std::log(0.1);
    std::vector<double> x;
    // The logarithmic half stops one step short of 0.1, which the linear half supplies as its
    // first node, so that node is not written twice. For n = 60 the fraction here ends at 29/30.
    for (int k = 0; k < half; ++k) x.push_back(std::exp(a + (b - a) * k / half));
    for (int k = 0; k < n - half; ++k) x.push_back(0.1 + 0.9 * k / (n - half - 1));
    return x;
}

std::vector<double> standard_q2() {
    std::vector<double> q2;
    for (int k = 0; k < 50; ++k) {
        // Q reaches 10000 at most, and 10000 * 1024 is below 2^24, so the square fits the 53 bits
        // of a double and sqrt of a node gives Q back. The first node is (1448/1024)^2, about
        // 1.9996, not exactly 2.
        const double Q = std::round(std::sqrt(2.0 * std::pow(5e7, k / 49.0)) * 1024.0) / 1024.0;
        q2.push_back(Q * Q);  // exact: Q has at most 24 significant bits
    }
    return q2;
}

double smooth(int m, int i, int j, int p, const std::vector<double>& x,
              const std::vector<double>& q2) {
    const double xi = x[static_cast<std::size_t>(i)];
    const double t = std::log(q2[static_cast<std::size_t>(j)]);
    return (1.0 + 0.1 * p + 0.01 * m) * std::pow(xi, -0.2 + 0.01 * p) * std::pow(1.0 - xi, 3.0) *
               (1.0 + 0.05 * t + 0.002 * t * t) +
           0.001 * p * std::sin(3.0 * xi + 0.3 * t + m);
}

// The places stay apart while i, j and p are below 100: (2, 17, 3, 5) gives 2170305, which a
// double holds exactly.
double place_value(int m, int i, int j, int p) { return m * 1e6 + i * 1e4 + j * 100.0 + p; }

Section standard_section(Kind kind, int nrep) {
    Section s;
    s.kind = kind;
    s.nmem = nrep;
    s.nrep = nrep;
    s.x = standard_x(kind);
    s.q2 = standard_q2();
    // The lambda owns copies of the lattices, so a test may later add nodes to s.x without
    // changing the grid values.
    s.value = [x = s.x, q2 = s.q2](int m, int i, int j, int p) { return smooth(m, i, j, p, x, q2); };
    return s;
}

namespace {

std::string number(double v) {
    char b[64];
    auto [end, ec] = std::to_chars(b, b + sizeof b, v);
    return ec == std::errc{} ? std::string(b, end) : "nan";
}

}  // namespace

std::string section_text(const Section& s) {
    std::string t = "KELVOR-SET 1\n";
    t += "name: " + s.name + "\n";
    t += std::string("backend: ") + (s.kind == Kind::nnpdf10 ? "nnpdf10" : "nnpdf20") + "\n";
    t += "order-pdf: " + std::to_string(s.order_pdf) + "\n";
    t += "q2fit: " + number(s.q2fit) + "\n";
    t += "alphas-ref: " + number(s.alphas) + " " + number(s.alphas_q) + "\n";
    t += "masses: " + number(s.masses[0]) + " " + number(s.masses[1]) + " " + number(s.masses[2]) + "\n";
    t += "x-range: " + number(s.xmin) + " " + number(s.xmax) + "\n";
    t += "q2-range: " + number(s.q2min) + " " + number(s.q2max) + "\n";
    t += "section\n";
    t += std::to_string(s.nmem) + " " + std::to_string(s.ndef) + "\n";
    t += std::to_string(s.nx < 0 ? static_cast<int>(s.x.size()) : s.nx) + "\n";
    for (double v : s.x) t += number(v) + "\n";
    t += std::to_string(s.nq2 < 0 ? static_cast<int>(s.q2.size()) : s.nq2) + "\n";
    t += number(s.discarded) + "\n";
    for (double v : s.q2) t += number(v) + "\n";
    t += std::to_string(s.nrep) + "\n";
    // Member 0 comes on top of the NREP replicas. The grids keep the size of the kind whatever NX
    // and NQ2 say.
    const int members = s.grid_members < 0 ? s.nrep + 1 : s.grid_members;
    const int xn = grid_x_nodes(s.kind);
    for (int m = 0; m < members; ++m)
        for (int i = 0; i < xn; ++i)
            for (int j = 0; j < 50; ++j) {
                for (int p = 0; p < 13; ++p) {
                    t += number(s.value(m, i, j, p));
                    t += p == 12 ? '\n' : ' ';
                }
            }
    return t;
}

std::string write_section(const testing::TempDir& dir, const std::string& file, const Section& s) {
    return dir.write(file, section_text(s));
}

std::string write_model_set(const testing::TempDir& dir, const std::string& file,
                            const std::string& family, int members,
                            const std::vector<std::pair<std::string, std::string>>& extra) {
    tools::SetOptions options;
    options.name = file;
    options.members = members;
    for (const auto& [k, v] : extra) options.extra[k] = v;
    return testing::write_model_set(dir, family, file, options);
}

Parsed parse_section(const std::string& path, Kind kind) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line) && line != "section") {
    }
    Parsed s;
    s.x_nodes = grid_x_nodes(kind);
    auto real = [&] {
        // A failed read leaves w empty and gives 0; the stream stays failed, which the check at
        // the end reports. strtod also accepts the "nan" that number can write.
        std::string w;
        in >> w;
        return std::strtod(w.c_str(), nullptr);
    };
    double discarded = 0;
    in >> s.nmem >> s.ndef >> s.nx;
    for (int i = 0; i < s.nx; ++i) s.x.push_back(real());
    in >> s.nq2;
    discarded = real();
    (void)discarded;
    for (int j = 0; j < s.nq2; ++j) s.q2.push_back(real());
    in >> s.nrep;
    const std::size_t values = static_cast<std::size_t>(s.nrep + 1) *
                               static_cast<std::size_t>(s.x_nodes) * 50 * 13;
    s.grid.reserve(values);
    for (std::size_t k = 0; k < values; ++k) s.grid.push_back(real());
    EXPECT_FALSE(in.fail()) << "short NNPDF section in " << path;
    return s;
}

double as_written(const Parsed& s, int m, int p, double x, double Q, int x0, int q0, XAxis axis) {
    const bool two = s.x_nodes == 100;
    std::int32_t xw = 4, qw = two ? 2 : 4;
    static std::vector<double> table(1000 * 4, 0.0);
    // The axis follows the point and holds for the whole window: at x = 0.09 a node above 0.1
    // enters as its logarithm too.
    const bool log_x = axis == XAxis::by_rule ? x < 0.1 : axis == XAxis::logarithmic;
    double xa[4], qa[4];
    for (int i = 0; i < xw; ++i) {
        const double node = s.x[static_cast<std::size_t>(x0 - 1 + i)];
        xa[i] = log_x ? std::log(node) : node;
        for (int j = 0; j < qw; ++j)
            table[static_cast<std::size_t>(i + 1000 * j)] = s.value(m, x0 - 1 + i, q0 - 1 + j, p);
    }
    for (int j = 0; j < qw; ++j) qa[j] = std::log(s.q2[static_cast<std::size_t>(q0 - 1 + j)]);
    double u = log_x ? std::log(x) : x, v = std::log(Q * Q), y = 0, dy = 0;
    qx_polin2(xa, qa, table.data(), &xw, &qw, &u, &v, &y, &dy);
    return y;
}

namespace {
// The largest k with node k <= v, 1 below the first node (a linear scan).
int bracket_of(const std::vector<double>& nodes, std::size_t n, double v) {
    int k = 1;
    for (std::size_t i = 0; i < n; ++i)
        if (nodes[i] <= v) k = static_cast<int>(i) + 1;
    return k;
}
}  // namespace

int x_window(const Parsed& s, double x) {
    const int n = s.x_nodes;
    const int k = bracket_of(s.x, static_cast<std::size_t>(n), x);
    if (k <= 1) return 1;
    // Four nodes from k - 1 put the point in the middle interval, except near the ends, where the
    // window is held inside the table: for n = 60, k = 59 or 60 gives nodes 57 to 60.
    if (k >= n - 1) return n - 3;
    return k - 1;
}

int q2_window(const Parsed& s, double Q, Kind kind) {
    const int k = bracket_of(s.q2, 50, Q * Q);
    // This kind uses the two nodes k and k + 1, so k = 50 moves down to 49; the other uses four,
    // starting at 47 at the latest.
    if (kind == Kind::nnpdf20) return k >= 50 ? 49 : k;
    if (k <= 1) return 1;
    if (k >= 49) return 47;
    return k - 1;
}

}  // namespace kelvor::nnpdftest
