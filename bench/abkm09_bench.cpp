// ABKM09 and A02M backends: ns per abkm09evolve / a02mevolve call at random
// points (inside the lattice, and below Q^2 = 1 for ABKM09), ns per alpha_s,
// beside the same evaluation over the four separate coefficient tables in the
// order a column-major (member, x, Q^2, column) layout keeps them; load time
// and MB/s of a 26- and an 18-member set; resident memory per loaded slot.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support.hpp"
#include "core/backend.hpp"
#include "frame/message.hpp"
#include "kelvor/a02m.h"
#include "kelvor/abkm09.h"
#include "kelvor/kelvor.h"

namespace {

namespace kb = kelvor::bench;

// The model sets of both families, written once into the run's set directory.
const std::string& set_path(const std::string& family) {
    static const std::string abkm09 = kb::write_set("abkm09", "abkm09.set", "abkm09-bench", 0);
    static const std::string a02m = kb::write_set("a02m", "a02m.set", "a02m-bench", 0);
    return family == "abkm09" ? abkm09 : a02m;
}

void load(std::int32_t slot, const std::string& family) { kb::load(slot, set_path(family)); }

// Points even in ln x over [1e-7, 0.999] and in ln Q^2 over [q2lo, q2hi].
std::vector<kb::Point> random_points(double q2lo, double q2hi) {
    return kb::random_points(1e-7, 0.999, std::sqrt(q2lo), std::sqrt(q2hi));
}

// Slot 1: the ABKM09 set, member 7; slot 2: the A02M set, member 5.
void prepare(std::int32_t slot) {
    static const bool ready = [] {
        load(1, "abkm09");
        load(2, "a02m");
        kb::select(1, 7);
        kb::select(2, 5);
        return true;
    }();
    (void)ready;
    kb::make_current(slot);
}

template <void (*Evolve)(double*, double*, double*)>
void evolve_loop(benchmark::State& state, std::int32_t slot, double q2lo, double q2hi) {
    prepare(slot);
    kb::evolve_over<Evolve>(state, random_points(q2lo, q2hi));
}

void BM_Abkm09Evolve(benchmark::State& state) { evolve_loop<abkm09evolve>(state, 1, 1.0, 2e8); }
BENCHMARK(BM_Abkm09Evolve);

// Each call prints its Q^2 warning: into /dev/null here.
void BM_Abkm09EvolveBelowQ2One(benchmark::State& state) {
    std::FILE* sink = std::fopen("/dev/null", "w");
    kelvor::frame::set_output(sink);
    evolve_loop<abkm09evolve>(state, 1, 0.81, 0.999);
    kelvor::frame::set_output(nullptr);
    std::fclose(sink);
}
BENCHMARK(BM_Abkm09EvolveBelowQ2One);

void BM_A02mEvolve(benchmark::State& state) { evolve_loop<a02mevolve>(state, 2, 0.8, 2e8); }
BENCHMARK(BM_A02mEvolve);

void BM_EvolvePdfmAbkm09(benchmark::State& state) {
    prepare(1);
    kb::evolvepdfm_over(state, 1, random_points(1.0, 2e8));
}
BENCHMARK(BM_EvolvePdfmAbkm09);

template <void (*Alfa)(double*, double*)>
void alfa_loop(benchmark::State& state, std::int32_t slot) {
    prepare(slot);
    const auto points = random_points(1.0, 2e8);
    kb::over_points(state, points, [](kb::Point& p) {
        double a = 0.0;
        Alfa(&a, &p.Q);
        benchmark::DoNotOptimize(a);
    });
}
void BM_Abkm09Alfa(benchmark::State& state) { alfa_loop<abkm09alfa>(state, 1); }
BENCHMARK(BM_Abkm09Alfa);
void BM_A02mAlfa(benchmark::State& state) { alfa_loop<a02malfa>(state, 2); }
BENCHMARK(BM_A02mAlfa);

// The peer: the same evaluation (Q^2 >= 1, ABKM09) over four tables f, b,
// c, d of shape (member 0..25, x place 1..99, Q^2 place 1..21, column 0..9)
// with the member varying fastest, as a column-major layout keeps them; the
// 27 (x, Q^2, column) values of one call then lie far apart.
class ColumnMajorTables {
public:
    explicit ColumnMajorTables(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        const std::string text = all.str();
        const char* s = text.data() + text.find("\nsection\n") + 9;
        const char* end = text.data() + text.size();
        auto next = [&] {
            while (s < end && (*s == ' ' || *s == '\n')) ++s;
            double v = 0;
            s = std::from_chars(s, end, v).ptr;
            return v;
        };
        next();  // npdf
        f_.assign(size, 0.0);
        b_ = c_ = d_ = f_;
        for (int m = 0; m <= 25; ++m)
            for (int i = 1; i <= 98; ++i)
                for (int j = 1; j <= 20; ++j)
                    for (int k = 0; k <= 9; ++k) f_[at(m, i, j, k)] = next();
        const double x1 = 0.3, delx = (std::log(x1) - std::log(1e-7)) / 48;
        const double delx1 = (1 - x1) * (1 - x1) / 50;
        for (int i = 1; i <= 49; ++i) xx_[i - 1] = std::exp((i - 1) * delx - std::log(1e7));
        for (int i = 50; i <= 98; ++i)
            xx_[i - 1] = 1 - std::sqrt(std::fabs((1 - x1) * (1 - x1) - (i - 49) * delx1));
        xx_[98] = 1;
        std::vector<double> y(99), b(99), c(99), d(99);
        for (int m = 0; m <= 25; ++m)
            for (int k = 1; k <= 9; ++k)
                for (int j = 1; j <= 20; ++j) {
                    for (int i = 1; i <= 99; ++i) y[i - 1] = f_[at(m, i, j, k)];
                    std::int32_t n = 99;
                    abkm09spline(&n, xx_, y.data(), b.data(), c.data(), d.data());
                    for (int i = 1; i <= 99; ++i) {
                        b_[at(m, i, j, k)] = b[i - 1];
                        c_[at(m, i, j, k)] = c[i - 1];
                        d_[at(m, i, j, k)] = d[i - 1];
                    }
                }
    }

