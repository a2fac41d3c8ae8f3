// Test sets of the ABKM09 and A02M formats: model sets written by kelvor's
// writers, hand-made tables whose values are known, an independent parse of
// a set file's section, and the evaluation of both formats written out
// plainly over the parsed table, for comparing against the backends.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/testing.hpp"
#include "tools/model.hpp"

namespace kelvor::splinetest {

using Densities = std::array<double, 13>;  // flavours -6..6

// Which of the two formats.
struct Format {
    const char* key;  // "abkm09" or "a02m"
    int npar;         // 25 or 17
    std::array<int, 10> nexp;
};
extern const Format abkm09_format;
extern const Format a02m_format;

// Through the public slot interface.
inline void load(int slot, const std::string& path) { testing::load_set(slot, path); }
inline void select(int slot, int member) { testing::select_member(slot, member); }
using testing::xf, testing::at, testing::alphas;

// Writes a model set with the family's writer.
std::string write_model_set(const testing::TempDir& dir, const std::string& file,
                            const Format& format, const tools::ReferenceModel& model = {},
                            int order_alphas = 1);

// Writes a set by hand: value(m, i, j, k) for member m, x node i = 1..98,
// Q^2 node j = 1..20, column k = 0..9 (0: alpha_s). npdf: the count written
// on the first line (columns above it are not written).
using ValueFunction = std::function<double(int m, int i, int j, int k)>;
std::string write_table_file(const testing::TempDir& dir, const std::string& file,
                             const Format& format, const ValueFunction& value, int npdf = 9);

// The x nodes as the format describes them: 49 even in ln x from 1e-7 to
// 0.3, 49 even in (1 - x)^2 after it, and x = 1.
const std::array<double, 99>& format_x_nodes();
// The Q^2 nodes, even in ln ln(Q^2/0.04) from 0.8 to 2e8.
const std::array<double, 20>& format_q2_nodes();

// The section of a set file as written, parsed on its own, and evaluated by
// the algorithm of its format written out plainly: the splines of each
// (member, Q^2 node, column) made by the exported spline routine over the
// table as the format's read lays it out (x place 99, the large-x division).
class Reference {
public:
    Reference(const std::string& path, const Format& format);

    int npdf() const { return npdf_; }
    // the file's value at member m, x node i = 1..98, Q^2 node j = 1..20, column k
    double file_value(int m, int i, int j, int k) const { return file_[index(m, i, j, k)]; }

    Densities evolve(int member, double x, double Q) const;
    double alphas(int member, double Q) const;

private:
    static std::size_t index(int m, int i, int j, int k) {
        return ((static_cast<std::size_t>(m) * 99 + static_cast<std::size_t>(i - 1)) * 21 +
                static_cast<std::size_t>(j - 1)) *
                   10 +
               static_cast<std::size_t>(k);
    }
    double v(int m, int ix, int j, int k, double dx) const;
    double in_s(int m, int ix, int k, double dx, double u) const;

    Format format_;
    int npdf_ = 0;
    std::vector<double> file_, f_, b_, c_, d_;
};

// x node i = 1..98 and Q^2 node j = 1..20 as arguments of evolve.
double node_x(int i);
double node_q(int j);
// The density array the file's nine columns at one node make.
Densities assembled(const Reference& r, int m, int i, int j);
// Every flavour within `relative` of want.
void expect_close(const Densities& got, const Densities& want, double relative, const std::string& where);

}  // namespace kelvor::splinetest
