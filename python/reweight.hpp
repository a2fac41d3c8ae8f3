// Per-event weights of an event sample for every member of a set:
//   w_k = f_k(x1, id1, Q) f_k(x2, id2, Q) / (r_0(x1, id1, Q) r_0(x2, id2, Q)),
// r_0 member 0 of the reference set (the set itself by default). The loop
// knows nothing of slots or handles: a MemberSource gives every member of a
// set at a batch of points in one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kelvor::python {

// What a source writes per point and member: x*f of flavours -6..6, then the
// photon (0 where the family has none).
constexpr int channels = 14;
constexpr int photon_channel = 13;

struct MemberSource {
    int members = 0;      // members 0..members-1
    bool photon = false;  // whether the photon channel is meaningful
    // x*f of every member at the points (x[i], Q[i]), i < n, into
    // f[(i * members + k) * channels + c]
    std::function<void(std::size_t n, const double* x, const double* Q, double* f)> at;
};

// The channel of a particle code: 21 and 0 the gluon, 1..6 d u s c b t,
// -1..-6 their antiquarks, 22 the photon; -1 for any other code.
int channel_of(std::int32_t code);

struct Events {
    std::size_t n = 0;
    const double* x1 = nullptr;
    const double* x2 = nullptr;
    const double* Q = nullptr;
    const std::int32_t* id1 = nullptr;
    const std::int32_t* id2 = nullptr;
};

// Refuses (std::invalid_argument naming the event) a code that is no parton's,
// or the photon's where there is none.
void check_codes(const Events& events, bool photon);

// Writes weights[i * set.members + k] for every event i and member k, and
// returns the number of events whose denominator is zero (their weights are
// NaN). reference: nullptr for member 0 of the set itself. An unknown code, or
// the photon of a source without one, throws std::invalid_argument naming the
// event, before anything is evaluated.
std::size_t reweight(const MemberSource& set, const MemberSource* reference, const Events& events,
                     double* weights);

}  // namespace kelvor::python
