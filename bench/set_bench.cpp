// Sets as objects against slots: ns per evaluation of one member through a
// handle (kelvor_xfx) and through a slot (evolvepdfm) for each family of the
// build with a set form, at the same random points inside its lattice, with
// GSL's 2-D bicubic of 13 flavours on a 64 x 48 lattice as the common yardstick.
// The ratio slot/handle of one family is its handle path's gain.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/support.hpp"
#include "core/backend.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/set.h"

#ifdef KELVOR_BENCH_WITH_GSL
#include <gsl/gsl_interp2d.h>
#include <gsl/gsl_spline2d.h>
#endif

namespace {

namespace kb = kelvor::bench;

struct Family {
    const char* key;
    double xlo, qlo, qhi;  // points inside the lattice the writer makes
};
constexpr std::array<Family, 5> families = {{{"mstw", 1e-5, 1.5, 1e3},
                                             {"cteq6", 1e-5, 1.5, 1e3},
                                             {"h1", 1e-4, 1.5, 300.0},
                                             {"nnpdf20", 1e-5, 2.0, 1e3},
                                             {"mrst2006", 1e-5, 1.5, 1e3}}};

// The family's set (members 0..4), written once per run.
const std::string& path_of(const Family& f) {
    static std::map<std::string, std::string> paths;
    std::string& p = paths[f.key];
    if (p.empty()) p = kb::write_set(f.key, std::string(f.key) + ".set", std::string("BENCH") + f.key, 4);
    return p;
}

const std::vector<kb::Point>& points_of(const Family& f) {
    static std::map<std::string, std::vector<kb::Point>> points;
    auto& p = points[f.key];
    if (p.empty()) p = kb::random_points(f.xlo, 0.9, f.qlo, f.qhi);
    return p;
}

bool has_set_form(const Family& f) {
    const auto* b = kelvor::core::find_backend(f.key);
    return b != nullptr && b->open != nullptr;
}

void BM_Handle(benchmark::State& state, const Family& f) {
    if (!has_set_form(f)) return state.SkipWithError("no set form");
    kelvor_set* set = kelvor_open(path_of(f).c_str());
    if (!set) return state.SkipWithError(kelvor_error());
    double out[13];
    kb::over_points(state, points_of(f), [&](kb::Point& p) {
        kelvor_xfx(set, 3, p.x, p.Q, out);
        benchmark::DoNotOptimize(out);
    });
    kelvor_close(set);
}

void BM_Slot(benchmark::State& state, const Family& f) {
    kb::hold(1, path_of(f), 3);
    kb::evolvepdfm_over(state, 1, points_of(f));
}

#ifdef KELVOR_BENCH_WITH_GSL
void BM_GslBicubic13(benchmark::State& state) {
    constexpr std::size_t nx = 64, nq = 48, np = 13;
    std::vector<double> lx(nx), lq(nq), z(nx * nq);
    for (std::size_t i = 0; i < nx; ++i) lx[i] = std::log(1e-5) * (1.0 - static_cast<double>(i) / (nx - 1));
    for (std::size_t j = 0; j < nq; ++j) lq[j] = std::log(1.5) + (std::log(1e3) - std::log(1.5)) * static_cast<double>(j) / (nq - 1);
    std::array<gsl_spline2d*, np> splines;
    for (std::size_t k = 0; k < np; ++k) {
        for (std::size_t i = 0; i < nx; ++i)
            for (std::size_t j = 0; j < nq; ++j) z[j * nx + i] = std::exp(-lx[i] * 0.1 * static_cast<double>(k + 1)) * lq[j];
        splines[k] = gsl_spline2d_alloc(gsl_interp2d_bicubic, nx, nq);
        gsl_spline2d_init(splines[k], lx.data(), lq.data(), z.data(), nx, nq);
    }
    gsl_interp_accel* xacc = gsl_interp_accel_alloc();
    gsl_interp_accel* yacc = gsl_interp_accel_alloc();
    double out[np];
    kb::over_points(state, kb::random_points(1e-5, 0.9, 1.5, 1e3), [&](kb::Point& p) {
        const double x = std::log(p.x), y = std::log(p.Q);
        for (std::size_t k = 0; k < np; ++k) out[k] = gsl_spline2d_eval(splines[k], x, y, xacc, yacc);
        benchmark::DoNotOptimize(out);
    });
    for (auto* s : splines) gsl_spline2d_free(s);
    gsl_interp_accel_free(xacc);
    gsl_interp_accel_free(yacc);
}
BENCHMARK(BM_GslBicubic13);
#endif

const bool registered = [] {
    for (const Family& f : families) {
        benchmark::RegisterBenchmark((std::string("BM_Slot/") + f.key).c_str(), BM_Slot, f);
        benchmark::RegisterBenchmark((std::string("BM_Handle/") + f.key).c_str(), BM_Handle, f);
    }
    return true;
}();

}  // namespace
