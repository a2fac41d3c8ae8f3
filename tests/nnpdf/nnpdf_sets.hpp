// NNPDF test sets: sections written by hand from a value function (lattices,
// counts and core limits chosen by the test), model sets from kelvor's own
// writer, an independent parse of a section, and the evaluation as the
// algorithm is written (qx_polin2 over a work table with leading dimension
// 1000) to compare the backends with.
#pragma once

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/testing.hpp"

namespace kelvor::nnpdftest {

using Densities = std::array<double, 13>;  // flavours -6..6

enum class Kind { nnpdf10, nnpdf20 };
inline void PrintTo(Kind k, std::ostream* os) { *os << (k == Kind::nnpdf10 ? "nnpdf10" : "nnpdf20"); }
int grid_x_nodes(Kind kind);  // 60 or 100

// value(m, i, j, p): member m, x node i, Q^2 node j (from 0), flavour place p
// (0..12 for flavours -6..6).
using ValueFunction = std::function<double(int m, int i, int j, int p)>;

struct Section {
    Kind kind = Kind::nnpdf10;
    int nmem = 0, ndef = 0;
    int nx = -1;                 // NX written; -1: x.size()
    std::vector<double> x;       // the x nodes written
    int nq2 = -1;                // NQ2 written; -1: q2.size()
    std::vector<double> q2;
    double discarded = 1.0;
    int nrep = 0;                // NREP written
    int grid_members = -1;       // member grids written; -1: nrep + 1
    ValueFunction value;
    // header
    std::string name = "NNPDFTEST";
    double xmin = 1e-9, xmax = 1.0;
    double q2min = 1.0, q2max = 1e10;
    double q2fit = 2.0;
    double alphas = 0.118, alphas_q = 91.1876;
    double masses[3] = {1.4, 4.75, 175.0};
    int order_pdf = 1;
};

// The standard lattices: x even in ln x from 1e-5 (1.x) or 1e-9 (2.0) to 0.1,
// then even in x to 1; Q^2 nearly even in ln Q^2 from 2 to 1e8, each node the
// exact square of a double Q (so that Q * Q gives the node back).
std::vector<double> standard_x(Kind kind);
std::vector<double> standard_q2();

// A smooth value function, different for every member and flavour.
double smooth(int m, int i, int j, int p, const std::vector<double>& x,
              const std::vector<double>& q2);
// A value that names its place: m * 1e6 + i * 1e4 + j * 100 + p.
double place_value(int m, int i, int j, int p);

// A section of the kind with the standard lattices and smooth values.
Section standard_section(Kind kind, int nrep);

std::string section_text(const Section& s);   // header and section
std::string write_section(const testing::TempDir& dir, const std::string& file,
                          const Section& s);

// Writes a model set with kelvor's writer ("nnpdf10" or "nnpdf20").
std::string write_model_set(const testing::TempDir& dir, const std::string& file,
                            const std::string& family, int members,
                            const std::vector<std::pair<std::string, std::string>>& extra = {});

// The section of a set file as the file holds it, parsed on its own.
struct Parsed {
    int nmem = 0, ndef = 0, nx = 0, nq2 = 0, nrep = 0;
    std::vector<double> x, q2;
    std::vector<double> grid;  // [member][x node][Q^2 node][13]
    int x_nodes = 60;          // grid x nodes
    double value(int m, int i, int j, int p) const {
        return grid[((static_cast<std::size_t>(m) * static_cast<std::size_t>(x_nodes) +
                      static_cast<std::size_t>(i)) * 50 + static_cast<std::size_t>(j)) * 13 +
                    static_cast<std::size_t>(p)];
    }
};
Parsed parse_section(const std::string& path, Kind kind);

// Through the public slot interface.
inline void load(int slot, const std::string& path) { testing::load_set(slot, path); }
inline void select(int slot, int member) { testing::select_member(slot, member); }
using testing::xf, testing::at, testing::alphas;

// The evaluation of flavour place p of member m at (x, Q) with the x window
// starting at node x0 and the Q^2 window at node q0 (from 1), through
// qx_polin2 as the algorithm is written: ln x abscissae below x = 0.1, or as
// the axis says.
enum class XAxis { by_rule, linear, logarithmic };
double as_written(const Parsed& s, int m, int p, double x, double Q, int x0, int q0,
                  XAxis axis = XAxis::by_rule);
// The windows of the algorithm for (x, Q), from its tables.
int x_window(const Parsed& s, double x);
int q2_window(const Parsed& s, double Q, Kind kind);

}  // namespace kelvor::nnpdftest
