// A small driver for instruction counts of one evolve call: writes the
// family's synthetic set, loads it into slot 1 and calls evolvepdfm at the
// benchmarks' random points inside the lattice, `calls` times. Under
//
//   valgrind --tool=callgrind --toggle-collect=evolvepdfm build/bench/evolve_profile mstw 100000
//
// only the calls themselves are counted; the total divided by the calls is
// the count of one call, and callgrind_annotate splits it by routine. With a
// third argument `handle` the same calls go through a handle of the same file
// (collect with --toggle-collect=kelvor_xfx).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/set.h"

int main(int argc, char** argv) {
    namespace kb = kelvor::bench;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FAMILY [CALLS [handle]]\n", argv[0]);
        return 2;
    }
    const std::string family = argv[1];
    const long calls = argc > 2 ? std::atol(argv[2]) : 100000;
    const bool through_handle = argc > 3 && std::string(argv[3]) == "handle";
    const std::string path = kb::write_set(family, family + ".set", "profile-" + family, 2);
    kb::load(1, path);
    // member 1 selected, as bench/families_bench: the range queries below
    // answer the lattice's range only once a member is (MRST)
    kb::select(1, 1);
    kelvor_set* set = kelvor_open(path.c_str());
    if (set == nullptr) {
        std::fprintf(stderr, "%s\n", kelvor_error());
        return 1;
    }
    std::int32_t slot = 1, member = 1;
    double xmin, xmax, q2min, q2max;
    getxminm(&slot, &member, &xmin);
    getxmaxm(&slot, &member, &xmax);
    getq2minm(&slot, &member, &q2min);
    getq2maxm(&slot, &member, &q2max);
    // 5% of each logarithmic range away from the edges, as bench/batch_bench
    const double lx0 = std::log(xmin), lx1 = std::log(xmax < 0.95 ? xmax : 0.95);
    const double lq0 = std::log(q2min), lq1 = std::log(q2max);
    const double mx = 0.05 * (lx1 - lx0), mq = 0.05 * (lq1 - lq0);
    const auto points = kb::random_points(std::exp(lx0 + mx), std::exp(lx1 - mx), std::exp((lq0 + mq) / 2),
                                          std::exp((lq1 - mq) / 2));
    double f[13], sum = 0.0;
    {
        // the handle's set builds the member on first use: done here, by a
        // call that is not collected
        double x = points[0].x, Q = points[0].Q;
        kelvor_xfx_points(set, member, 1, &x, &Q, f);
    }
    for (long k = 0; k < calls; ++k) {
        kb::Point p = points[static_cast<std::size_t>(k) & (points.size() - 1)];
        if (through_handle)
            kelvor_xfx(set, member, p.x, p.Q, f);
        else
            evolvepdfm(&slot, &p.x, &p.Q, f);
        sum += f[6];
    }
    kelvor_close(set);
    std::printf("%s: %ld calls, sum of the gluon %.17g\n", family.c_str(), calls, sum);
    return 0;
}
