// CTEQ6, CTEQ6.5 and GJR08 backends: ns per evolve call at random points
// inside the tables, beside GSL's 2-D bicubic over the same lattice and the
// same eight densities (when built with cteq_bench.cmake); load time and MB/s
// of a full set of each format; resident memory a loaded slot holds, beside
// the bytes of its table.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cteq/table.hpp"
#include "cteq/gjr08.hpp"
#include "kelvor/cteq.h"
#include "kelvor/kelvor.h"
#include "tools/set_writer.hpp"

#ifdef KELVOR_BENCH_WITH_GSL
#include <gsl/gsl_interp2d.h>
#include <gsl/gsl_spline2d.h>
#endif

namespace {

std::filesystem::path bench_dir() {
    return std::filesystem::temp_directory_path() / ("kelvor-cteq-bench-" + std::to_string(getpid()));
}

struct BenchSet {
    const char* family;
    const char* name;
    int members;
};
// Full sets of each format: 41 CTEQ6 members, 53 CTEQ6.5 members (the
// writer's lattices: 65 x 16 and 101 x 25 nodes), 27 GJR08 members with
// charm and bottom.
constexpr BenchSet cteq6_set{"cteq6", "CTEQ6BENCH", 40};
constexpr BenchSet cteq65_set{"cteq65", "CTEQ65BENCH", 52};
constexpr BenchSet gjr08_set{"gjr08", "GJR08VFbench", 26};
// A table of a few hundred bytes, to leave a slot holding almost nothing.
constexpr BenchSet tiny_set{"cteq6", "TINY", 0};

const std::string& path_of(const BenchSet& s) {
    static std::vector<std::pair<const BenchSet*, std::string>> written;
    for (const auto& [set, path] : written)
        if (set == &s) return path;
    const auto dir = bench_dir();
    if (written.empty()) {
        std::filesystem::create_directories(dir);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(bench_dir(), ec);
        });
    }
    kelvor::tools::SetOptions options;
    options.name = s.name;
    options.members = s.members;
    if (&s == &tiny_set) options.extra = {{"nxtop", "4"}, {"nttop", "3"}, {"nflmax", "0"}};
    std::string path = (dir / (std::string(s.name) + ".set")).string();
    if (!kelvor::tools::write_set(s.family, path, options)) std::abort();
    written.emplace_back(&s, path);
    return written.back().second;
}

// The set each slot holds (loads by any benchmark go through here).
const BenchSet* held[4] = {};

void load(int nset, const BenchSet& s) {
    std::int32_t n = nset;
    const std::string& p = path_of(s);
    initpdfsetbynamem(&n, p.data(), p.size());
    held[nset] = &s;
}

// The set in the slot, member 7 selected, that slot current.
void prepare(int nset, const BenchSet& s) {
    std::int32_t n = nset;
    if (held[nset] != &s) {
        load(nset, s);
        std::int32_t mem = 7;
        initpdfm(&n, &mem);
    }
    double x = 0.1, Q = 10.0, f[13];
    evolvepdfm(&n, &x, &Q, f);
}

struct Point {
    double x, Q;
};

// Points even in ln x and ln Q inside the table's ranges.
std::vector<Point> points(double xlo, double xhi, double qlo, double qhi) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> lx(std::log(xlo), std::log(xhi)), lq(std::log(qlo), std::log(qhi));
    std::vector<Point> p(4096);
    for (Point& each : p) each = {std::exp(lx(rng)), std::exp(lq(rng))};
    return p;
}
const std::vector<Point>& cteq_points() {
    static const auto p = points(1e-5, 0.95, 1.5, 5e4);
    return p;
}
const std::vector<Point>& gjr_points() {
    static const auto p = points(1e-8, 0.95, 1.0, 3000.0);
    return p;
}

template <void (*Evolve)(double*, double*, double*)>
void evolve_at(benchmark::State& state, const std::vector<Point>& p) {
    double f[13];
    std::size_t i = 0;
    for (auto _ : state) {
        Point pt = p[i++ & 4095];
        Evolve(&pt.x, &pt.Q, f);
        benchmark::DoNotOptimize(f);
    }
}

