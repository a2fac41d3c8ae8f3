/*
 * Makes HERA grid set files and works out the expected answers from them without asking the
 * backend, so that a test compares two separate calculations. A file is passed on by its path:
 * parse_heragrid_file turns it into a HeraTable, and lagrange_window combines that table with the
 * nodes computed here, not with those in the file. The order of the values must match throughout:
 * member, flavour, Q^2 node, x node, the last running fastest. Failed expectations are reported to
 * the running test, but the helper carries on.
 */
#include "tests/fits/heragrid/heragrid_sets.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include "kelvor/kelvor.h"
#include "tools/set_writer.hpp"

namespace kelvor::heratest {

const std::vector<double>& x_nodes() {
    static const std::vector<double> nodes = [] {
        std::vector<double> x;
        for (int i = 0; i <= 80; ++i) x.push_back(std::pow(10.0, i * 0.05 - 6.0));
        // The two pieces do not join evenly. Index 80 is 10^-2 and index 81 is 10^-1.985, a first
        // step of 0.015 in the exponent before the regular 0.025; the last node is 10^-0.01, about
        // 0.977, so x = 0.99 lies outside.
        for (int i = 81; i <= 160; ++i) x.push_back(std::pow(10.0, (i - 80) * 0.025 - 2.01));
        return x;
    }();
    return nodes;
}

const std::vector<double>& q2_nodes() {
    static const std::vector<double> nodes = [] {
        std::vector<double> q2{1.0};
        for (int i = 1; i <= 160; ++i) q2.push_back(std::pow(10.0, 0.051881438493728636 * i));
        return q2;
    }();
    return nodes;
}

std::string write_model_set(const testing::TempDir& dir, const std::string& file, int members,
                            const std::string& name, int order_alphas,
                            const tools::ReferenceModel& model) {
    tools::SetOptions options;
    options.name = name;
    options.members = members;
    options.order_alphas = order_alphas;
    return testing::write_model_set(dir, "heragrid", file, options, model);
}

std::string write_flat_file(const testing::TempDir& dir, const std::string& file, int nmem,
                            const std::function<int(int m, int k)>& value,
                            const std::string& node_text) {
    const std::string path = dir.file(file);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr) << path;
    tools::SetFile set(out);
    tools::SetHeader header;
    header.set("name", "HERAFLAT");
    header.set("backend", "heragrid");
    set.header(header);
    set.line(std::to_string(nmem) + " 0");
    std::string nodes_line;
    for (int t = 0; t < 7; ++t) nodes_line += " " + node_text;
    for (int n = 0; n < 69; ++n) set.line(nodes_line);
    for (int m = 0; m <= nmem; ++m)
        for (int k = 0; k < 8; ++k) {
            std::string line;
            for (int t = 0; t < 7; ++t) line += " " + std::to_string(value(m, k));
            // Seven values a line, so 161 * 23 lines hold exactly the 161 * 161 values of one
            // flavour.
            for (int n = 0; n < 161 * 23; ++n) set.line(line);
        }
    std::fclose(out);
    return path;
}

HeraTable parse_heragrid_file(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line) && line != "section") {
    }
    HeraTable t;
    in >> t.nmem >> t.ndef;
    std::string word;
    for (int n = 0; n < 3 * 161; ++n) in >> word;  // the node runs
    const std::size_t count = static_cast<std::size_t>(t.nmem + 1) * 8 * 161 * 161;
    t.values.resize(count);
    for (double& v : t.values) {
        in >> word;
        // The end pointer is checked as well, since from_chars accepts a number followed by other
        // characters.
        const auto r = std::from_chars(word.data(), word.data() + word.size(), v);
        EXPECT_TRUE(r.ec == std::errc{} && r.ptr == word.data() + word.size()) << word;
    }
    // Reading the last word must not touch the end of the file, so the section needs a newline
    // after its final value.
    EXPECT_TRUE(in.good()) << "short HERA grid section in " << path;
    return t;
}

double lagrange_window(const HeraTable& t, int m, int k, int sx, int sq, double x, double q2) {
    // Weight a is 1 at node s + a and 0 at the window's other four nodes, so at a node the sum
    // returns the stored value. A point outside the window is extrapolated. The first node s must
    // lie in 0..156 for s + 4 to stay within the 161 nodes.
    auto weights = [](const std::vector<double>& nodes, int s, double v) {
        std::array<double, 5> w{};
        for (int a = 0; a < 5; ++a) {
            double p = 1.0;
            for (int b = 0; b < 5; ++b)
                if (b != a)
                    p *= (v - nodes[static_cast<std::size_t>(s + b)]) /
                         (nodes[static_cast<std::size_t>(s + a)] - nodes[static_cast<std::size_t>(s + b)]);
            w[static_cast<std::size_t>(a)] = p;
        }
        return w;
    };
    const auto wx = weights(x_nodes(), sx, x), wq = weights(q2_nodes(), sq, q2);
    double sum = 0.0;
    for (int a = 0; a < 5; ++a)
        for (int b = 0; b < 5; ++b)
            sum += wx[static_cast<std::size_t>(a)] * wq[static_cast<std::size_t>(b)] *
                   t.value(m, k, sx + a, sq + b);
    return sum;
}

std::string renamed(const testing::TempDir& dir, const std::string& path, const std::string& file,
                    const std::string& name) {
    std::ifstream in(path);
    std::ostringstream out;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        // Only lines before "section" may be replaced; the section itself is copied line by line,
        // leaving its values untouched.
        if (header && line.rfind("name:", 0) == 0) line = "name: " + name;
        if (line == "section") header = false;
        out << line << '\n';
    }
    return dir.write(file, out.str());
}

}  // namespace kelvor::heratest
