// NNPDF 2.0 backend: members on 100 x nodes by 50 Q^2 nodes in the grid store
// of the NNPDF 1.x backend, evaluated on a window of 4 x 2 nodes: a straight
// line in ln Q^2 at each of the four x nodes, then Neville's cubic along x
// (ln x below x = 0.1).
#include <cstdint>
#include <memory>
#include <utility>

#include "core/backend.hpp"
#include "frame/adapters.hpp"
#include "kelvor/nnpdf.h"
#include "nnpdf/evolve.hpp"
#include "nnpdf/store.hpp"

namespace kelvor::nnpdf {

namespace {

constexpr int x_nodes = 100;
constexpr int q2_window = 2;
constexpr const char* window_heading = "Error in grids! ";

// Named for its format: clang gives the resolver of a cloned function external
// linkage, so clones of one name in two files would clash.
KELVOR_NNPDF_LANES
void interpolate_20(const GridSet& set, std::int32_t m, int x0, int q0, const double* xa,
                 const double* qa, double u, double v, double* f) {
    interpolate_window<q2_window>(set, m, x0, q0, xa, qa, u, v, f);
}

// x*f of a member of one of this format's sets: what the set form and the
// evolve operation run.
void evaluate_20(const GridSet& set, std::int32_t m, double x, double Q, double* f) {
    evaluate_window<x_nodes, q2_window, interpolate_20>(set, m, x, Q, window_heading, f);
}

std::shared_ptr<const core::SetData> open_20(const core::SetSource& source) {
    return open_section(source, nnpdf20);
}

void attach_20(std::int32_t nset, std::shared_ptr<const core::SetData> set) {
    attach_set(nset, std::move(set), nnpdf20);
}

void xfx_20(const core::SetData& set, std::int32_t member, double x, double Q, double* f, double*) {
    evaluate_20(static_cast<const GridSet&>(set), member, x, Q, f);
}

double alphas_20(const core::SetData& set, std::int32_t, double Q) {
    return set_alphas(static_cast<const GridSet&>(set), Q);
}

}  // namespace

}  // namespace kelvor::nnpdf

using namespace kelvor::nnpdf;

extern "C" {

void nnpdfint20read(int32_t* nset) { read_section(*nset, nnpdf20); }

void nnpdfint20init(int32_t* nset, double*, double* Q2fit) { init_slot(*nset, Q2fit); }

void nnpdfint20pdf(int32_t* mem) { check_member(*mem, nnpdf20); }

void nnpdfint20evolve(double* x, double* Q, double* f) {
    evolve_window<evaluate_20>(nnpdf20, x, Q, f);
}

void nnpdfint20alfa(double* alfas, double* Q) { *alfas = slot_alphas(Q); }

}  // extern "C"

namespace kelvor::core {

extern const Backend nnpdf20_backend{.key = "nnpdf20",
                                     .read = nnpdfint20read,
                                     .init = frame::init_of<nnpdfint20init>,
                                     .pdf = nnpdfint20pdf,
                                     .evolve = frame::evolve_of<nnpdfint20evolve>,
                                     .alfa = frame::alfa_of<nnpdfint20alfa>,
                                     .member_from_name_block = true,
                                     .set_aside = kelvor::nnpdf::set_aside,
                                     .put_back = kelvor::nnpdf::put_back,
                                     .open = kelvor::nnpdf::open_20,
                                     .attach = kelvor::nnpdf::attach_20,
                                     .xfx = kelvor::nnpdf::xfx_20,
                                     .alphas = kelvor::nnpdf::alphas_20};

}  // namespace kelvor::core
