// NNPDF backends: ns per nnpdfintevolve and nnpdfint20evolve call at random
// points of the lattice, beside the evaluation as the algorithm is usually
// written (13 qx_polin2 calls over a 1000 x 1000 work table, the logarithms
// of the window's nodes taken for each flavour) at the same points; load time
// and MB/s of NNPDF 1.x and 2.0 sets of 100 replicas and an NNPDF 2.0 set of
// 1000 replicas, beside gfortran's list-directed READ of the same section
// (nnpdf_list_read, built by nnpdf_bench.cmake when gfortran is present);
// resident memory of a loaded set against its grid bytes; and the read
// operation alone over a section already in memory; ns per call through the
// slot interface and through a handle.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/support.hpp"
#include "frame/reader.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/nnpdf.h"
#include "kelvor/set.h"
#include "nnpdf/evaluate.hpp"
#include "nnpdf/store.hpp"
#include "tools/set_writer.hpp"

namespace {

namespace n = kelvor::nnpdf;

namespace kb = kelvor::bench;
using kb::load;
using kb::make_current;

// A set of the family with nrep replicas, written once into the run's set
// directory.
const std::string& set_path(const std::string& family, int nrep) {
    static std::map<std::string, std::string> paths;
    const std::string key = family + "-" + std::to_string(nrep);
    auto it = paths.find(key);
    if (it != paths.end()) return it->second;
    return paths.emplace(key, kb::write_set(family, key + ".QXgrid", key, nrep)).first->second;
}

// A parametrised set: a slot holding it holds no grids.
const std::string& gridless_set() {
    static const std::string path = kb::write_set("param", "gridless.QXpdf", "gridless", 0);
    return path;
}

// Random points even in ln x (xmin..1) and ln Q^2 (2..1e8), inside the
// lattice and the core's limits.
std::vector<kb::Point> points(double xmin) { return kb::random_points(xmin, 1.0, std::sqrt(2.0), 1e4); }

// Slot 1 holds the NNPDF 1.x set, slot 2 the NNPDF 2.0 set, 100 replicas each.
void ensure_loaded() {
    static const bool loaded = [] {
        load(1, set_path("nnpdf10", 100));
        load(2, set_path("nnpdf20", 100));
        return true;
    }();
    (void)loaded;
}

using Evolve = void (*)(double*, double*, double*);

void evolve_at(benchmark::State& state, int nset, double xmin, Evolve evolve) {
    ensure_loaded();
    make_current(nset);
    double f[13];
    kb::over_points(state, points(xmin), [&](kb::Point& pt) {
        evolve(&pt.x, &pt.Q, f);
        benchmark::DoNotOptimize(f);
    });
}

void BM_nnpdfintevolve(benchmark::State& state) { evolve_at(state, 1, 1e-5, nnpdfintevolve); }
void BM_nnpdfint20evolve(benchmark::State& state) { evolve_at(state, 2, 1e-9, nnpdfint20evolve); }

// The same points through the slot interface (evolvepdfm) and through a
// handle on the same file (kelvor_xfx), member 0.
void BM_evolvepdfm_nnpdf10(benchmark::State& state) {
    ensure_loaded();
    kb::evolvepdfm_over(state, 1, points(1e-5));
}
void BM_evolvepdfm_nnpdf20(benchmark::State& state) {
    ensure_loaded();
    kb::evolvepdfm_over(state, 2, points(1e-9));
}

void xfx_at(benchmark::State& state, const std::string& family, double xmin) {
    kelvor_set* set = kelvor_open(set_path(family, 100).c_str());
    if (set == nullptr) {
        state.SkipWithError(kelvor_error());
        return;
    }
    double f[13];
    kb::over_points(state, points(xmin), [&](kb::Point& pt) {
        kelvor_xfx(set, 0, pt.x, pt.Q, f);
        benchmark::DoNotOptimize(f);
    });
    kelvor_close(set);
}
void BM_kelvor_xfx_nnpdf10(benchmark::State& state) { xfx_at(state, "nnpdf10", 1e-5); }
void BM_kelvor_xfx_nnpdf20(benchmark::State& state) { xfx_at(state, "nnpdf20", 1e-9); }

// The evaluation as usually written: for each flavour, the window's values
// into the work table, the logarithms of its nodes, and qx_polin2.
double work_table[1000 * 1000];

template <int XW, int QW>
void evolve_as_written(double x, double Q, double* f) {
    std::int32_t s = 0;
    getnset(&s);
    const n::GridSet& set = *n::grid_store.get(s);
    const int xn = set.format->x_nodes;
    const double q2 = Q * Q;
    const int iq = n::bracket(n::q2_places, set.q2.data(), q2);
    const int ix = n::bracket(xn, set.x.data(), x);
    const int x0 = n::window_of_four(ix, xn);
    const int q0 = QW == 4 ? n::window_of_four(iq, n::q2_places) : n::window_of_two(iq, n::q2_places);
    double u = x < 0.1 ? std::log(x) : x, v = std::log(q2);
    std::int32_t m = XW, nq = QW;
    for (int p = 0; p < 13; ++p) {
        double xa[XW], qa[QW];
        for (int i = 0; i < XW; ++i) {
            const double node = set.x[static_cast<std::size_t>(x0 - 1 + i)];
            xa[i] = x < 0.1 ? std::log(node) : node;
            for (int j = 0; j < QW; ++j)
                work_table[i + 1000 * j] = set.at(NAME.mem, x0 - 1 + i, q0 - 1 + j)[p];
        }
        for (int j = 0; j < QW; ++j) qa[j] = std::log(set.q2[static_cast<std::size_t>(q0 - 1 + j)]);
        double dy;
        qx_polin2(xa, qa, work_table, &m, &nq, &u, &v, &f[p], &dy);
    }
}

void as_written_10(double* x, double* Q, double* f) { evolve_as_written<4, 4>(*x, *Q, f); }
void as_written_20(double* x, double* Q, double* f) { evolve_as_written<4, 2>(*x, *Q, f); }

void BM_nnpdfintevolve_as_written(benchmark::State& state) {
    evolve_at(state, 1, 1e-5, as_written_10);
}
void BM_nnpdfint20evolve_as_written(benchmark::State& state) {
    evolve_at(state, 2, 1e-9, as_written_20);
}

// Seconds gfortran's list-directed READ takes over the section, or -1.
double fortran_seconds(const std::string& path, int x_nodes) {
#ifdef KELVOR_NNPDF_LIST_READ
    const std::string command =
        std::string(KELVOR_NNPDF_LIST_READ) + " '" + path + "' " + std::to_string(x_nodes);
    std::FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) return -1.0;
    double seconds = -1.0, checksum = 0.0;
    if (std::fscanf(out, "%lf %lf", &seconds, &checksum) != 2) seconds = -1.0;
    pclose(out);
    return seconds;
#else
    (void)path;
    (void)x_nodes;
    return -1.0;
#endif
}

