// The bits of a double, for tests that compare results bit for bit (signs of zero, NaN
// payloads and the last place all count).
#ifndef CELLKITS_TESTS_BITS_H
#define CELLKITS_TESTS_BITS_H

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ck_test {

inline std::uint64_t Bits_Of(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

inline double From_Bits(std::uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// A quiet NaN has the top bit of its significand set.
inline bool Is_Quiet_Nan(double x) {
    return std::isnan(x) && (Bits_Of(x) & (std::uint64_t{1} << 51)) != 0;
}

}  // namespace ck_test

#endif
