// NNPDF 1.x backend: members on 60 x nodes by 50 Q^2 nodes, evaluated on a
// window of 4 x 4 nodes by Neville's cubic along ln Q^2 at each of the four x
// nodes, then along x (ln x below x = 0.1).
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

constexpr int x_nodes = 60;
constexpr int q2_window = 4;
constexpr const char* window_heading = "Error in grids";

// Named for its format: clang gives the resolver of a cloned function external
// linkage, so clones of one name in two files would clash.
KELVOR_NNPDF_LANES
void interpolate_10(const GridSet& set, std::int32_t m, int x0, int q0, const double* xa,
                 const double* qa, double u, double v, double* f) {
    interpolate_window<q2_window>(set, m, x0, q0, xa, qa, u, v, f);
}

// x*f of a member of one of this format's sets: what the set form and the
// evolve operation run.
void evaluate_10(const GridSet& set, std::int32_t m, double x, double Q, double* f) {
    evaluate_window<x_nodes, q2_window, interpolate_10>(set, m, x, Q, window_heading, f);
}

std::shared_ptr<const core::SetData> open_10(const core::SetSource& source) {
    return open_section(source, nnpdf10);
}

void attach_10(std::int32_t nset, std::shared_ptr<const core::SetData> set) {
    attach_set(nset, std::move(set), nnpdf10);
}

void xfx_10(const core::SetData& set, std::int32_t member, double x, double Q, double* f, double*) {
    evaluate_10(static_cast<const GridSet&>(set), member, x, Q, f);
}

double alphas_10(const core::SetData& set, std::int32_t, double Q) {
    return set_alphas(static_cast<const GridSet&>(set), Q);
}

}  // namespace

}  // namespace kelvor::nnpdf

using namespace kelvor::nnpdf;

extern "C" {

void nnpdfintread(int32_t* nset) { read_section(*nset, nnpdf10); }

void nnpdfintinit(int32_t* nset, double*, double* Q2fit) { init_slot(*nset, Q2fit); }

void nnpdfintpdf(int32_t* mem) { check_member(*mem, nnpdf10); }

void nnpdfintevolve(double* x, double* Q, double* f) {
    evolve_window<evaluate_10>(nnpdf10, x, Q, f);
}

void nnpdfintalfa(double* alfas, double* Q) { *alfas = slot_alphas(Q); }

}  // extern "C"

namespace kelvor::core {

extern const Backend nnpdf10_backend{.key = "nnpdf10",
                                     .read = nnpdfintread,
                                     .init = frame::init_of<nnpdfintinit>,
                                     .pdf = nnpdfintpdf,
                                     .evolve = frame::evolve_of<nnpdfintevolve>,
                                     .alfa = frame::alfa_of<nnpdfintalfa>,
                                     .member_from_name_block = true,
                                     .set_aside = kelvor::nnpdf::set_aside,
                                     .put_back = kelvor::nnpdf::put_back,
                                     .open = kelvor::nnpdf::open_10,
                                     .attach = kelvor::nnpdf::attach_10,
                                     .xfx = kelvor::nnpdf::xfx_10,
                                     .alphas = kelvor::nnpdf::alphas_10};

}  // namespace kelvor::core