// Loading a set into slot 3: wall-clock time and MB/s; the resident growth of
// the first load into the empty slot against the set's grid bytes; beside
// them, gfortran's list-directed READ of the same section (one run).
void load_set(benchmark::State& state, const std::string& family, int nrep, int x_nodes) {
    const std::string& path = set_path(family, nrep);
    const double file_bytes = double(std::filesystem::file_size(path));  // for the peer's MB/s
    const double grid_bytes = double(nrep + 1) * x_nodes * 50 * 13 * 8;
    load(3, gridless_set());  // the slot then holds no grids
    const double growth = double(kb::resident_growth_of_load(3, path));
    kb::load_over(state, 3, path);
    state.counters["grid_bytes"] = grid_bytes;
    state.counters["slot_bytes"] = double(n::grid_store.get(3)->grid.bytes());
    state.counters["resident_growth_first_load"] = growth;
    state.counters["resident_over_grid"] = growth / grid_bytes;
    const double fortran = fortran_seconds(path, x_nodes);
    if (fortran > 0) {
        state.counters["gfortran_s"] = fortran;
        state.counters["gfortran_MB_per_s"] = file_bytes / 1e6 / fortran;
    }
}

// The read operation alone over a section already in memory (what a load
// costs beyond opening the file and reading the header), into slot 3, which
// holds the same set.
void BM_nnpdfint20read_100_section_in_memory(benchmark::State& state) {
    const std::string& path = set_path("nnpdf20", 100);
    load(3, path);
    std::string text;
    {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        char buf[1 << 16];
        for (std::size_t k; (k = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, k);
        std::fclose(f);
    }
    const std::size_t at = text.find("\nsection\n") + 9;
    const std::string section = text.substr(at);
    text.clear();
    std::int32_t three = 3;
    for (auto _ : state) {
        state.PauseTiming();
        kelvor::frame::Reader reader(path, section);
        kelvor::frame::set_channel(&reader);
        state.ResumeTiming();
        nnpdfint20read(&three);
        state.PauseTiming();
        kelvor::frame::set_channel(nullptr);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(section.size()) * state.iterations());
}

void BM_nnpdfintread_100(benchmark::State& state) { load_set(state, "nnpdf10", 100, 60); }
void BM_nnpdfint20read_100(benchmark::State& state) { load_set(state, "nnpdf20", 100, 100); }
void BM_nnpdfint20read_1000(benchmark::State& state) { load_set(state, "nnpdf20", 1000, 100); }

}  // namespace

BENCHMARK(BM_nnpdfintevolve);
BENCHMARK(BM_nnpdfintevolve_as_written);
BENCHMARK(BM_nnpdfint20evolve);
BENCHMARK(BM_nnpdfint20evolve_as_written);
BENCHMARK(BM_evolvepdfm_nnpdf10);
BENCHMARK(BM_evolvepdfm_nnpdf20);
BENCHMARK(BM_kelvor_xfx_nnpdf10);
BENCHMARK(BM_kelvor_xfx_nnpdf20);
BENCHMARK(BM_nnpdfintread_100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_nnpdfint20read_100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_nnpdfint20read_100_section_in_memory)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_nnpdfint20read_1000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
