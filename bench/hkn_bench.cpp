// HKN and HERA grid backends: ns per evolve call at random points (through
// the slot interface and direct), each beside a peer measured in the same
// run; alpha_s; and the load of a full set (time, MB/s, resident memory).
//
// Peers: for HKN, the same evaluation over the four tables in the historical
// layout (x node fastest, then Q^2 node, density, member), with iserch for
// both searches; for the HERA grid, the eight one-flavour evaluations of
// heragrid that heragridevolve replaces.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support.hpp"
#include "kelvor/heragrid.h"
#include "kelvor/hkn.h"
#include "kelvor/kelvor.h"

namespace {

namespace kb = kelvor::bench;
using kb::Point;

struct BenchSets {
    std::string hkn = kb::write_set("hkn", "hkn.set", "HKNBENCH", 19);
    std::string heragrid = kb::write_set("heragrid", "heragrid.set", "HERAGRID10BENCH", 20);
};

const BenchSets& sets() {
    static const BenchSets s;
    return s;
}

// What the first load of each set into an empty slot added to resident memory.
long hkn_resident = 0, heragrid_resident = 0;

// Slot 1 holds the HKN set (member 7), slot 2 the HERA grid set (member 7).
void prepare(std::int32_t slot) {
    static const bool ready = [] {
        const BenchSets& s = sets();
        hkn_resident = kb::resident_growth_of_load(1, s.hkn);
        heragrid_resident = kb::resident_growth_of_load(2, s.heragrid);
        return true;
    }();
    (void)ready;
    kb::select(slot, 7);
}

// ---- HKN --------------------------------------------------------------------

constexpr int nx = KELVOR_HKN_X_NODES, nq = KELVOR_HKN_Q2_NODES, nd = KELVOR_HKN_DENSITIES;
constexpr std::size_t table_size = std::size_t{nx} * nq * nd * KELVOR_HKN_MEMBERS;

std::size_t at(int k, int j, int l, int m) {  // from 1, member from 0
    return static_cast<std::size_t>(k - 1) +
           std::size_t{nx} * (static_cast<std::size_t>(j - 1) +
                              std::size_t{nq} * (static_cast<std::size_t>(l - 1) +
                                                 std::size_t{nd} * static_cast<std::size_t>(m)));
}

// The historical tables of the benchmark's HKN set, splines by lspline.
struct HistoricalHkn {
    std::vector<double> x, q2, lnq2, y, b, c, d;
    HistoricalHkn() : y(table_size), b(table_size), c(table_size), d(table_size) {
        for (int i = 1; i <= nx; ++i) {
            const double v = i <= 48   ? std::pow(10.0, -9.0 + (i - 1) / 8.0)
                             : i <= 80 ? std::pow(10.0, -3.0 + (i - 49) / 16.0)
                                       : 0.1 + 0.025 * (i - 81);
            char text[32];
            std::snprintf(text, sizeof text, "%.6e", v);
            x.push_back(std::strtod(text, nullptr));
        }
        q2 = {1.0,      1.467799, 2.154435, 3.162278, 4.641589,  6.812921, 10.0,
              14.67799, 21.54435, 31.62278, 46.41589, 68.12921,  100.0,    177.8279,
              316.2278, 562.3413, 1000.0,   1778.279, 3162.278,  5623.413, 10000.0,
              17782.79, 31622.78, 56234.13, 100000.0, 177827.9,  316227.8, 562341.3,
              1000000.0, 4641589.0, 1e7,    4.641589e7, 1e8};
        for (double v : q2) lnq2.push_back(std::log(v));
        std::ifstream in(sets().hkn);
        std::string line;
        while (std::getline(in, line) && line != "section") {
        }
        int nmem = 0, ndef = 0;
        in >> nmem >> ndef;
        std::getline(in, line);
        for (int m = 0; m <= nmem; ++m)
            for (int j = 1; j <= nq; ++j)
                for (int k = 1; k < nx; ++k) {
                    std::getline(in, line);
                    for (int l = 1; l <= nd; ++l)
                        y[at(k, j, l, m)] = std::strtod(line.substr(1 + 14 * (l - 1), 14).c_str(), nullptr);
                }
        std::int32_t n = nx, slot = 1;
        for (std::int32_t m = 0; m <= nmem; ++m)
            for (std::int32_t l = 1; l <= nd; ++l)
                for (std::int32_t j = 1; j <= nq; ++j)
                    lspline(&n, x.data(), y.data(), b.data(), c.data(), d.data(), &slot, &l, &j, &m);
    }

