#include "python/reweight.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvor::python {

namespace {

// Events per batch: the members' values of a batch (two points an event) take
// about this many bytes, so that memory stays small for sets of many members.
constexpr std::size_t batch_bytes = std::size_t{4} << 20;

std::size_t batch_events(int members) {
    const std::size_t per_event = 2 * static_cast<std::size_t>(members) * channels * sizeof(double);
    return std::clamp<std::size_t>(batch_bytes / per_event, 16, 4096);
}

}  // namespace

void check_codes(const Events& e, bool photon) {
    for (std::size_t i = 0; i < e.n; ++i)
        for (const std::int32_t code : {e.id1[i], e.id2[i]}) {
            const int c = channel_of(code);
            if (c < 0)
                throw std::invalid_argument("event " + std::to_string(i) + ": parton code " +
                                            std::to_string(code) +
                                            " is none of 21 or 0 (gluon), 1..6, -1..-6, 22 "
                                            "(photon)");
            if (c == photon_channel && !photon)
                throw std::invalid_argument("event " + std::to_string(i) +
                                            ": parton code 22, but the family has no photon");
        }
}

int channel_of(std::int32_t code) {
    if (code == 21 || code == 0) return 6;
    if (code == 22) return photon_channel;
    if (-6 <= code && code <= 6) return code + 6;
    return -1;
}

std::size_t reweight(const MemberSource& set, const MemberSource* reference, const Events& events,
                     double* weights) {
    check_codes(events, set.photon && (reference == nullptr || reference->photon));
    const int members = set.members;
    const std::size_t batch = batch_events(members);
    const double nan = std::numeric_limits<double>::quiet_NaN();

    std::vector<double> x(2 * batch), Q(2 * batch);
    std::vector<double> f(2 * batch * static_cast<std::size_t>(members) * channels);
    std::vector<double> r(reference ? 2 * batch * channels : 0);
    std::size_t zero = 0;

    for (std::size_t begin = 0; begin < events.n; begin += batch) {
        const std::size_t m = std::min(batch, events.n - begin);
        // points 0..m-1 the first partons, m..2m-1 the second ones
        std::copy_n(events.x1 + begin, m, x.begin());
        std::copy_n(events.x2 + begin, m, x.begin() + static_cast<std::ptrdiff_t>(m));
        std::copy_n(events.Q + begin, m, Q.begin());
        std::copy_n(events.Q + begin, m, Q.begin() + static_cast<std::ptrdiff_t>(m));
        set.at(2 * m, x.data(), Q.data(), f.data());
        if (reference) reference->at(2 * m, x.data(), Q.data(), r.data());

        for (std::size_t i = 0; i < m; ++i) {
            const std::size_t event = begin + i;
            const int c1 = channel_of(events.id1[event]), c2 = channel_of(events.id2[event]);
            const double* first = &f[i * members * channels];
            const double* second = &f[(m + i) * members * channels];
            const double* r1 = reference ? &r[i * reference->members * channels] : first;
            const double* r2 = reference ? &r[(m + i) * reference->members * channels] : second;
            const double denominator = r1[c1] * r2[c2];
            double* w = weights + event * static_cast<std::size_t>(members);
            if (denominator == 0.0) {
                ++zero;
                std::fill_n(w, members, nan);
                continue;
            }
            for (int k = 0; k < members; ++k)
                w[k] = first[k * channels + c1] * second[k * channels + c2] / denominator;
        }
    }
    return zero;
}

}  // namespace kelvor::python
