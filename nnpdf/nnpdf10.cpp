// NNPDF 1.x backend: members on 60 x nodes by 50 Q^2 nodes, evaluated on a
// window of 4 x 4 nodes by Neville's cubic along ln Q^2 at each of the four x
// nodes, then along x (ln x below x = 0.1).
#include <cmath>
#include <cstdint>
#include <string>

#include "core/backend.hpp"
#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/nnpdf.h"
#include "nnpdf/evaluate.hpp"
#include "nnpdf/store.hpp"

namespace kelvor::nnpdf {

namespace {

constexpr int x_nodes = 60;
constexpr int window = 4;
constexpr double log_x_below = 0.1;
constexpr const char* window_heading = "Error in grids";

// Row lanes: window x node r, flavour p at lane r * 13 + p. The x pass runs
// over 16 lanes, the last three zero.
constexpr int row_lanes = window * flavours;
constexpr int x_lanes = 16;

[[noreturn]] void no_member(std::int32_t nset, std::int32_t m) {
    frame::message()
        .text("nnpdfintevolve: slot " + std::to_string(nset) + " holds no NNPDF 1.x member " +
              std::to_string(m))
        .emit();
    frame::stop();
}

// The thirteen densities from the window starting at x node x0 and Q^2 node
// q0 (from 1) with abscissae xa, qa at (u, v): along ln Q^2 at each window x
// node for all flavours at once, then along x through the four row values.
KELVOR_NNPDF_LANES
void interpolate(const GridSet& set, std::int32_t m, int x0, int q0, const double* xa,
                 const double* qa, double u, double v, double* f) {
    double rows[window][row_lanes];
    for (int r = 0; r < window; ++r) {
        const double* run = set.at(m, x0 - 1 + r, q0 - 1);
        for (int k = 0; k < window; ++k)
            for (int p = 0; p < flavours; ++p) rows[k][r * flavours + p] = run[k * flavours + p];
    }
    double at_v[row_lanes];
    neville_lanes<window, row_lanes>(qa, v, rows, at_v);

    double cols[window][x_lanes] = {};
    for (int r = 0; r < window; ++r)
        for (int p = 0; p < flavours; ++p) cols[r][p] = at_v[r * flavours + p];
    double result[x_lanes];
    neville_lanes<window, x_lanes>(xa, u, cols, result);
    for (int p = 0; p < flavours; ++p) f[p] = result[p];
}

}  // namespace

}  // namespace kelvor::nnpdf

using namespace kelvor::nnpdf;

extern "C" {

void nnpdfintread(int32_t* nset) { read_section(*nset, nnpdf10); }

void nnpdfintinit(int32_t* nset, double*, double* Q2fit) { init_slot(*nset, Q2fit); }

void nnpdfintpdf(int32_t* mem) { check_member(*mem, nnpdf10); }

void nnpdfintevolve(double* x, double* Q, double* f) {
    const double X = *x;
    const double q2 = *Q * *Q;
    nnpdf10evscale.values[1] = q2;
    const std::int32_t m = NAME.mem;
    std::int32_t s = 0;
    getnset(&s);
    check_range(X, q2, s, m);
    const GridSet* set = evaluation_set(s, m, nnpdf10);
    if (set == nullptr) no_member(s, m);

    const int iq = bracket(q2_places, set->q2.data(), q2);
    const int ix = bracket(x_nodes, set->x.data(), X);
    int ixia[window], iqia[window];
    const int x0 = window_of_four(ix, x_nodes), q0 = window_of_four(iq, q2_places);
    for (int k = 0; k < window; ++k) {
        ixia[k] = x0 + k;
        iqia[k] = q0 + k;
    }
    check_window(ixia, window, x_nodes, window_heading, "I, IXIA(I) = ");
    check_window(iqia, window, q2_places, window_heading, "J, IXIA(J) = ");

    const bool log_x = X < log_x_below;
    const double u = log_x ? std::log(X) : X;
    const double v = std::log(q2);
    double xa[window], qa[window];
    for (int k = 0; k < window; ++k) {
        const auto i = static_cast<std::size_t>(ixia[k] - 1);
        xa[k] = log_x ? set->ln_x[i] : set->x[i];
        qa[k] = set->ln_q2[static_cast<std::size_t>(iqia[k] - 1)];
    }

    interpolate(*set, m, ixia[0], iqia[0], xa, qa, u, v, f);
}

void nnpdfintalfa(double* alfas, double* Q) { *alfas = slot_alphas(Q); }

}  // extern "C"

namespace kelvor::core {

namespace {
void init(std::int32_t* nset) {
    double eorder = 0.0, q2fit = 0.0;
    nnpdfintinit(nset, &eorder, &q2fit);
}
void evolve(double* x, double* Q, double* f, double*) { nnpdfintevolve(x, Q, f); }
double alfa(double* Q) {
    double alfas = 0.0;
    nnpdfintalfa(&alfas, Q);
    return alfas;
}
}  // namespace

extern const Backend nnpdf10_backend{.key = "nnpdf10",
                                     .read = nnpdfintread,
                                     .init = init,
                                     .pdf = nnpdfintpdf,
                                     .evolve = evolve,
                                     .alfa = alfa,
                                     .member_from_name_block = true,
                                     .set_aside = kelvor::nnpdf::set_aside,
                                     .put_back = kelvor::nnpdf::put_back};

}  // namespace kelvor::core
