// A02M backend: the lattice, table and splines of the ABKM09 backend
// (fits/abkm09/lattice.hpp) for members 0..17, with each density column
// divided by a large-x factor (1 - x)^n at read and multiplied by it again
// after interpolation; the densities are frozen below Q^2 = 0.8 and above
// 2e8, and alpha_s is linear in s. Each slot holds its own set and the
// member selected for it.
#include "kelvor/a02m.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "core/backend.hpp"
#include "fits/abkm09/lattice.hpp"
#include "frame/adapters.hpp"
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

}  // namespace

}  // namespace kelvor::a02m

using namespace kelvor::a02m;

extern "C" {

void a02mread(std::int32_t* nset) { read_into(stores, *nset, a02m); }

void a02minit() { initialise_slot(stores, "a02minit", a02m); }

void a02mpdf(std::int32_t* mem) { select_member(stores, "a02mpdf", a02m, *mem); }

void a02mevolve(double* x, double* Q, double* f) {
    const SplineTable& t = current_table(stores, "a02mevolve", "a02minit", a02m);
    const double q2 = *Q * *Q;
    double xc = 0.0;
    XPlace at{};
    if (!evolve_place(*x, q2, q2_low, q2_high, f, xc, at)) return;
    const int m = t.pdfmem;

    static const double s_high = s_of(q2_high);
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

void a02malfa(double* alfas, double* Q) {
    const SplineTable& t = current_table(stores, "a02malfa", "a02minit", a02m);
    const double q2 = *Q * *Q;
    if (q2 < q2_low || q2 > q2_high) warn_q2(q2);
    if (std::isnan(q2)) {
        *alfas = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    static const double s_high = s_single_of(q2_high);
    const double s = q2 < q2_low ? s_single_origin : q2 > q2_high ? s_high : s_single_of(q2);
    const SPlace p = place_in_s((s - s_single_origin) / t.dels);
    const int m = t.pdfmem;
    *alfas = (1.0 - p.ds) * t.alpha(m, p.is) + p.ds * t.alpha(m, p.is + 1);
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
                                  .put_back = frame::put_back_of<stores>};

}  // namespace kelvor::core
