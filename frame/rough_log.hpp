// A logarithm for guessing, not for results: which cell of a lattice a point
// will fall in, known early enough to fetch the cell's lines while the exact
// logarithm (the library's log/log10, whose bits the results need) is still
// being computed. A wrong guess costs only a wasted fetch.
#pragma once

#include <bit>
#include <cstdint>

namespace kelvor::frame {

// ln x to within 1e-4 for positive normal x, in a dozen instructions of short
// latency: x = 2^k z with z in [sqrt(1/2), sqrt(2)), then a quartic in z - 1.
// For x <= 0, subnormal, infinite or NaN x a finite but meaningless value
// comes back: callers clamp the cell they guess into the lattice.
[[gnu::always_inline]] inline double rough_log(double x) {
    constexpr std::uint64_t sqrt_half_bits = 0x3fe6a09e667f3bcdULL;  // sqrt(1/2)
    constexpr std::uint64_t exponent_mask = 0xfffULL << 52;
    constexpr double ln2 = 0.6931471805599453;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t offset = bits - sqrt_half_bits;
    const auto k = static_cast<double>(static_cast<std::int64_t>(offset) >> 52);
    const double t = std::bit_cast<double>(bits - (offset & exponent_mask)) - 1.0;
    // least squares on Chebyshev nodes of [sqrt(1/2) - 1, sqrt(2) - 1]: within 7e-5
    const double p =
        3.97034499876125e-05 +
        t * (0.9993315121479049 + t * (-0.5036233905405215 + t * (0.3585808745943225 + t * -0.22183725496834766)));
    return k * ln2 + p;
}

}  // namespace kelvor::frame
