// Resident memory over reloads: a set loaded 50 times into one slot must cost
// what one load costs, since a store that is let go of returns its pages to
// the system. Reports, for a 3-member and a 41-member MSTW set, the resident
// memory one loaded set adds, what 50 loads into the same slot leave, and
// their ratio (the target is at most 1.2).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kelvor/kelvor.h"
#include "tools/set_writer.hpp"

namespace {

std::filesystem::path bench_dir() {
    return std::filesystem::temp_directory_path() /
           ("kelvor-reload-bench-" + std::to_string(getpid()));
}

std::string written_set(int nmem) {
    const auto dir = bench_dir();
    std::filesystem::create_directories(dir);
    static const bool cleanup = [] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(bench_dir(), ec);
        });
        return true;
    }();
    (void)cleanup;
    const std::string path = (dir / ("reload" + std::to_string(nmem) + ".QXgrid")).string();
    kelvor::tools::SetOptions options;
    options.members = nmem;
    if (!kelvor::tools::write_set("mstw", path, options)) std::abort();
    return path;
}

double resident_mb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

void load(int slot, const std::string& path) {
    std::int32_t n = slot;
    initpdfsetbynamem(&n, path.data(), path.size());
}

// range(0): nmem; range(1): the slot (each size its own, so that the other
// size's set stays out of the measurement).
void BM_ResidentAfterFiftyReloads(benchmark::State& state) {
    const int nmem = static_cast<int>(state.range(0));
    const int slot = static_cast<int>(state.range(1));
    const std::string path = written_set(nmem);
    double one = 0, fifty = 0;
    for (auto _ : state) {
        const double before = resident_mb();
        load(slot, path);
        one = resident_mb() - before;
        for (int k = 1; k < 50; ++k) load(slot, path);
        fifty = resident_mb() - before;
    }
    state.counters["one_set_MB"] = one;
    state.counters["after_50_loads_MB"] = fifty;
    state.counters["ratio"] = fifty / one;
}
BENCHMARK(BM_ResidentAfterFiftyReloads)
    ->Args({2, 1})
    ->Args({40, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
