// The power's view of a double as its bits, and the few doubles it makes from bits alone (no
// conversion between a 64-bit integer and a double, which 32-bit x86 would do in the x87 unit).
// Internal linkage: included by the power's two translation units (power.cpp, the fast path, and
// accurate_path.cpp), as each of the power's headers below it.
#ifndef CELLKITS_CORE_POWER_DOUBLE_BITS_H
#define CELLKITS_CORE_POWER_DOUBLE_BITS_H

#include <cstdint>
#include <cstring>

namespace cellkits {
namespace {

using std::int32_t;
using std::uint32_t;
using std::uint64_t;

constexpr uint64_t SIGN_BIT = 0x8000000000000000ULL;
constexpr uint64_t INFINITY_BITS = 0x7FF0000000000000ULL;
constexpr uint64_t ONE_BITS = 0x3FF0000000000000ULL;
constexpr uint64_t QUIET_BIT = 0x0008000000000000ULL;
// The NaN of an invalid power (a negative base with a non-integer exponent).
constexpr uint64_t INVALID_NAN_BITS = 0x7FF8000000000000ULL;

inline double Double_Of(uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

inline uint64_t Bits_Of(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline double Absolute(double x) { return Double_Of(Bits_Of(x) & ~SIGN_BIT); }

// 2^k for −1022 ≤ k ≤ 1023.
inline double Power_Of_Two(int k) { return Double_Of(static_cast<uint64_t>(k + 1023) << 52); }

// An exact uint32_t as a double, by its bits (no integer conversion instruction).
inline double Double_Of_U32(uint32_t v) { return Double_Of(0x4330000000000000ULL | v) - 0x1p52; }

// A finite double from an integer significand M ≤ 2^53 and the exponent of its last bit,
// M·2^exponent, exactly representable or overflowing to infinity; exponent = −1074 for a
// subnormal (then M ≤ 2^52). M·2^exponent with M < 2^52 and exponent > −1074 is normalised.
inline double Compose(uint64_t M, int exponent) {
    if (M == 0) return 0.0;
    while (M < (uint64_t{1} << 52) && exponent > -1074) {
        M <<= 1;
        --exponent;
    }
    while (M >= (uint64_t{1} << 53)) {  // only M = 2^53, after rounding up; the low bit is 0
        M >>= 1;
        ++exponent;
    }
    if (M < (uint64_t{1} << 52)) return Double_Of(M);  // subnormal, exponent = −1074
    const int biased = exponent + 52 + 1023;
    if (biased >= 2047) return Double_Of(INFINITY_BITS);
    return Double_Of((static_cast<uint64_t>(biased) << 52) | (M - (uint64_t{1} << 52)));
}

}  // namespace
}  // namespace cellkits

#endif
