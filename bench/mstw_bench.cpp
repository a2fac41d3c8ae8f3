// MSTW backend: ns per evolve call at random points inside the lattice and
// below Q^2 = 1, beside GSL's 2-D bicubic over the same 12 combinations (when
// built with mstw_bench.cmake); load time and MB/s of a 41-member set; memory
// held by one loaded slot.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "kelvor/kelvor.h"
#include "kelvor/mstw.h"
#include "mstw/q2_nodes.hpp"
#include "mstw/storage.hpp"
#include "tools/set_writer.hpp"

#ifdef KELVOR_BENCH_WITH_GSL
#include <gsl/gsl_interp2d.h>
#include <gsl/gsl_spline2d.h>
#endif

namespace {

namespace m = kelvor::mstw;

constexpr int members = 40;  // nmem: a 41-member set

std::filesystem::path bench_dir() {
    return std::filesystem::temp_directory_path() / ("kelvor-mstw-bench-" + std::to_string(getpid()));
}

// The 41-member set, written once into a temporary directory removed at exit.
const std::string& set_path() {
    static const std::string path = [] {
        const auto dir = bench_dir();
        std::filesystem::create_directories(dir);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(bench_dir(), ec);
        });
        std::string p = (dir / "bench41.QXgrid").string();
        kelvor::tools::SetOptions options;
        options.members = members;
        options.name = "bench41";
        if (!kelvor::tools::write_set("mstw", p, options)) std::abort();
        return p;
    }();
    return path;
}

void load(int nset) {
    std::int32_t n = nset;
    initpdfsetbynamem(&n, set_path().data(), set_path().size());
}

// Slot 1 holds the set, current, member 0.
void ensure_loaded() {
    static const bool loaded = [] {
        load(1);
        double x = 0.1, Q = 10, f[13], photon;
        std::int32_t n = 1;
        evolvepdfphotonm(&n, &x, &Q, f, &photon);  // makes slot 1 current
        return true;
    }();
    (void)loaded;
}

struct Point {
    double x, Q;
};

// Random points even in log10 x and log10 Q^2.
std::vector<Point> points(double lq_lo, double lq_hi) {
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> lx(-6.0, 0.0), lq(lq_lo, lq_hi);
    std::vector<Point> p(4096);
    for (Point& each : p) each = {std::pow(10.0, lx(random)), std::sqrt(std::pow(10.0, lq(random)))};
    return p;
}

void evolve_at(benchmark::State& state, const std::vector<Point>& p) {
    ensure_loaded();
    double f[13], photon;
    std::size_t i = 0;
    for (auto _ : state) {
        Point pt = p[i++ & 4095];
        mstwevolve(&pt.x, &pt.Q, f, &photon);
        benchmark::DoNotOptimize(f);
        benchmark::DoNotOptimize(photon);
    }
}

void BM_mstwevolve_inside(benchmark::State& state) { evolve_at(state, points(0.0, 9.0)); }
void BM_mstwevolve_below_q2_1(benchmark::State& state) { evolve_at(state, points(-2.0, 0.0)); }

// The same through the public slot interface (slot lookup and dispatch added).
void BM_evolvepdfphotonm_inside(benchmark::State& state) {
    ensure_loaded();
    const auto p = points(0.0, 9.0);
    double f[13], photon;
    std::int32_t n = 1;
    std::size_t i = 0;
    for (auto _ : state) {
        Point pt = p[i++ & 4095];
        evolvepdfphotonm(&n, &pt.x, &pt.Q, f, &photon);
        benchmark::DoNotOptimize(f);
    }
}

#ifdef KELVOR_BENCH_WITH_GSL
// GSL's bicubic over the member's lattice in (log10 x, log10 Q^2), one spline
// per combination sharing the accelerators, at the same points.
void BM_gsl_bicubic_12_inside(benchmark::State& state) {
    const kelvor::tools::ReferenceModel model;
    m::Q2Nodes nodes;
    m::place_threshold_nodes(model.charm_mass, model.bottom_mass, nodes);
    std::vector<double> lx(m::nx), lq(m::nq);
    for (int n = 0; n < m::nx; ++n) lx[n] = std::log10(m::xx[n]);
    for (int q = 0; q < m::nq; ++q) lq[q] = std::log10(nodes.qq[q]);
    std::array<gsl_spline2d*, m::np> splines;
    std::vector<double> z(m::nx * m::nq);
    for (int ip = 0; ip < m::np; ++ip) {
        for (int n = 0; n < m::nx; ++n)
            for (int q = 0; q < m::nq; ++q) {
                const int flavour = ip < 6 ? ip : 1;  // values only need to be smooth
                z[q * m::nx + n] = model.xf(flavour, m::xx[n], nodes.qq[q]) * (1 + 0.01 * ip);
            }
        splines[ip] = gsl_spline2d_alloc(gsl_interp2d_bicubic, m::nx, m::nq);
        gsl_spline2d_init(splines[ip], lx.data(), lq.data(), z.data(), m::nx, m::nq);
    }
    gsl_interp_accel* xacc = gsl_interp_accel_alloc();
    gsl_interp_accel* yacc = gsl_interp_accel_alloc();
    const auto p = points(0.0, 9.0);
    double out[m::np];
    std::size_t i = 0;
    for (auto _ : state) {
        const Point pt = p[i++ & 4095];
        const double x = std::log10(pt.x), y = std::log10(pt.Q * pt.Q);
        for (int ip = 0; ip < m::np; ++ip) out[ip] = gsl_spline2d_eval(splines[ip], x, y, xacc, yacc);
        benchmark::DoNotOptimize(out);
    }
    for (auto* s : splines) gsl_spline2d_free(s);
    gsl_interp_accel_free(xacc);
    gsl_interp_accel_free(yacc);
}
BENCHMARK(BM_gsl_bicubic_12_inside);
#endif

long resident_bytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// Loading the 41-member set into slot 2; the counters give its size and the
// memory the slot holds (the resident growth is measured on the first load,
// into an empty slot). The time and MB/s are wall-clock, the CPU time that of
// the whole process.
void BM_mstwread_41_members(benchmark::State& state) {
    const std::string& path = set_path();
    const double file_bytes = double(std::filesystem::file_size(path));
    static long resident_growth = -1;
    if (resident_growth < 0) {
        const long before = resident_bytes();
        load(3);
        resident_growth = resident_bytes() - before;
    }
    for (auto _ : state) load(2);
    state.SetBytesProcessed(std::int64_t(file_bytes) * state.iterations());
    state.counters["file_MB"] = file_bytes / 1e6;
    state.counters["slot_bytes"] = double(m::slot_store(2)->bytes());
    state.counters["target_bytes"] = 12.0 * 41 * 63 * 47 * 16 * 8;
    state.counters["resident_growth_first_load"] = double(resident_growth);
}

}  // namespace

BENCHMARK(BM_mstwevolve_inside);
BENCHMARK(BM_mstwevolve_below_q2_1);
BENCHMARK(BM_evolvepdfphotonm_inside);
BENCHMARK(BM_mstwread_41_members)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