void BM_cteq6evolve(benchmark::State& state) {
    prepare(1, cteq6_set);
    evolve_at<cteq6evolve>(state, cteq_points());
}
void BM_cteq65evolve(benchmark::State& state) {
    prepare(2, cteq65_set);
    evolve_at<cteq65evolve>(state, cteq_points());
}
void BM_gjrevolve(benchmark::State& state) {
    prepare(3, gjr08_set);
    evolve_at<gjrevolve>(state, gjr_points());
}
// The same through the public slot interface (slot lookup and dispatch added).
void BM_evolvepdfm_cteq6(benchmark::State& state) {
    prepare(1, cteq6_set);
    std::int32_t n = 1;
    double f[13];
    std::size_t i = 0;
    for (auto _ : state) {
        Point pt = cteq_points()[i++ & 4095];
        evolvepdfm(&n, &pt.x, &pt.Q, f);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_cteq6evolve);
BENCHMARK(BM_cteq65evolve);
BENCHMARK(BM_gjrevolve);
BENCHMARK(BM_evolvepdfm_cteq6);

#ifdef KELVOR_BENCH_WITH_GSL
// Eight bicubic splines over one lattice, sharing the accelerators.
struct Splines {
    std::vector<gsl_spline2d*> s;
    gsl_interp_accel* xa = gsl_interp_accel_alloc();
    gsl_interp_accel* ya = gsl_interp_accel_alloc();
    Splines(const std::vector<double>& xs, const std::vector<double>& ys,
            const std::vector<std::vector<double>>& z) {
        for (const auto& each : z) {
            s.push_back(gsl_spline2d_alloc(gsl_interp2d_bicubic, xs.size(), ys.size()));
            gsl_spline2d_init(s.back(), xs.data(), ys.data(), each.data(), xs.size(), ys.size());
        }
    }
    ~Splines() {
        for (auto* each : s) gsl_spline2d_free(each);
        gsl_interp_accel_free(xa);
        gsl_interp_accel_free(ya);
    }
};

// GSL over a CTEQ table of the slot: the lattice in (x^0.3, t) from node 1
// on, the eight columns cteq6evolve and cteq65evolve read.
void gsl_over_cteq(benchmark::State& state, const kelvor::cteq::Table& t) {
    const int nx = t.nxtop, nt = t.nttop + 1;
    std::vector<double> xs(t.xvpow.begin() + 1, t.xvpow.end()), ts = t.tnode;
    std::vector<std::vector<double>> z;
    for (int k : {1, 2, -1, -2, -3, -4, -5, 0}) {
        std::vector<double> col(static_cast<std::size_t>(nx * nt));
        for (int it = 0; it < nt; ++it)
            for (int ix = 1; ix <= nx; ++ix)
                col[static_cast<std::size_t>(it * nx + ix - 1)] =
                    t.member(7)[(static_cast<std::size_t>(it) * (t.nxtop + 1) + static_cast<std::size_t>(ix)) * t.columns +
                                static_cast<std::size_t>(k + t.nflmax)];
        z.push_back(std::move(col));
    }
    Splines sp(xs, ts, z);
    const double lambda = t.lambda;
    double out[8];
    std::size_t i = 0;
    for (auto _ : state) {
        const Point pt = cteq_points()[i++ & 4095];
        const double s = std::pow(pt.x, 0.3), tt = std::log(std::log(pt.Q / lambda));
        for (std::size_t k = 0; k < 8; ++k) out[k] = pt.x * gsl_spline2d_eval(sp.s[k], s, tt, sp.xa, sp.ya);
        benchmark::DoNotOptimize(out);
    }
}
void BM_gsl_bicubic_cteq6_lattice(benchmark::State& state) {
    prepare(1, cteq6_set);
    gsl_over_cteq(state, *kelvor::cteq::cteq6_table(1));
}
void BM_gsl_bicubic_cteq65_lattice(benchmark::State& state) {
    prepare(2, cteq65_set);
    gsl_over_cteq(state, *kelvor::cteq::cteq65_table(2));
}

// GSL over the GJR08 lattice in (x, Q^2), eight densities of the model.
void BM_gsl_bicubic_gjr08_lattice(benchmark::State& state) {
    const auto lattice = kelvor::cteq::gjr08_lattice();
    std::vector<double> xs(lattice.begin(), lattice.begin() + 118), qs(lattice.begin() + 118, lattice.end());
    const kelvor::tools::ReferenceModel model;
    std::vector<std::vector<double>> z;
    for (int flavour : {2, 1, -2, -1, -3, 0, 4, 5}) {
        std::vector<double> col;
        for (double q2 : qs)
            for (double x : xs) col.push_back(model.xf(flavour, x, q2, 7));
        z.push_back(std::move(col));
    }
    Splines sp(xs, qs, z);
    double out[8];
    std::size_t i = 0;
    for (auto _ : state) {
        const Point pt = gjr_points()[i++ & 4095];
        const double q2 = pt.Q * pt.Q;
        for (std::size_t k = 0; k < 8; ++k) out[k] = gsl_spline2d_eval(sp.s[k], pt.x, q2, sp.xa, sp.ya);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_gsl_bicubic_cteq6_lattice);
BENCHMARK(BM_gsl_bicubic_cteq65_lattice);
BENCHMARK(BM_gsl_bicubic_gjr08_lattice);
#endif

long resident_bytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// Loads of a set into slot 2 again and again. The first load of each format
// into slot 3, which held a tiny set, shows the resident memory the slot
// holds, beside the bytes of its table.
template <const BenchSet& S>
void BM_load(benchmark::State& state) {
    const std::string& path = path_of(S);
    const double file_bytes = double(std::filesystem::file_size(path));
    static long growth = -1;
    static double table_bytes = 0;
    if (growth < 0) {
        load(3, tiny_set);
        load(2, S);  // the reader's and the allocator's buffers warm
        const long before = resident_bytes();
        load(3, S);
        growth = resident_bytes() - before;
        if (S.family == std::string("cteq6")) table_bytes = double(kelvor::cteq::cteq6_table(3)->bytes());
        else if (S.family == std::string("cteq65")) table_bytes = double(kelvor::cteq::cteq65_table(3)->bytes());
        else table_bytes = double(kelvor::cteq::gjr08_table_bytes(3));
    }
    for (auto _ : state) load(2, S);
    state.SetBytesProcessed(std::int64_t(file_bytes) * state.iterations());
    state.counters["file_MB"] = file_bytes / 1e6;
    state.counters["table_MB"] = table_bytes / 1e6;
    state.counters["resident_MB_first_load"] = double(growth) / 1e6;
    state.counters["resident_over_table"] = double(growth) / table_bytes;
}

BENCHMARK(BM_load<cteq6_set>)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_load<cteq65_set>)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_load<gjr08_set>)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
