// Sets as objects against slots: ns per evaluation of one member through a
// handle (kelvor_xfx) and through a slot (evolvepdfm) for MSTW, CTEQ6, H1,
// NNPDF 2.0 and MRST2006, at the same random points inside each lattice, with
// GSL's 2-D bicubic of 13 flavours on a 64 x 48 lattice as the common
// yardstick. The ratio slot/handle of one family is its handle path's gain.
// The program is linked to the shared library alone, as a user's is; its
// sets are written by kelvor-mkset into a directory removed at exit.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kelvor/kelvor.h"

#ifdef KELVOR_BENCH_WITH_GSL
#include <gsl/gsl_interp2d.h>
#include <gsl/gsl_spline2d.h>
#endif

namespace {

struct Family {
    const char* key;
    double xlo, qlo, qhi;  // points inside the lattice the writer makes
};
constexpr std::array<Family, 5> families = {{{"mstw", 1e-5, 1.5, 1e3},
                                             {"cteq6", 1e-5, 1.5, 1e3},
                                             {"h1", 1e-4, 1.5, 300.0},
                                             {"nnpdf20", 1e-5, 2.0, 1e3},
                                             {"mrst2006", 1e-5, 1.5, 1e3}}};

struct Point {
    double x, Q;
};

// 4096 points even in ln x over [xlo, 0.9] and in ln Q over [qlo, qhi].
std::vector<Point> random_points(double xlo, double qlo, double qhi) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> lx(std::log(xlo), std::log(0.9)),
        lq(std::log(qlo), std::log(qhi));
    std::vector<Point> p(4096);
    for (Point& each : p) each = {std::exp(lx(rng)), std::exp(lq(rng))};
    return p;
}

template <class Fn>
void over_points(benchmark::State& state, const std::vector<Point>& points, Fn&& fn) {
    std::size_t n = 0;
    for (auto _ : state) {
        Point p = points[n++ & (points.size() - 1)];
        fn(p);
    }
}

// The run's set directory, removed at exit.
const std::filesystem::path& directory() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvor-set-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::exit(1);
        std::atexit([] { std::filesystem::remove_all(directory()); });
        return std::filesystem::path(pattern);
    }();
    return dir;
}

// The family's set (members 0..4), written once per run.
const std::string& path_of(const Family& f) {
    static std::map<std::string, std::string> paths;
    std::string& p = paths[f.key];
    if (p.empty()) {
        p = (directory() / (std::string(f.key) + ".set")).string();
        const std::string command = std::string(KELVOR_MKSET) + " " + f.key + " '" + p +
                                    "' --members=4 --name=BENCH" + f.key + " > /dev/null";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "set_bench: %s failed\n", command.c_str());
            std::exit(1);
        }
    }
    return p;
}

const std::vector<Point>& points_of(const Family& f) {
    static std::map<std::string, std::vector<Point>> points;
    auto& p = points[f.key];
    if (p.empty()) p = random_points(f.xlo, f.qlo, f.qhi);
    return p;
}

void BM_Handle(benchmark::State& state, const Family& f) {
    kelvor_set* set = kelvor_open(path_of(f).c_str());
    if (!set) return state.SkipWithError(kelvor_error());
    double out[13];
    over_points(state, points_of(f), [&](Point& p) {
        kelvor_xfx(set, 3, p.x, p.Q, out);
        benchmark::DoNotOptimize(out);
    });
    kelvor_close(set);
}

void BM_Slot(benchmark::State& state, const Family& f) {
    std::int32_t slot = 1, member = 3;
    const std::string& path = path_of(f);
    initpdfsetbynamem(&slot, path.data(), path.size());
    initpdfm(&slot, &member);
    double out[13];
    over_points(state, points_of(f), [&](Point& p) {
        evolvepdfm(&slot, &p.x, &p.Q, out);
        benchmark::DoNotOptimize(out);
    });
}

#ifdef KELVOR_BENCH_WITH_GSL
void BM_GslBicubic13(benchmark::State& state) {
    constexpr std::size_t nx = 64, nq = 48, np = 13;
    std::vector<double> lx(nx), lq(nq), z(nx * nq);
    for (std::size_t i = 0; i < nx; ++i) lx[i] = std::log(1e-5) * (1.0 - static_cast<double>(i) / (nx - 1));
    for (std::size_t j = 0; j < nq; ++j)
        lq[j] = std::log(1.5) + (std::log(1e3) - std::log(1.5)) * static_cast<double>(j) / (nq - 1);
    std::array<gsl_spline2d*, np> splines;
    for (std::size_t k = 0; k < np; ++k) {
        for (std::size_t i = 0; i < nx; ++i)
            for (std::size_t j = 0; j < nq; ++j)
                z[j * nx + i] = std::exp(-lx[i] * 0.1 * static_cast<double>(k + 1)) * lq[j];
        splines[k] = gsl_spline2d_alloc(gsl_interp2d_bicubic, nx, nq);
        gsl_spline2d_init(splines[k], lx.data(), lq.data(), z.data(), nx, nq);
    }
    gsl_interp_accel* xacc = gsl_interp_accel_alloc();
    gsl_interp_accel* yacc = gsl_interp_accel_alloc();
    double out[np];
    over_points(state, random_points(1e-5, 1.5, 1e3), [&](Point& p) {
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
