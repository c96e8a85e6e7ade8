// The powers that lie exactly halfway between two doubles, which no approximation can round:
// found from the structure of x and y and rounded exactly. Internal linkage: included by
// accurate_path.cpp alone.
#ifndef CELLKITS_CORE_POWER_EXACT_MIDPOINTS_H
#define CELLKITS_CORE_POWER_EXACT_MIDPOINTS_H

#include <cstdint>

#include "power/double_bits.h"

namespace cellkits {
namespace {

using std::int32_t;
using std::uint32_t;
using std::uint64_t;

// ---- exact midpoints ----
//
// x^y can be exactly halfway between two doubles only for special structure (Lauter and
// Lefèvre's analysis of pow): write |x| = m·2^ex with m odd.
//  - m = 1: x^y = 2^(ex·y), a midpoint only when it is 2^-1075 (between 0 and the smallest
//    subnormal): ex·y = −1075.
//  - m ≥ 3: x^y is a dyadic rational only when y = n/2^f > 0 with n odd (or y a positive
//    integer, f = 0) and m = s^(2^f), 2^f dividing ex; then x^y = s^n·2^(ex·n/2^f) with s^n odd.
//    Since 3^(2^f) ≤ m < 2^53, f ≤ 5; a midpoint has s^n of exactly 54 bits (normal range) or
//    is s^n·2^-1075 (subnormal range), so s^n < 2^54 and n ≤ 34.
// Any other x^y is irrational or a dyadic of other shape: some precision decides its rounding.

int Bit_Length(uint64_t v) {
    int n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

// The integer square root of v when v is a perfect square, else 0.
uint64_t Exact_Square_Root(uint64_t v) {
    uint64_t lo = 0, hi = uint64_t{1} << 27;  // v < 2^54
    while (lo < hi) {
        const uint64_t mid = (lo + hi + 1) / 2;
        if (mid * mid <= v) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo * lo == v ? lo : 0;
}

// When x^y (x > 0) is exactly a midpoint, stores its correctly rounded value and returns true.
bool Exact_Midpoint(double x, double y, double* value) {
    // x = m·2^ex, m odd.
    uint64_t ix = Bits_Of(x);
    int ex;
    uint64_t m;
    if ((ix >> 52) == 0) {
        m = ix;
        ex = -1074;
    } else {
        m = (ix & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
        ex = static_cast<int>(ix >> 52) - 1075;
    }
    while ((m & 1) == 0) {
        m >>= 1;
        ++ex;
    }
    // y = ny·2^ey, ny odd, as integers.
    const uint64_t iy = Bits_Of(y);
    const bool y_negative = (iy >> 63) != 0;
    uint64_t ny = (iy & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    int ey = static_cast<int>((iy >> 52) & 0x7FF) - 1075;
    if (((iy >> 52) & 0x7FF) == 0) {
        ny = iy & ((uint64_t{1} << 52) - 1);
        ey = -1074;
    }
    while ((ny & 1) == 0) {
        ny >>= 1;
        ++ey;
    }

    if (m == 1) {
        // ex·y = −1075 = −5²·43: ex = ±2^a·d, ny·d = 1075 (d odd), ey + a = 0, opposite signs.
        if (ex == 0) return false;
        int a = 0;
        int d = ex < 0 ? -ex : ex;
        while ((d & 1) == 0) {
            d >>= 1;
            ++a;
        }
        if (ey + a != 0 || ny * static_cast<uint64_t>(d) != 1075) return false;
        if ((ex < 0) == y_negative) return false;
        *value = 0.0;  // 2^-1075, halfway between 0 and 2^-1074: to the even one, 0
        return true;
    }

    if (y_negative || ey < -5) return false;
    // y = n/2^f, f = −ey when ey < 0; n ≤ 34.
    const int f = ey < 0 ? -ey : 0;
    if (ey > 5 || ny > 34) return false;
    const uint64_t n = ny << (ey > 0 ? ey : 0);
    if (n > 34) return false;
    if (f > 0 && (ex & ((1 << f) - 1)) != 0) return false;
    uint64_t s = m;
    for (int k = 0; k < f; ++k) {
        s = Exact_Square_Root(s);
        if (s == 0) return false;
    }
    // P = s^n < 2^54, odd.
    uint64_t P = 1;
    for (uint64_t k = 0; k < n; ++k) {
        if (P > ((uint64_t{1} << 54) - 1) / s) return false;
        P *= s;
    }
    const int E = (f > 0 ? ex / (1 << f) : ex) * static_cast<int>(n);  // x^y = P·2^E
    const int length = Bit_Length(P);
    if (length == 54 && E + 53 >= -1022) {
        // Normal-range midpoint: keep 53 bits, to even.
        uint64_t M = P >> 1;
        if (M & 1) ++M;
        *value = Compose(M, E + 1);
        return true;
    }
    if (E == -1075 && length <= 53) {
        // Subnormal-range midpoint P·2^-1075 = (P/2)·2^-1074.
        uint64_t M = P >> 1;
        if (M & 1) ++M;
        *value = Compose(M, -1074);
        return true;
    }
    return false;
}

}  // namespace
}  // namespace cellkits

#endif
