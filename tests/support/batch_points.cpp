#include "tests/support/batch_points.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "frame/stop.hpp"
#include "kelvor/batch.h"
#include "kelvor/kelvor.h"
#include "kelvor/set.h"
#include "tests/support/testing.hpp"

namespace kelvor::testing {

namespace {

constexpr std::size_t nf = 13;
constexpr double sentinel = -1234.5;

bool same_bits(const double* a, const double* b, std::size_t n) { return std::memcmp(a, b, n * sizeof(double)) == 0; }

std::string where(const XQ& p, std::size_t i) {
    char text[96];
    std::snprintf(text, sizeof text, "point %zu (x = %.17g, Q = %.17g)", i, p.x, p.Q);
    return text;
}

struct Single {
    int status = 0;
    std::string error;
    double f[nf];
};

}  // namespace

std::vector<XQ> mixed_points(std::size_t count, double xlo, double xhi, double qlo, double qhi,
                             const std::vector<XQ>& special) {
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> lx(std::log(xlo), std::log(xhi)), lq(std::log(qlo), std::log(qhi));
    std::vector<XQ> p;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = std::exp(lx(rng));
        p.push_back({x, std::exp(lq(rng))});
    }
    p.insert(p.end(), special.begin(), special.end());
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (XQ each : std::initializer_list<XQ>{{nan, 10.0}, {0.1, nan}, {nan, nan}, {inf, 10.0}, {0.1, inf},
                                             {-inf, 10.0}, {0.1, -inf}, {0.0, 10.0}, {1.0, 10.0}, {1.5, 10.0},
                                             {0.1, 0.0}, {0.1, -3.0}, {-0.2, 10.0}})
        p.push_back(each);
    std::shuffle(p.begin(), p.end(), rng);
    return p;
}

void expect_batch_as_single_calls(const std::string& path, std::int32_t member, const std::vector<XQ>& points,
                                  int slot) {
    kelvor_set* set = nullptr;
    {
        CapturedOutput quiet;
        set = kelvor_open(path.c_str());
    }
    ASSERT_NE(set, nullptr) << kelvor_error();
    std::vector<Single> single(points.size());
    std::size_t stops = 0;
    std::string single_output, batch_output;
    CapturedOutput singles;
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::fill(std::begin(single[i].f), std::end(single[i].f), sentinel);
        single[i].status = kelvor_xfx(set, member, points[i].x, points[i].Q, single[i].f);
        if (single[i].status != 0) {
            single[i].error = kelvor_error();
            ++stops;
        }
    }
    single_output = singles.text();
    // the batch from `first` on stops at the first point whose single call
    // fails, every point before it written; the messages of both come in
    // the same order
    CapturedOutput batches;
    std::size_t first = 0, compared = 0;
    while (first < points.size()) {
        const std::size_t n = points.size() - first;
        std::vector<double> x(n), Q(n), f(nf * n, sentinel);
        for (std::size_t k = 0; k < n; ++k) x[k] = points[first + k].x, Q[k] = points[first + k].Q;
        const int status = kelvor_xfx_points(set, member, n, x.data(), Q.data(), f.data());
        std::size_t k = 0;
        while (k < n && single[first + k].status == 0) {
            ASSERT_TRUE(same_bits(&f[nf * k], single[first + k].f, nf)) << where(points[first + k], first + k);
            ++compared;
            ++k;
        }
        if (k == n) {
            EXPECT_EQ(status, 0) << kelvor_error();
            break;
        }
        EXPECT_EQ(status, single[first + k].status) << where(points[first + k], first + k);
        EXPECT_EQ(kelvor_error(), single[first + k].error) << where(points[first + k], first + k);
        first += k + 1;
    }
    batch_output = batches.text();
    EXPECT_EQ(batch_output, single_output) << "the messages differ";
    EXPECT_EQ(compared + stops, points.size());
    EXPECT_GT(compared, points.size() / 2) << "most points should be evaluated";
    kelvor_close(set);

    // the slot's batch with the photon, at the points where the single call
    // does not stop
    CapturedOutput quiet;
    load_set(slot, path);
    select_member(slot, member);
    std::vector<double> x, Q, f_single, ph_single;
    {
        StopsThrow stops_throw;
        for (const XQ& p : points) {
            double xin = p.x, qin = p.Q, f[nf], photon = sentinel;
            std::fill(std::begin(f), std::end(f), sentinel);
            std::int32_t n = slot;
            try {
                evolvepdfphotonm(&n, &xin, &qin, f, &photon);
            } catch (const frame::Stopped&) {
                continue;
            }
            x.push_back(p.x);
            Q.push_back(p.Q);
            f_single.insert(f_single.end(), std::begin(f), std::end(f));
            ph_single.push_back(photon);
        }
    }
    std::vector<double> f(f_single.size(), sentinel), photon(x.size(), sentinel);
    std::int32_t n = slot;
    kelvor_evolve_points_photon(&n, x.size(), x.data(), Q.data(), f.data(), photon.data());
    for (std::size_t i = 0; i < x.size(); ++i) {
        ASSERT_TRUE(same_bits(&f[nf * i], &f_single[nf * i], nf)) << where({x[i], Q[i]}, i) << " on the slot";
        ASSERT_TRUE(same_bits(&photon[i], &ph_single[i], 1)) << where({x[i], Q[i]}, i) << " on the slot";
    }
}

}  // namespace kelvor::testing
