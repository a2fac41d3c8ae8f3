#include "tests/mrst/mrst_sets.hpp"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "kelvor/kelvor.h"
#include "tools/set_writer.hpp"

namespace kelvor::testing {

std::string write_family_set(const TempDir& dir, const std::string& family, const std::string& name,
                             int members, const std::map<std::string, std::string>& extra) {
    tools::SetOptions options;
    options.name = name;
    options.members = members;
    options.extra = extra;
    const std::string path = dir.file(name + ".QXgrid");
    if (!tools::write_set(family, path, options)) throw std::runtime_error("cannot write " + path);
    return path;
}

Densities evolve(int nset, double x, double Q) {
    // Starts at zero, so a photon the routine does not write reads as 0.
    Densities d{};
    std::int32_t n = nset;
    evolvepdfphotonm(&n, &x, &Q, d.f.data(), &d.photon);
    return d;
}

double opaque(double v) {
    volatile double at_run_time = v;
    return at_run_time;
}

std::string write_lines(const TempDir& dir, const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return dir.write(name, text);
}

std::size_t section_index(const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "section") return i + 1;
    throw std::runtime_error("no section line");
}

std::vector<std::vector<std::vector<double>>> section_fields(const std::string& path, int members,
                                                             int lines_per_member, int fields, int width) {
    const std::vector<std::string> lines = lines_of(path);
    std::size_t at = section_index(lines) + 1;
    std::vector<std::vector<std::vector<double>>> out(static_cast<std::size_t>(members));
    for (auto& member : out)
        for (int l = 0; l < lines_per_member; ++l, ++at) {
            if (at >= lines.size()) throw std::runtime_error("short section in " + path);
            std::vector<double> values;
            // Fields are cut by column, not at blanks: with width 10, field 2 is characters 20 to
            // 29.
            for (int k = 0; k < fields; ++k)
                values.push_back(std::strtod(lines[at].substr(static_cast<std::size_t>(k * width),
                                                              static_cast<std::size_t>(width)).c_str(),
                                             nullptr));
            member.push_back(values);
        }
    return out;
}

double q_with_square(double q2, int side) {
    const double start = std::sqrt(q2);
    double best = 0.0;
    // Tries sqrt(q2) and up to 8 neighbouring doubles on each side, in rising order, since
    // rounding can put the wanted square beside the computed root. best stays 0.0 until a square
    // falls on the wanted side.
    for (int step = -8; step <= 8; ++step) {
        double Q = start;
        for (int k = 0; k < std::abs(step); ++k) Q = std::nextafter(Q, step < 0 ? 0.0 : 1e300);
        const double square = opaque(Q) * opaque(Q);
        if (side == 0 && square == q2) return Q;
        if (side < 0 && square < q2 && (best == 0.0 || Q > best)) best = Q;
        if (side > 0 && square > q2 && (best == 0.0 || Q < best)) best = Q;
    }
    return best;
}

std::vector<NodePoint> points_beside_nodes(const std::vector<double>& x_nodes,
                                           const std::vector<double>& q2_nodes) {
    std::vector<NodePoint> points;
    for (double q2 : q2_nodes) {
        const double Q0 = std::sqrt(q2);
        for (double Q : {std::nextafter(std::nextafter(Q0, 0.0), 0.0), std::nextafter(Q0, 0.0), Q0,
                         std::nextafter(Q0, 1e300)})
            for (double x0 : x_nodes)
                for (double x : {std::nextafter(x0, 0.0), x0, std::nextafter(x0, 2.0)})
                    if (x <= 1) points.push_back({x, Q});
    }
    return points;
}

}  // namespace kelvor::testing
