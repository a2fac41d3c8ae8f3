// A02M backend: the lattice, table and splines of the ABKM09 backend
// (fits/abkm09/lattice.hpp) for members 0..17, with each density column
// divided by a large-x factor (1 - x)^n at read and multiplied by it again
// after interpolation; the densities are frozen below Q^2 = 0.8 and above
// 2e8, and alpha_s is linear in s. A set, once read, is evaluated for any
// member by slots and handles alike; each slot keeps the member selected for
// it.
#include "kelvor/a02m.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "core/backend.hpp"
#include "fits/abkm09/lattice.hpp"
#include "frame/adapters.hpp"
#include "frame/fatal.hpp"
#include "frame/reader.hpp"
#include "frame/slot_stores.hpp"
#include "kelvor/kelvor.h"

namespace kelvor::a02m {

using namespace kelvor::abkm09;

namespace {

// The large-x exponents of the columns: alpha_s, u - ubar, d - dbar, g,
// ubar, s, dbar, c, b, t.
const Family a02m{.read_entry = "a02mread",
                  .label = "A02M",
                  .pdf_title = "A02M PDF set:",
                  .npar = 17,
                  .nexp = {0, 3, 4, 5, 5, 5, 5, 5, 5, 5}};

SlotTables stores;

constexpr double q2_low = 0.8;
constexpr double q2_high = 2e8;

// s at the upper end of the range, with either Lambda^2
const double s_high = s_of(q2_high);
const double s_single_high = s_single_of(q2_high);

// x*f of member m at (x, Q) into f[0..12], with the range warnings.
void evaluate(const SplineTable& t, int m, double x, double Q, double* f) {
    const double q2 = Q * Q;
    double xc = 0.0;
    XPlace at{};
    if (!evolve_place(x, q2, q2_low, q2_high, f, xc, at)) return;

    const double s = q2 < q2_low ? s_origin : q2 > q2_high ? s_high : s_of(q2);
    const SWeights w = weights_at(place_in_s((s - s_origin) / t.dels));
    double r[densities];
    densities_in_s(t, m, at, w, r);

    // the large-x factors of the clamped x
    const double y = 1.0 - xc;
    double factor[6];
    for (int n = 3; n <= 5; ++n) factor[n] = ipow(y, n);
    for (int k = 0; k < densities; ++k) r[k] = r[k] * factor[a02m.nexp[static_cast<std::size_t>(k + 1)]];

    assemble(r, f);
}

// alpha_s of member m at Q, with the range warning: linear in s.
[[gnu::always_inline]] inline double alphas_at(const SplineTable& t, int m, double Q) {
    const double q2 = Q * Q;
    if (q2 < q2_low || q2 > q2_high) warn_q2(q2);
    if (std::isnan(q2)) return std::numeric_limits<double>::quiet_NaN();
    const double s = q2 < q2_low ? s_single_origin : q2 > q2_high ? s_single_high : s_single_of(q2);
    const SPlace p = place_in_s((s - s_single_origin) / t.dels);
    return (1.0 - p.ds) * t.alpha(m, p.is) + p.ds * t.alpha(m, p.is + 1);
}

std::shared_ptr<const core::SetData> a02m_open(const core::SetSource& source) {
    return open_table(source.reader, a02m);
}

void a02m_attach(std::int32_t nset, std::shared_ptr<const core::SetData> set) {
    attach_table(stores, nset, std::move(set));
}

void a02m_xfx(const core::SetData& set, std::int32_t member, double x, double Q, double* f,
              double*) {
    evaluate(static_cast<const SplineTable&>(set), member, x, Q, f);
}

double a02m_alphas(const core::SetData& set, std::int32_t member, double Q) {
    return alphas_at(static_cast<const SplineTable&>(set), member, Q);
}

}  // namespace

}  // namespace kelvor::a02m

using namespace kelvor::a02m;

extern "C" {

void a02mread(std::int32_t* nset) {
    kelvor::frame::slot_index(*nset, "a02mread");
    a02m_attach(*nset, a02m_open(kelvor::core::slot_source(*nset)));
}

void a02minit() { initialise_slot(stores, "a02minit", a02m); }

void a02mpdf(std::int32_t* mem) { select_member(stores, "a02mpdf", a02m, *mem); }

void a02mevolve(double* x, double* Q, double* f) {
    const SlotTable& held = current_table(stores, "a02mevolve", "a02minit", a02m);
    evaluate(*held.table, held.pdfmem, *x, *Q, f);
}

void a02malfa(double* alfas, double* Q) {
    const SlotTable& held = current_table(stores, "a02malfa", "a02minit", a02m);
    *alfas = alphas_at(*held.table, held.pdfmem, *Q);
}

}  // extern "C"

namespace kelvor::core {

extern const Backend a02m_backend{.key = "a02m",
                                  .read = a02mread,
                                  .init = frame::init_of<a02minit>,
                                  .pdf = a02mpdf,
                                  .evolve = frame::evolve_of<a02mevolve>,
                                  .alfa = frame::alfa_of<a02malfa>,
                                  .set_aside = frame::set_aside_of<stores>,
                                  .put_back = frame::put_back_of<stores>,
                                  .open = a02m_open,
                                  .attach = a02m_attach,
                                  .xfx = a02m_xfx,
                                  .alphas = a02m_alphas};

}  // namespace kelvor::core
