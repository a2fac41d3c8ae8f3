// Parametrised backend: ns per evolve call at random points (through the slot
// interface and direct), alpha_s, and the load of a 101-member set (time,
// MB/s, memory). Peer in the same run: the thirteen densities of the reference
// model the set was fitted to, itself a closed form.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kelvor/kelvor.h"
#include "kelvor/param.h"
#include "tools/model.hpp"
#include "tools/set_writer.hpp"

namespace {

struct BenchSet {
    std::filesystem::path dir;
    std::string path;
    std::uintmax_t bytes = 0;

    BenchSet() {
        dir = std::filesystem::temp_directory_path() /
              ("kelvor-param-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        path = (dir / "param-101.QXpdf").string();
        kelvor::tools::SetOptions options;
        options.name = "PARAMBENCH";
        options.members = 100;
        if (!kelvor::tools::write_set("param", path, options)) std::abort();
        bytes = std::filesystem::file_size(path);
    }
    ~BenchSet() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

const BenchSet& bench_set() {
    static const BenchSet set;
    return set;
}

void load(std::int32_t slot) {
    const std::string& p = bench_set().path;
    initpdfsetbynamem(&slot, p.c_str(), p.size());
}

struct Point {
    double x, Q;
};

std::vector<Point> random_points() {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> lnx(std::log(1e-6), 0.0), lnq(0.0, std::log(1e4));
    std::vector<Point> p(4096);
    for (auto& pt : p) pt = {std::exp(lnx(rng)), std::exp(lnq(rng))};
    return p;
}

void prepare_slot_one() {
    static const bool ready = [] {
        load(1);
        std::int32_t slot = 1, mem = 7;
        initpdfm(&slot, &mem);
        return true;
    }();
    (void)ready;
    std::int32_t slot = 1;
    double x = 0.1, Q = 10.0, f[13];
    evolvepdfm(&slot, &x, &Q, f);  // makes slot 1 the current one
}

void BM_EvolvePdfm(benchmark::State& state) {
    prepare_slot_one();
    const auto points = random_points();
    std::int32_t slot = 1;
    double f[13];
    std::size_t n = 0;
    for (auto _ : state) {
        Point p = points[n++ & (points.size() - 1)];
        evolvepdfm(&slot, &p.x, &p.Q, f);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_EvolvePdfm);

void BM_ParamEvolveDirect(benchmark::State& state) {
    prepare_slot_one();
    const auto points = random_points();
    double f[13];
    std::size_t n = 0;
    for (auto _ : state) {
        Point p = points[n++ & (points.size() - 1)];
        paramevolve(&p.x, &p.Q, f);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_ParamEvolveDirect);

// The peer: the reference model's thirteen densities at the same points.
void BM_ReferenceModelPeer(benchmark::State& state) {
    const kelvor::tools::ReferenceModel model;
    const auto points = random_points();
    double f[13];
    std::size_t n = 0;
    for (auto _ : state) {
        const Point p = points[n++ & (points.size() - 1)];
        for (int k = -6; k <= 6; ++k) f[k + 6] = model.xf(k, p.x, p.Q * p.Q, 7);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_ReferenceModelPeer);

void BM_AlphasPdfm(benchmark::State& state) {
    prepare_slot_one();
    const auto points = random_points();
    std::int32_t slot = 1;
    std::size_t n = 0;
    for (auto _ : state) {
        Point p = points[n++ & (points.size() - 1)];
        benchmark::DoNotOptimize(alphaspdfm(&slot, &p.Q));
    }
}
BENCHMARK(BM_AlphasPdfm);

long resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

void BM_LoadParamSet101Members(benchmark::State& state) {
    const BenchSet& set = bench_set();
    const long before = resident_bytes();
    load(3);
    const long after = resident_bytes();
    for (auto _ : state) load(2);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.bytes));
    state.counters["file_MB"] = static_cast<double>(set.bytes) / 1e6;
    state.counters["resident_MB_per_set"] = static_cast<double>(after - before) / 1e6;
}
BENCHMARK(BM_LoadParamSet101Members)->Unit(benchmark::kMillisecond);

}  // namespace
