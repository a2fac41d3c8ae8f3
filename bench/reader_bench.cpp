// Throughput of the set-file record reader on a few MB of generated text, in
// bytes per second (targets: free format >= 150 MB/s, fixed layout >= 120 MB/s).
//   Free:          lines of eight reals separated by blanks, one statement a line
//   Fixed5E13:     (1P,5E13.5) lines, statements of 60 items (twelve lines)
//   Fixed12E12:    (12E12.5) lines, statements of 64 items (six lines, the last
//                  with four fields), into floats
//   FreeSlowForms: reals with D and sign-only exponents (the full rules)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "frame/reader.hpp"

namespace {

using kelvor::frame::Layout;
using kelvor::frame::Reader;

// 4 MiB: free_text stops at the first whole line that reaches it, and run_fixed derives its
// statement count from it.
constexpr std::size_t target_bytes = 4u << 20;

// A uniform mantissa in [-1, 1) times a power of ten from -12 to 8, so signs and exponents vary
// from item to item.
double value(std::mt19937_64& gen) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_int_distribution<int> ex(-12, 8);
    return u(gen) * std::pow(10.0, ex(gen));
}

// The fixed seed gives the same text on every run. The line count goes back through lines because
// run_free must issue exactly one statement per line.
std::string free_text(bool slow_forms, std::size_t& lines) {
    std::mt19937_64 gen(1);
    std::string s;
    char b[64];
    lines = 0;
    while (s.size() < target_bytes) {
        for (int k = 0; k < 8; ++k) {
            std::snprintf(b, sizeof b, " %.15E", value(gen));
            std::string v = b;
            // Odd items turn 1.5E-03 into 1.5D-03, even ones into 1.5-03. The latter stays a
            // readable real because printf always writes the exponent's sign.
            if (slow_forms) {
                const std::size_t e = v.find('E');
                if (k % 2) v[e] = 'D';
                else v.erase(e, 1);
            }
            s += v;
        }
        s += '\n';
        ++lines;
    }
    return s;
}

// Fields are written without separators: at width 12 with 5 decimals a negative value such as
// -1.23456E-01 fills its field, so only the column count splits neighbours.
std::string fixed_text(int per_line, int width, int decimals, std::size_t items) {
    std::mt19937_64 gen(2);
    std::string s;
    char b[64];
    for (std::size_t k = 0; k < items; ++k) {
        std::snprintf(b, sizeof b, "%*.*E", width, decimals, value(gen));
        s += b;
        if (static_cast<int>(k % static_cast<std::size_t>(per_line)) == per_line - 1 || k + 1 == items) s += '\n';
    }
    return s;
}

void run_free(benchmark::State& state, bool slow_forms) {
    std::size_t lines = 0;
    const std::string text = free_text(slow_forms, lines);
    double v[8];
    double sum = 0;
    for (auto _ : state) {
        // Each pass consumes the text, so every iteration needs a new reader; building it stays
        // outside the timing.
        state.PauseTiming();
        Reader r("bench.dat", text);
        state.ResumeTiming();
        for (std::size_t l = 0; l < lines; ++l) {
            r.free_items(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
            sum += v[7];
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_ReaderFree(benchmark::State& state) { run_free(state, false); }
void BM_ReaderFreeSlowForms(benchmark::State& state) { run_free(state, true); }

template <class T>
void run_fixed(benchmark::State& state, const Layout& layout, int per_line, int width, int decimals,
               std::size_t per_statement) {
    // For 60 items of width 13 this is 4194304 / 780 = 5377 statements. Newlines are not counted
    // here, but they are in the bytes reported.
    const std::size_t statements = target_bytes / (per_statement * static_cast<std::size_t>(width));
    std::string text;
    // fixed_text reseeds on each call, so all statements carry the same digits, and each ends its
    // own last line.
    for (std::size_t s = 0; s < statements; ++s) text += fixed_text(per_line, width, decimals, per_statement);
    std::vector<T> out(per_statement);
    double sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Reader r("bench.dat", text);
        state.ResumeTiming();
        for (std::size_t s = 0; s < statements; ++s) {
            // The span's length sets the items read per statement, so it must equal the count
            // fixed_text wrote.
            r.fixed(layout, std::span<T>(out));
            sum += out.back();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_ReaderFixed5E13(benchmark::State& state) {
    run_fixed<double>(state, Layout::scientific_one_digit(5, 13, 5), 5, 13, 5, 60);
}

void BM_ReaderFixed12E12(benchmark::State& state) {
    // The layout and the numbers after it describe the same fields to reader and writer; change
    // them together.
    run_fixed<float>(state, Layout::repeat(12, kelvor::frame::Field{kelvor::frame::Field::Kind::Real, 12, 5, false}),
                     12, 12, 5, 64);
}

}  // namespace

BENCHMARK(BM_ReaderFree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderFreeSlowForms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderFixed5E13)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderFixed12E12)->Unit(benchmark::kMillisecond);
