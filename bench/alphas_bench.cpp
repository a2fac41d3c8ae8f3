// ns per call of the core's alpha_s services.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "kelvor/kelvor.h"
#include "core/slots.hpp"
#include "kelvor/kelvor.h"

namespace {

// Scales spread over the range the fits use, so no call repeats the last one.
constexpr double scales[] = {1.3, 2.0, 3.7, 5.0, 10.0, 25.0, 91.1876, 200.0, 1e3, 1e4};

// The benchmark argument, 1 to 3, is passed as the order; the other inputs stay fixed, so the
// three timings differ only by order.
void BM_a0toa1(benchmark::State& state) {
    int32_t order = static_cast<int32_t>(state.range(0)), nf = 5, flag = 0;
    double q2ref = 91.1876 * 91.1876, asref = 0.118;
    std::size_t i = 0;
    for (auto _ : state) {
        double q2 = scales[i++ % std::size(scales)];
        // The reference is given as a square, so the scale is squared too: 1.3 goes in as 1.69.
        // After ten calls the index wraps back to 1.3.
        q2 *= q2;
        benchmark::DoNotOptimize(a0toa1(&q2, &q2ref, &asref, &order, &nf, &flag));
    }
}
BENCHMARK(BM_a0toa1)->Arg(1)->Arg(2)->Arg(3);

// Fills the header of slot 1 by hand instead of loading a set, then makes that slot current before
// timing.
void BM_alphamrs(benchmark::State& state) {
    kelvor::core::Slot& s = kelvor::core::slot(1, "alphas_bench");
    s.loaded = true;
    s.header.alphas_ref = 0.118;
    s.header.alphas_ref_q = 91.1876;
    s.header.order_alphas = static_cast<int>(state.range(0));
    kelvor::core::set_current_slot(1);
    int32_t nflav = 6;
    double alfas = 0.0;
    std::size_t i = 0;
    for (auto _ : state) {
        double q = scales[i++ % std::size(scales)];
        alphamrs(&nflav, &alfas, &q);
        benchmark::DoNotOptimize(alfas);
    }
    // Only the flag is reset; the header values and the current slot stay as set here.
    s.loaded = false;
}
BENCHMARK(BM_alphamrs)->Arg(0)->Arg(1)->Arg(2);

// Writes its inputs into the global tables on each run, so the order left by an earlier argument
// is overwritten before timing starts.
void BM_ctqxalpi(benchmark::State& state) {
    qcdtable.qcdlambda[0] = 0.226;
    qcdtable.qcdnfl[0] = 5;
    qcdtable.qcdorder[0] = static_cast<int32_t>(state.range(0));
    masstbl.qmass[0][3] = 1.3;
    masstbl.qmass[0][4] = 4.5;
    masstbl.qmass[0][5] = 174.0;
    kelvor::core::set_current_slot(1);
    std::size_t i = 0;
    for (auto _ : state) {
        double q = scales[i++ % std::size(scales)];
        benchmark::DoNotOptimize(ctqxalpi(&q));
    }
}
BENCHMARK(BM_ctqxalpi)->Arg(1)->Arg(2)->Arg(3);

// Repeats one fixed point: 0.33 lies between the nodes 0.2 and 0.4, so this times interpolation,
// not extrapolation.
void BM_ctqxpolint4(benchmark::State& state) {
    double xa[4] = {0.1, 0.2, 0.4, 0.7}, ya[4] = {1.0, 1.5, 1.2, 0.4}, x = 0.33, y, dy;
    int32_t n = 4;
    for (auto _ : state) {
        ctqxpolint4(xa, ya, &n, &x, &y, &dy);
        benchmark::DoNotOptimize(y);
    }
}
BENCHMARK(BM_ctqxpolint4);

}  // namespace
