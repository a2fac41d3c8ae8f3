// H1 backend: ns per evolve call at random points (through the slot interface
// and direct), alpha_s, and the load of a 21-member set (time, MB/s, memory).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kelvor/kelvor.h"
#include "tools/set_writer.hpp"

namespace {

// A 21-member model set (members 0..20) written once per run.
struct BenchSet {
    std::filesystem::path dir;
    std::string path;
    std::uintmax_t bytes = 0;

    BenchSet() {
        dir = std::filesystem::temp_directory_path() /
              ("kelvor-h1-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        path = (dir / "h1-21.set").string();
        kelvor::tools::SetOptions options;
        options.name = "H1BENCH";
        options.members = 20;
        if (!kelvor::tools::write_set("h1", path, options)) std::abort();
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

// Points inside the lattice, even in ln x and ln Q.
std::vector<Point> random_points() {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> lnx(std::log(1e-4), 0.0), lnq(0.0, std::log(300.0));
    std::vector<Point> p(4096);
    for (auto& pt : p) pt = {std::exp(lnx(rng)), std::exp(lnq(rng))};
    return p;
}

// Loaded once, member 7 selected, slot 1 current.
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

void BM_H1EvolveDirect(benchmark::State& state) {
    prepare_slot_one();
    const auto points = random_points();
    double f[13];
    std::size_t n = 0;
    for (auto _ : state) {
        Point p = points[n++ & (points.size() - 1)];
        h1evolve(&p.x, &p.Q, f);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_H1EvolveDirect);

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

// Loads the 21-member set into slot 2 again and again; the first load into
// slot 3 shows what a loaded set costs in resident memory.
void BM_LoadH1Set21Members(benchmark::State& state) {
    const BenchSet& set = bench_set();
    const long before = resident_bytes();
    load(3);
    const long after = resident_bytes();
    for (auto _ : state) load(2);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.bytes));
    state.counters["file_MB"] = static_cast<double>(set.bytes) / 1e6;
    state.counters["resident_MB_per_set"] = static_cast<double>(after - before) / 1e6;
}
BENCHMARK(BM_LoadH1Set21Members)->Unit(benchmark::kMillisecond);

}  // namespace
