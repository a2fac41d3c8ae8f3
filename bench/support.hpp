// Shared benchmark helpers: resident memory, model sets written into a
// directory of the run (removed at exit), the slot interface, and random
// points with the loop that walks them.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/set_writer.hpp"

namespace kelvor::bench {

// This process's resident memory, from /proc/self/statm (0 if unreadable).
long resident_bytes();
// A figure of /proc/self/status in bytes ("VmHWM", "VmRSS", "VmPeak"), or -1.
long status_bytes(const char* key);

// Writes a set of the family with kelvor-mkset's writer framework to `file`
// in the run's set directory (made under the system's temporary directory at
// first use, removed at exit) and returns its path. Ends the program if the
// writer fails.
std::string write_set(const std::string& family, const std::string& file,
                      const tools::SetOptions& options);
std::string write_set(const std::string& family, const std::string& file, const std::string& name,
                      int members);

// Loads a set file into a slot (member 0 selected); makes a slot the current
// one (one evolvepdfm call); selects a member and makes the slot current.
void load(std::int32_t slot, const std::string& path);
void make_current(std::int32_t slot);
void select(std::int32_t slot, std::int32_t member);
// Loads the set into the slot unless an earlier call did, then selects the
// member and makes the slot current.
void hold(std::int32_t slot, const std::string& path, std::int32_t member);

// The resident memory one load of the set into the slot adds.
long resident_growth_of_load(std::int32_t slot, const std::string& path);

// What one load of the set into the slot costs in resident memory, measured
// in a child process that does the load (this process's slots, peak and
// files stay as they were): the peak resident memory during the load and the
// resident memory after it, each beyond the child's resident memory before
// the load (which holds whatever this process had loaded, the slot's
// previous set included: a reload's peak is the new set's tables and what the
// load needs beside them). -1 each where the load failed or the system does
// not say.
struct LoadMemory {
    long peak_growth = -1;
    long resident_growth = -1;
};
LoadMemory memory_of_load_in_child(std::int32_t slot, const std::string& path);
// The two as the counters "load_peak_MB" and "load_resident_MB".
void count_load_memory(benchmark::State& state, const LoadMemory& memory);
// Loads the set into the slot once per iteration: time, MB/s, and the file's
// size as the counter "file_MB".
void load_over(benchmark::State& state, std::int32_t slot, const std::string& path);

struct Point {
    double x, Q;
};

// 4096 points, the same ones every run, even in ln x over [xlo, xhi] and in
// ln Q over [qlo, qhi] (so also even in ln Q^2 over [qlo^2, qhi^2]).
std::vector<Point> random_points(double xlo, double xhi, double qlo, double qhi);

// Runs fn(point) once per iteration, walking the points round (their count a
// power of two); the point is a copy, so fn may pass its members by pointer.
template <class Fn>
void over_points(benchmark::State& state, const std::vector<Point>& points, Fn&& fn) {
    const std::size_t mask = points.size() - 1;
    std::size_t n = 0;
    for (auto _ : state) {
        Point p = points[n++ & mask];
        fn(p);
    }
}

// The loops most benchmarks time over the points: a direct evolve routine
// (x, Q, thirteen densities); evolvepdfm and alphaspdfm of a slot.
template <void (*Evolve)(double*, double*, double*)>
void evolve_over(benchmark::State& state, const std::vector<Point>& points) {
    double f[13];
    over_points(state, points, [&](Point& p) {
        Evolve(&p.x, &p.Q, f);
        benchmark::DoNotOptimize(f);
    });
}
void evolvepdfm_over(benchmark::State& state, std::int32_t slot, const std::vector<Point>& points);
void alphaspdfm_over(benchmark::State& state, std::int32_t slot, const std::vector<Point>& points);

}  // namespace kelvor::bench
