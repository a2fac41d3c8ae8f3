/*
 * Prepares benchmark inputs: set files in one directory per process, slots loaded from them
 * through the C interface, and a repeatable list of points. The path write_set returns is what
 * load, hold and load_over take. The timing loops at the end pass the points to a slot's routine
 * through over_points.
 */
#include "bench/support.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "kelvor/kelvor.h"

namespace kelvor::bench {

long resident_bytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        // The second field counts resident pages, so 2500 pages of 4096 bytes come out as
        // 10240000.
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

namespace {

// Never destroyed: the exit handler that removes it runs after the static
// objects' destructors.
const std::filesystem::path& set_dir() {
    static const std::filesystem::path* const dir = [] {
        const auto* d = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                                  ("kelvor-bench-" + std::to_string(::getpid())));
        std::filesystem::create_directories(*d);
        std::atexit([] {
            // Given an error code, remove_all reports a file system failure instead of throwing;
            // an exception leaving an exit handler would terminate the program.
            std::error_code ec;
            std::filesystem::remove_all(set_dir(), ec);
        });
        return d;
    }();
    return *dir;
}

}  // namespace

std::string write_set(const std::string& family, const std::string& file,
                      const tools::SetOptions& options) {
    const std::string path = (set_dir() / file).string();
    if (!tools::write_set(family, path, options)) {
        std::fprintf(stderr, "cannot write the %s set %s\n", family.c_str(), path.c_str());
        std::abort();
    }
    return path;
}

std::string write_set(const std::string& family, const std::string& file, const std::string& name,
                      int members) {
    tools::SetOptions options;
    options.name = name;
    options.members = members;
    // The qualified name switches off argument-dependent lookup, which through SetOptions would
    // also find tools::write_set for the same arguments.
    return bench::write_set(family, file, options);
}

void load(std::int32_t slot, const std::string& path) {
    initpdfsetbynamem(&slot, path.data(), path.size());
}

void make_current(std::int32_t slot) {
    double x = 0.1, Q = 10.0, f[13];
    evolvepdfm(&slot, &x, &Q, f);
}

void select(std::int32_t slot, std::int32_t member) {
    initpdfm(&slot, &member);
    make_current(slot);
}

void hold(std::int32_t slot, const std::string& path, std::int32_t member) {
    // Remembers only what hold itself loaded. A slot used with hold must not also be filled by
    // load or load_over, or a later hold with the remembered path skips the load and selects a
    // member of the wrong set.
    static std::map<std::int32_t, std::string> held;
    if (held[slot] != path) {
        load(slot, path);
        held[slot] = path;
    }
    select(slot, member);
}

long resident_growth_of_load(std::int32_t slot, const std::string& path) {
    const long before = resident_bytes();
    load(slot, path);
    return resident_bytes() - before;
}

void load_over(benchmark::State& state, std::int32_t slot, const std::string& path) {
    const auto bytes = std::filesystem::file_size(path);
    for (auto _ : state) load(slot, path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

std::vector<Point> random_points(double xlo, double xhi, double qlo, double qhi) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> lx(std::log(xlo), std::log(xhi)),
        lq(std::log(qlo), std::log(qhi));
    // over_points masks its index with the size minus one, here 4095, so index 4096 wraps to 0; a
    // size that is not a power of two would leave points out.
    std::vector<Point> p(4096);
    for (Point& each : p) {
        // Both draws share one generator, so swapping them changes the points.
        const double x = std::exp(lx(rng));
        each = {x, std::exp(lq(rng))};
    }
    return p;
}

void evolvepdfm_over(benchmark::State& state, std::int32_t slot, const std::vector<Point>& points) {
    double f[13];
    over_points(state, points, [&](Point& p) {
        evolvepdfm(&slot, &p.x, &p.Q, f);
        benchmark::DoNotOptimize(f);
    });
}

void alphaspdfm_over(benchmark::State& state, std::int32_t slot, const std::vector<Point>& points) {
    over_points(state, points, [&](Point& p) { benchmark::DoNotOptimize(alphaspdfm(&slot, &p.Q)); });
}

}  // namespace kelvor::bench