    void evolve(int m, double xv, double Q, double* f) {
        double q2v = Q * Q;
        std::int32_t n33 = nq, n117 = nx;
        int j = iserch(&n33, q2.data(), &q2v);
        if (j == nq) j = nq - 1;
        const int k = iserch(&n117, x.data(), &xv);
        const double dx = xv - x[static_cast<std::size_t>(k - 1)];
        const double t = (std::log(q2v) - lnq2[static_cast<std::size_t>(j - 1)]) /
                         (lnq2[static_cast<std::size_t>(j)] - lnq2[static_cast<std::size_t>(j - 1)]);
        double v[nd];
        for (int l = 1; l <= nd; ++l) {
            const std::size_t p = at(k, j, l, m), q = at(k, j + 1, l, m);
            const double s1 = ((d[p] * dx + c[p]) * dx + b[p]) * dx + y[p];
            const double s2 = ((d[q] * dx + c[q]) * dx + b[q]) * dx + y[q];
            v[l - 1] = s1 * (1.0 - t) + s2 * t;
        }
        f[6] = v[0];
        f[7] = v[1];
        f[8] = v[2];
        f[5] = v[3];
        f[4] = v[4];
        f[3] = f[9] = v[5];
        f[2] = f[10] = v[6];
        f[0] = f[1] = f[11] = f[12] = 0.0;
    }
};

const std::vector<Point>& hkn_points() {
    static const auto p = kb::random_points(1e-6, 0.9, 1.0, 1e4);  // inside both lattices
    return p;
}

void BM_HknEvolvePdfm(benchmark::State& state) {
    prepare(1);
    kb::evolvepdfm_over(state, 1, hkn_points());
}
BENCHMARK(BM_HknEvolvePdfm);

void BM_HknEvolveDirect(benchmark::State& state) {
    prepare(1);
    kb::evolve_over<hknevolve>(state, hkn_points());
}
BENCHMARK(BM_HknEvolveDirect);

void BM_HknPeerHistoricalLayout(benchmark::State& state) {
    static HistoricalHkn historical;
    prepare(1);
    const auto& points = hkn_points();
    double f[13], g[13];
    // the peer computes what the backend computes
    for (const Point& p : points) {
        Point q = p;
        hknevolve(&q.x, &q.Q, g);
        historical.evolve(7, p.x, p.Q, f);
        for (int k = 0; k < 13; ++k)
            if (f[k] != g[k]) {
                state.SkipWithError("the peer disagrees with hknevolve");
                return;
            }
    }
    kb::over_points(state, points, [&](const Point& p) {
        historical.evolve(7, p.x, p.Q, f);
        benchmark::DoNotOptimize(f);
    });
}
BENCHMARK(BM_HknPeerHistoricalLayout);

void BM_HknAlphas(benchmark::State& state) {
    prepare(1);
    kb::alphaspdfm_over(state, 1, hkn_points());
}
BENCHMARK(BM_HknAlphas);

// ---- HERA grid ----------------------------------------------------------------

const std::vector<Point>& hera_points() {
    static const auto p = kb::random_points(1e-6, 0.97, 1.0, 1.4e4);
    return p;
}

void BM_HeraGridEvolvePdfm(benchmark::State& state) {
    prepare(2);
    kb::evolvepdfm_over(state, 2, hera_points());
}
BENCHMARK(BM_HeraGridEvolvePdfm);

void BM_HeraGridEvolveDirect(benchmark::State& state) {
    prepare(2);
    kb::evolve_over<heragridevolve>(state, hera_points());
}
BENCHMARK(BM_HeraGridEvolveDirect);

// The node table heragrid takes, by the lattice's formulas.
std::vector<double> hera_nodes() {
    std::vector<double> g(2 * KELVOR_HERAGRID_NODES);
    for (int i = 0; i <= 160; ++i)
        g[static_cast<std::size_t>(i)] =
            i <= 80 ? std::pow(10.0, static_cast<double>(i) * 0.05 - 6.0)
                    : std::pow(10.0, static_cast<double>(i - 80) * 0.025 - 2.01);
    g[161] = 1.0;
    for (int i = 1; i <= 160; ++i)
        g[static_cast<std::size_t>(161 + i)] = std::pow(10.0, 0.051881438493728636 * i);
    return g;
}

void BM_HeraGridPeerEightFlavours(benchmark::State& state) {
    prepare(2);
    const auto& points = hera_points();
    std::vector<double> grid = hera_nodes();
    double v[8];
    kb::over_points(state, points, [&](Point& p) {
        double q2 = p.Q * p.Q;
        for (std::int32_t k = 0; k < 8; ++k) v[k] = heragrid(&p.x, &q2, grid.data(), &k);
        benchmark::DoNotOptimize(v);
    });
}
BENCHMARK(BM_HeraGridPeerEightFlavours);

void BM_HeraGridAlphas(benchmark::State& state) {
    prepare(2);
    kb::alphaspdfm_over(state, 2, hera_points());
}
BENCHMARK(BM_HeraGridAlphas);

// ---- Loading ------------------------------------------------------------------

// Loads the set into slot 3 again and again; resident memory per set is
// what its first load into an empty slot added.
void load_benchmark(benchmark::State& state, const std::string& path, const long& resident) {
    prepare(1);
    kb::load_over(state, 3, path);
    state.counters["resident_MB_per_set"] = static_cast<double>(resident) / 1e6;
}

void BM_LoadHkn20Members(benchmark::State& state) {
    load_benchmark(state, sets().hkn, hkn_resident);
}
BENCHMARK(BM_LoadHkn20Members)->Unit(benchmark::kMillisecond);

void BM_LoadHeraGrid21Members(benchmark::State& state) {
    load_benchmark(state, sets().heragrid, heragrid_resident);
}
BENCHMARK(BM_LoadHeraGrid21Members)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
