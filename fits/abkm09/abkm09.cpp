// ABKM09 backend: alpha_s and nine densities for members 0..25 on the
// built-in lattice of 99 x places by 20 Q^2 nodes, cubic splines along x
// made at read, quadratic interpolation in s = ln ln(Q^2/0.04), and below
// Q^2 = 1 a cubic in Q^2 that vanishes at Q^2 = 0. A set, once read, is
// evaluated for any member by slots and handles alike; each slot keeps the
// member selected for it (lattice.hpp has what A02M shares).
#include "kelvor/abkm09.h"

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

namespace kelvor::abkm09 {

namespace {

const Family abkm09{.read_entry = "abkm09read",
                    .label = "ABKM09",
                    .pdf_title = "ABKM09 PDF set:",
                    .npar = 25,
                    .nexp = {}};

SlotTables stores;

constexpr double q2_low = 1.0;   // below: the cubic continuation
constexpr double q2_high = 2e8;  // above: the last node

// The divisors of the continuation's central differences: 0.1 in single
// precision, and its square formed in double precision.
constexpr double tenth_single = static_cast<double>(0.1f);        // 0.10000000149011612
constexpr double hundredth_single = tenth_single * tenth_single;  // 0.010000000298023226

// x*f of member m at (x, Q) into f[0..12], with the range warnings.
void evaluate(const SplineTable& t, int m, double x, double Q, double* f) {
    const double q2 = Q * Q;
    double xc = 0.0;
    XPlace at{};
    if (!evolve_place(x, q2, q2_low, q2_high, f, xc, at)) return;

    double r[densities];
    if (q2 >= q2_low) {
        const double q2c = std::fmin(q2, q2_high);
        const SWeights w = weights_at(place_in_s((s_of(q2c) - s_origin) / t.dels));
        densities_in_s(t, m, at, w, r);
    } else {
        // F at Q^2 = 1.1, 1.0, 0.9, all between the first two nodes
        double v1[densities], v2[densities];
        row_values(t.row(m, at.ix, 1), at.dx, v1);
        row_values(t.row(m, at.ix, 2), at.dx, v2);
        const SWeights& w11 = t.below_one[0];
        const SWeights& w10 = t.below_one[1];
        const SWeights& w09 = t.below_one[2];
        const double q4 = q2 * q2;
        const double q6 = q2 * q4;
        for (int k = 0; k < densities; ++k) {
            const double f11 = in_s(w11, 0.0, v1[k], v2[k]);
            const double f10 = in_s(w10, 0.0, v1[k], v2[k]);
            const double f09 = in_s(w09, 0.0, v1[k], v2[k]);
            const double d1 = (f11 - f09) * 0.5 / tenth_single;
            const double d2 = (f11 + f09 - 2.0 * f10) / hundredth_single;
            const double c3 = (2.0 * f10 - 2.0 * d1 + d2) / 2.0;
            const double c2 = d2 / 2.0 - 3.0 * c3;
            const double c1 = d1 - 2.0 * c2 - 3.0 * c3;
            r[k] = c1 * q2 + c2 * q4 + c3 * q6;
        }
    }

    assemble(r, f);
}

// s at the ends of the range, with the single-precision Lambda^2 of alpha_s
const double s_single_low = s_single_of(q2_low);
const double s_single_high = s_single_of(q2_high);

// alpha_s of member m at Q, with the range warning.
[[gnu::always_inline]] inline double alphas_at(const SplineTable& t, int m, double Q) {
    const double q2 = Q * Q;
    if (q2 < q2_low || q2 > q2_high) warn_q2(q2);
    if (std::isnan(q2)) return std::numeric_limits<double>::quiet_NaN();
    const double s = q2 < q2_low ? s_single_low : q2 > q2_high ? s_single_high : s_single_of(q2);
    const SWeights w = weights_at(place_in_s((s - s_single_origin) / t.dels));
    return in_s(w, w.linear ? 0.0 : t.alpha(m, w.is - 1), t.alpha(m, w.is), t.alpha(m, w.is + 1));
}

std::shared_ptr<const core::SetData> abkm09_open(const core::SetSource& source) {
    return open_table(source.reader, abkm09);
}

void abkm09_attach(std::int32_t nset, std::shared_ptr<const core::SetData> set) {
    attach_table(stores, nset, std::move(set));
}

void abkm09_xfx(const core::SetData& set, std::int32_t member, double x, double Q, double* f,
                double*) {
    evaluate(static_cast<const SplineTable&>(set), member, x, Q, f);
}

double abkm09_alphas(const core::SetData& set, std::int32_t member, double Q) {
    return alphas_at(static_cast<const SplineTable&>(set), member, Q);
}

}  // namespace

}  // namespace kelvor::abkm09

using namespace kelvor::abkm09;

extern "C" {

void abkm09read(std::int32_t* nset) {
    kelvor::frame::slot_index(*nset, "abkm09read");
    abkm09_attach(*nset, abkm09_open(kelvor::core::slot_source(*nset)));
}

void abkm09init() { initialise_slot(stores, "abkm09init", abkm09); }

void abkm09pdf(std::int32_t* mem) { select_member(stores, "abkm09pdf", abkm09, *mem); }

void abkm09evolve(double* x, double* Q, double* f) {
    const SlotTable& held = current_table(stores, "abkm09evolve", "abkm09init", abkm09);
    evaluate(*held.table, held.pdfmem, *x, *Q, f);
}

void abkm09alfa(double* alfas, double* Q) {
    const SlotTable& held = current_table(stores, "abkm09alfa", "abkm09init", abkm09);
    *alfas = alphas_at(*held.table, held.pdfmem, *Q);
}

}  // extern "C"

namespace kelvor::core {

extern const Backend abkm09_backend{.key = "abkm09",
                                    .read = abkm09read,
                                    .init = frame::init_of<abkm09init>,
                                    .pdf = abkm09pdf,
                                    .evolve = frame::evolve_of<abkm09evolve>,
                                    .alfa = frame::alfa_of<abkm09alfa>,
                                    .set_aside = frame::set_aside_of<stores>,
                                    .put_back = frame::put_back_of<stores>,
                                    .open = abkm09_open,
                                    .attach = abkm09_attach,
                                    .xfx = abkm09_xfx,
                                    .alphas = abkm09_alphas};

}  // namespace kelvor::core
