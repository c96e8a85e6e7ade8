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

// The same double bit for bit, or both NaN. Where two NaNs meet in one operation, which of them
// the result carries (payload and sign) follows the operand order the compiler chose for that
// instruction, which C++ leaves open (and which the sanitizer trees' code generation changes);
// a NaN it is on every path, and that is all a caller can rely on.
inline bool Same_Value(double a, double b) {
    return Bits_Of(a) == Bits_Of(b) || (std::isnan(a) && std::isnan(b));
}

// A quiet NaN has the top bit of its significand set.
inline bool Is_Quiet_Nan(double x) {
    return std::isnan(x) && (Bits_Of(x) & (std::uint64_t{1} << 51)) != 0;
}

}  // namespace ck_test

#endif
