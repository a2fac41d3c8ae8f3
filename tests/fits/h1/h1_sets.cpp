/*
 * Builds H1 set files for the tests and reads them back without the backend. One writer passes a
 * model set's options on to the shared test writer; the other prints nodes and densities from the
 * caller's own numbers. Both kinds of file can go through the parser, which relies on the order of
 * the section: the two counts, the ln x nodes, the Q^2 nodes, then the densities.
 */
#include "tests/fits/h1/h1_sets.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "frame/message.hpp"
#include "kelvor/kelvor.h"
#include "tests/support/testing.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::h1test {

std::string write_model_set(const testing::TempDir& dir, const std::string& file, int members,
                            int order_alphas,
                            const std::vector<std::pair<std::string, std::string>>& extra) {
    tools::SetOptions options;
    options.name = "H1TEST";
    options.members = members;
    options.order_alphas = order_alphas;
    for (const auto& [k, v] : extra) options.extra[k] = v;
    return testing::write_model_set(dir, "h1", file, options);
}

H1Table parse_h1_file(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    // Skips the header; the extractions below then split on blanks and line ends, so the
    // five-field layout does not matter.
    while (std::getline(in, line) && line != "section") {
    }
    H1Table t;
    in >> t.nmem >> t.ndef;
    auto take = [&](std::vector<float>& out, std::size_t n) {
        std::string word;
        out.resize(n);
        for (float& v : out) {
            in >> word;
            v = std::strtof(word.c_str(), nullptr);  // decimal to float directly
        }
    };
    take(t.xl, 100);
    take(t.q2, 86);
    // Member 0 counts too: nmem = 2 gives 3 * 8 * 8600 = 206400 values, with 8600 = 86 * 100
    // nodes.
    take(t.values, static_cast<std::size_t>(t.nmem + 1) * 8 * 8600);
    // Needs a line end after the last field, since a word that runs into the end of the file also
    // clears good().
    EXPECT_TRUE(in.good()) << "short H1 section in " << path;
    return t;
}

std::string write_h1_file(const testing::TempDir& dir, const std::string& file, int nmem,
                          const std::vector<double>& xl, const std::vector<double>& q2,
                          const ValueFunction& value, int order_alphas) {
    const std::string path = dir.file(file);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr) << path;
    tools::SetFile set(out);
    tools::SetHeader header;
    header.set("name", "H1HAND");
    header.set("backend", "h1");
    header.set("order-alphas", std::to_string(order_alphas));
    set.header(header);
    set.line(std::to_string(nmem) + " 0");

    std::string line;
    int fields = 0;
    auto put = [&](double v) {
        line += frame::field_es(v, 13, 5);
        if (++fields == 5) {
            set.line(line);
            line.clear();
            fields = 0;
        }
    };
    // Each block starts on a new line: 86 Q^2 nodes fill 17 lines and leave one field on an 18th,
    // while 100 or 8600 values leave nothing to flush.
    auto end_statement = [&] {
        if (fields > 0) set.line(line);
        line.clear();
        fields = 0;
    };
    for (double v : xl) put(v);
    end_statement();
    for (double v : q2) put(v);
    end_statement();
    for (int m = 0; m <= nmem; ++m)
        for (int k = 0; k < 8; ++k) {
            // x runs fastest, as H1Table::value indexes it.
            for (int j = 0; j < 86; ++j)
                for (int i = 0; i < 100; ++i) put(value(m, k, i, j));
            end_statement();
        }
    std::fclose(out);
    return path;
}

}  // namespace kelvor::h1test
