/*
 * Supplies the HKN tests with set files and with expected values worked out apart from hknread.
 * Files come from the model-set writer or, value by value, from a caller's function; the parser
 * turns either kind into a table of seven densities per node, and assemble spreads one such row
 * over thirteen flavours for comparison with xf. The node at x = 1 has no line in a file, so the
 * tables stop at 116 x nodes.
 */
#include "tests/fits/hkn/hkn_sets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "frame/message.hpp"
#include "kelvor/kelvor.h"
#include "tools/set_writer.hpp"

namespace kelvor::hkntest {

// Nodes in extended precision, rounded to seven significant digits, read back.
const std::vector<double>& x_nodes() {
    static const std::vector<double> nodes = [] {
        std::vector<double> x;
        for (int i = 1; i <= 117; ++i) {
            long double v;
            // Eight nodes per decade from 1e-9, sixteen from 1e-3 (i = 49), then steps of 0.025
            // from 0.1 (i = 81) to 1 (i = 117).
            if (i <= 48)
                v = std::pow(10.0L, static_cast<long double>(i - 1) / 8 - 9);
            else if (i <= 80)
                v = std::pow(10.0L, static_cast<long double>(i - 49) / 16 - 3);
            else
                v = 0.1L + 0.025L * (i - 81);
            char text[40];
            std::snprintf(text, sizeof text, "%.6Le", v);
            x.push_back(std::strtod(text, nullptr));
        }
        return x;
    }();
    return nodes;
}

const std::vector<double>& q2_nodes() {
    // Six steps per decade up to 100 (index 12, so Q = 10), four up to 1e6 (index 28), then two.
    static const std::vector<double> nodes = {
        1, 1.467799, 2.154435, 3.162278, 4.641589, 6.812921, 10, 14.67799, 21.54435,
        31.62278, 46.41589, 68.12921, 100, 177.8279, 316.2278, 562.3413, 1000, 1778.279,
        3162.278, 5623.413, 10000, 17782.79, 31622.78, 56234.13, 100000, 177827.9, 316227.8,
        562341.3, 1000000, 4641589, 1e7, 4.641589e7, 1e8};
    return nodes;
}

// members is the highest member number: 2 gives members 0..2.
std::string write_model_set(const testing::TempDir& dir, const std::string& file, int members,
                            int order_alphas, const std::string& name) {
    tools::SetOptions options;
    options.name = name;
    options.members = members;
    options.order_alphas = order_alphas;
    return testing::write_model_set(dir, "hkn", file, options);
}

HknTable parse_hkn_file(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line) && line != "section") {
    }
    HknTable t;
    in >> t.nmem >> t.ndef;
    // Consumes the rest of the counts line, or the first data row would be read as empty.
    std::getline(in, line);
    t.values.reserve(static_cast<std::size_t>(t.nmem + 1) * 33 * 116 * 7);
    for (int n = 0; n < (t.nmem + 1) * 33 * 116; ++n) {
        EXPECT_TRUE(std::getline(in, line)) << "short HKN section in " << path;
        for (std::size_t l = 0; l < 7; ++l) {
            // every field the writers make carries its exponent
            const std::string field = line.substr(1 + 14 * l, 14);
            // strtod takes a field without exponent at face value, whereas hknread divides it by
            // ten.
            EXPECT_NE(field.find('E'), std::string::npos) << field;
            t.values.push_back(std::strtod(field.c_str(), nullptr));
        }
    }
    return t;
}

std::string write_hkn_file(const testing::TempDir& dir, const std::string& file, int nmem,
                           const ValueFunction& value, int order_alphas) {
    const std::string path = dir.file(file);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr) << path;
    tools::SetFile set(out);
    tools::SetHeader header;
    header.set("name", "HKNHAND");
    header.set("backend", "hkn");
    header.set("order-alphas", std::to_string(order_alphas));
    set.header(header);
    set.line(std::to_string(nmem) + " 0");
    // x runs fastest, then Q^2, then member, the order HknTable::value indexes.
    for (int m = 0; m <= nmem; ++m)
        for (int j = 0; j < 33; ++j)
            for (int k = 0; k < 116; ++k) {
                // The blank is the one character hknread skips; field l starts at column 1 + 14 l.
                std::string line = " ";
                for (int l = 0; l < 7; ++l) line += frame::field_es(value(m, l, k, j), 14, 6);
                set.line(line);
            }
    // Closing flushes the buffered lines before a caller opens the path.
    std::fclose(out);
    return path;
}

// Entry i is flavour i - 6: v[0] lands at 6, and s and c fill both signs.
Densities assemble(const std::array<double, 7>& v) {
    // g d u dbar ubar s c
    return {0.0, 0.0, v[6], v[5], v[4], v[3], v[0], v[1], v[2], v[5], v[6], 0.0, 0.0};
}

}  // namespace kelvor::hkntest