    void evolve(int m, double x, double Q, double* out) const {
        const double q2 = std::fmin(Q * Q, 2e8);
        x = std::fmin(std::fmax(x, 1e-7), 1.0);
        const double x1 = 0.3, delx = (std::log(x1) - std::log(1e-7)) / 48;
        const double delx1 = (1 - x1) * (1 - x1) / 50;
        int ix = x <= x1 ? 48 + static_cast<int>((std::log(x) - std::log(x1)) / delx)
                         : 49 + static_cast<int>(((1 - x1) * (1 - x1) - (1 - x) * (1 - x)) / delx1);
        if (ix < 1) ix = 1;
        const double dx = x - xx_[ix - 1];
        auto s = [](double q) { return std::log(std::log(q / 0.04)); };
        const double u = (s(q2) - s(0.8)) / 0.1057296547175951;
        const int is = static_cast<int>(u) + 1;
        const double ds = u - static_cast<int>(u);
        auto v = [&](int j, int k) {
            const std::size_t a = at(m, ix, j, k);
            return f_[a] + b_[a] * dx + c_[a] * dx * dx + d_[a] * dx * dx * dx;
        };
        double r[10];
        for (int k = 1; k <= 9; ++k)
            r[k] = is <= 1 ? (1 - ds) * v(is, k) + ds * v(is + 1, k)
                           : 0.5 * ds * (ds - 1) * v(is - 1, k) + (1 - ds * ds) * v(is, k) +
                                 0.5 * ds * (ds + 1) * v(is + 1, k);
        const double assembled[13] = {r[9],        r[8],        r[7], r[5], r[4], r[6], r[3],
                                      r[6] + r[2], r[4] + r[1], r[5], r[7], r[8], r[9]};
        for (int k = 0; k < 13; ++k) out[k] = assembled[k];
    }

private:
    static constexpr std::size_t size = 26u * 99 * 21 * 10;
    static std::size_t at(int m, int i, int j, int k) {
        return static_cast<std::size_t>(m) +
               26u * (static_cast<std::size_t>(i - 1) +
                      99u * (static_cast<std::size_t>(j - 1) + 21u * static_cast<std::size_t>(k)));
    }
    std::vector<double> f_, b_, c_, d_;
    double xx_[99] = {};
};

void BM_PeerColumnMajorTables(benchmark::State& state) {
    static const ColumnMajorTables tables(set_path("abkm09"));
    const auto points = random_points(1.0, 2e8);
    double f[13];
    kb::over_points(state, points, [&](const kb::Point& p) {
        tables.evolve(7, p.x, p.Q, f);
        benchmark::DoNotOptimize(f);
    });
}
BENCHMARK(BM_PeerColumnMajorTables);

// Loads the set into slot 3 again and again; a load into the slot after its
// store has been let go of shows what a loaded slot costs in resident memory.
void load_loop(benchmark::State& state, const std::string& family) {
    // what slot 3 held (a set of either family) let go of first
    load(3, family);
    kelvor::core::find_backend(family)->set_aside(3);
    const long growth = kb::resident_growth_of_load(3, set_path(family));
    kb::load_over(state, 3, set_path(family));
    state.counters["resident_MB_per_slot"] = static_cast<double>(growth) / 1e6;
}
void BM_LoadAbkm09Set(benchmark::State& state) { load_loop(state, "abkm09"); }
BENCHMARK(BM_LoadAbkm09Set)->Unit(benchmark::kMillisecond);
void BM_LoadA02mSet(benchmark::State& state) { load_loop(state, "a02m"); }
BENCHMARK(BM_LoadA02mSet)->Unit(benchmark::kMillisecond);

}  // namespace
