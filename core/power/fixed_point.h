// The fixed point of the power's accurate path: W limbs of 32 bits (224 fraction bits for W = 8,
// 736 for W = 24), its arithmetic, exp, ln 2 and the rounding test of a scaled result. Internal
// linkage: included by accurate_path.cpp alone.
#ifndef CELLKITS_CORE_POWER_FIXED_POINT_H
#define CELLKITS_CORE_POWER_FIXED_POINT_H

#include <cstdint>

#include "power/double_bits.h"
#include "power/power_tables.h"

namespace cellkits {
namespace {

using std::int32_t;
using std::uint32_t;
using std::uint64_t;

// ---- accurate path: fixed point in W limbs of 32 bits ----
//
// A Fixed<W> is a sign and a magnitude of W limbs, limb[W−1] the integer part and limb[0] the
// last of 32·(W−1) fraction bits (one unit: 2^-32(W−1) = u). Every operation truncates, with an
// error below one u: addition none, multiplication and division by a small integer below u.
//
// exp ρ for |ρ| < 0.36: ρ' = ρ/2^s (error u), Taylor series of exp ρ' (each term truncated
// twice, summed until a term is zero: at most 2·n + 2 units for n terms, n ≤ 40), squared s
// times (relative error doubles, plus 1.5 u each): relative error below 2^(s + 7)·u.
// log x: ℓ = L − e·LN2 (the fast path's L, LN2 to 2^-1024) approximates log z within 2^-65;
// δ = z·exp(−ℓ) − 1 (|δ| ≤ 2^-64) and log x = L + log1p(δ) + e·(ln2 − LN2), log1p by its series
// until a term is zero: absolute error below 2^(s + 8)·u. T = y·log x then errs by at most
// (|y| + 1)·2^(s + 8)·u, and 2^K·exp(T − K·LN2) relatively by (|y| + 2)·2^(s + 9)·u: with
// W = 8, s = 10, |y| < 2^64, below 2^-141, and with W = 24, s = 20, below 2^-643. The rounding
// test asks the 64 bits after the last kept bit to be farther than 2^-54 of an ulp from a half,
// far more than that error in units of an ulp (2^-87 and 2^-590).

template <int W>
struct Fixed {
    bool negative = false;
    uint32_t limb[static_cast<std::size_t>(W)] = {};
};

template <int W>
bool Is_Zero(const Fixed<W>& a) {
    for (int i = 0; i < W; ++i) {
        if (a.limb[i] != 0) return false;
    }
    return true;
}

template <int W>
int Compare_Magnitude(const Fixed<W>& a, const Fixed<W>& b) {
    for (int i = W - 1; i >= 0; --i) {
        if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
    }
    return 0;
}

template <int W>
Fixed<W> Add(const Fixed<W>& a, const Fixed<W>& b) {
    Fixed<W> r;
    if (a.negative == b.negative) {
        uint64_t carry = 0;
        for (int i = 0; i < W; ++i) {
            carry += static_cast<uint64_t>(a.limb[i]) + b.limb[i];
            r.limb[i] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        r.negative = a.negative;
        return r;
    }
    const bool a_larger = Compare_Magnitude(a, b) >= 0;
    const Fixed<W>& big = a_larger ? a : b;
    const Fixed<W>& small = a_larger ? b : a;
    uint64_t borrow = 0;
    for (int i = 0; i < W; ++i) {
        const uint64_t d = static_cast<uint64_t>(big.limb[i]) - small.limb[i] - borrow;
        r.limb[i] = static_cast<uint32_t>(d);
        borrow = (d >> 32) & 1;
    }
    r.negative = big.negative;
    return r;
}

template <int W>
Fixed<W> Negate(Fixed<W> a) {
    a.negative = !a.negative;
    return a;
}

// The truncated product; both magnitudes below 2^31.
template <int W>
Fixed<W> Multiply(const Fixed<W>& a, const Fixed<W>& b) {
    uint32_t product[static_cast<std::size_t>(2 * W)] = {};
    for (int i = 0; i < W; ++i) {
        if (a.limb[i] == 0) continue;
        uint64_t carry = 0;
        for (int j = 0; j < W; ++j) {
            carry += static_cast<uint64_t>(a.limb[i]) * b.limb[j] + product[i + j];
            product[i + j] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        product[i + W] = static_cast<uint32_t>(carry);
    }
    Fixed<W> r;
    for (int i = 0; i < W; ++i) r.limb[i] = product[i + W - 1];
    r.negative = a.negative != b.negative;
    return r;
}

template <int W>
Fixed<W> Multiply_Small(Fixed<W> a, uint32_t n) {
    uint64_t carry = 0;
    for (int i = 0; i < W; ++i) {
        carry += static_cast<uint64_t>(a.limb[i]) * n;
        a.limb[i] = static_cast<uint32_t>(carry);
        carry >>= 32;
    }
    return a;
}

template <int W>
Fixed<W> Divide_Small(Fixed<W> a, uint32_t n) {
    uint64_t remainder = 0;
    for (int i = W - 1; i >= 0; --i) {
        const uint64_t v = (remainder << 32) | a.limb[i];
        a.limb[i] = static_cast<uint32_t>(v / n);
        remainder = v % n;
    }
    return a;
}

// The bits of src (n limbs, weights as a Fixed<W>'s when n = W) times 2^shift, truncated, into
// a Fixed<W>; bits above the integer limb must be zero.
// floor(a / 32) for any int a.
int Limb_Of_Bit(int a) { return a >= 0 ? a / 32 : -((31 - a) / 32); }

// The bits of src (n limbs, weights as a Fixed<W>'s when n = W) times 2^shift, truncated, into
// a Fixed<W>; bits above the integer limb must be zero.
template <int W>
Fixed<W> Shifted(const uint32_t* src, int n, int shift, bool negative) {
    Fixed<W> r;
    r.negative = negative;
    for (int i = 0; i < W; ++i) {
        // Bits [32·i, 32·i + 32) of r are bits [low, low + 32) of src.
        const int low = 32 * i - shift;
        const int L = Limb_Of_Bit(low);
        const int offset = low - 32 * L;
        const uint32_t lo = (L >= 0 && L < n) ? src[L] : 0;
        const uint32_t hi = (L + 1 >= 0 && L + 1 < n) ? src[L + 1] : 0;
        r.limb[i] = offset == 0 ? lo : (lo >> offset) | (hi << (32 - offset));
    }
    return r;
}

template <int W>
Fixed<W> Shift_Right(const Fixed<W>& a, int bits) {
    return Shifted<W>(a.limb, W, -bits, a.negative);
}

// A double, exactly where its bits lie within the format (truncated below u).
template <int W>
Fixed<W> From_Double(double d) {
    const uint64_t bits = Bits_Of(d);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t m = bits & ((uint64_t{1} << 52) - 1);
    int exponent = -1074;  // of the last bit of m
    if (biased != 0) {
        m |= uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    const uint32_t src[2] = {static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32)};
    // m·2^exponent in units of u: shift by exponent + 32·(W − 1).
    return Shifted<W>(src, 2, exponent + 32 * (W - 1), (bits >> 63) != 0);
}

// a·d for a double d, truncated; the product below 2^31.
template <int W>
Fixed<W> Multiply_Double(const Fixed<W>& a, double d) {
    const uint64_t bits = Bits_Of(d);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t m = bits & ((uint64_t{1} << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
        m |= uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    const uint32_t m_limb[2] = {static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32)};
    uint32_t product[static_cast<std::size_t>(W + 2)] = {};
    for (int i = 0; i < W; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < 2; ++j) {
            carry += static_cast<uint64_t>(a.limb[i]) * m_limb[j] + product[i + j];
            product[i + j] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        product[i + 2] = static_cast<uint32_t>(carry);
    }
    return Shifted<W>(product, W + 2, exponent, a.negative != ((bits >> 63) != 0));
}

template <int W>
Fixed<W> Ln2() {
    // The top W limbs of the table: limb W−1 is the integer part, 0.
    Fixed<W> r;
    for (int i = 0; i < W - 1; ++i) {
        r.limb[i] = power_tables::LN2_LIMBS[power_tables::LN2_LIMB_COUNT - (W - 1) + i];
    }
    return r;
}

// An approximation of a as a double (its top 96 bits).
template <int W>
double Approximate(const Fixed<W>& a) {
    double v = Double_Of_U32(a.limb[W - 1]) + Double_Of_U32(a.limb[W - 2]) * 0x1p-32 +
               Double_Of_U32(a.limb[W - 3]) * 0x1p-64;
    return a.negative ? -v : v;
}

template <int W>
constexpr int Squarings() {
    return W <= 8 ? 10 : 20;
}

// exp t = 2^K·F, F = exp(t − K·ln2) in [0.70, 1.42], for |t| < 750.
template <int W>
struct Scaled_Fixed {
    Fixed<W> value;
    int scale;
};

template <int W>
Scaled_Fixed<W> Exp(const Fixed<W>& t) {
    constexpr double SHIFT = 0x1.8p52;
    const double shifted = Approximate(t) * 0x1.71547652b82fep0 + SHIFT;  // t/ln2
    const int32_t K = static_cast<int32_t>(static_cast<uint32_t>(Bits_Of(shifted)));
    Fixed<W> k_ln2 = Multiply_Small(Ln2<W>(), static_cast<uint32_t>(K < 0 ? -K : K));
    k_ln2.negative = K < 0;
    const Fixed<W> rho = Add(t, Negate(k_ln2));  // |ρ| ≤ ln2/2 + 2^-40

    constexpr int s = Squarings<W>();
    const Fixed<W> small = Shift_Right(rho, s);
    Fixed<W> one;
    one.limb[W - 1] = 1;
    Fixed<W> sum = Add(one, small);
    Fixed<W> term = small;
    for (uint32_t n = 2; n < 200; ++n) {
        term = Divide_Small(Multiply(term, small), n);
        if (Is_Zero(term)) break;
        sum = Add(sum, term);
    }
    for (int i = 0; i < s; ++i) sum = Multiply(sum, sum);
    return {sum, K};
}

// The n-th bit group: bits [low, low + 64) of the magnitude of a as an integer (units u).
template <int W>
uint64_t Bits_At(const Fixed<W>& a, int low) {
    uint64_t v = 0;
    for (int b = 0; b < 64; b += 32) {
        const Fixed<W> part = Shifted<W>(a.limb, W, -(low + b), false);
        v |= static_cast<uint64_t>(part.limb[0]) << b;
    }
    return v;
}

// Rounds 2^K·F (F in [0.5, 2)) to a double: returns false when the bits after the last kept
// one lie within 2^-54 of an ulp of a half, where the error could matter; stores the nearest
// rounding anyway.
template <int W>
bool Round_Scaled(const Scaled_Fixed<W>& v, double* value) {
    Fixed<W> f = v.value;
    int exponent = v.scale;  // of the leading bit
    if (f.limb[W - 1] == 0) {
        f = Multiply_Small(f, 2);
        --exponent;
    }
    // Fraction bits kept: 52 in the normal range, fewer below 2^-1022.
    int kept = 52;
    if (exponent < -1022) kept = 52 - (-1022 - exponent);
    if (exponent > 1023) {
        *value = Double_Of(INFINITY_BITS);
        return true;
    }
    if (kept < -1) {  // below 2^-1075·2: rounds to 0 … unless halfway, impossible here
        *value = 0.0;
        return true;
    }
    constexpr int P = 32 * (W - 1);
    const int cut = P - kept;  // bit index, in units u, of the first dropped bit + 1
    const uint64_t M = Bits_At(f, cut);
    const uint64_t rest = Bits_At(f, cut - 64);
    constexpr uint64_t HALF = uint64_t{1} << 63;
    constexpr uint64_t BAND = uint64_t{1} << 10;
    const bool settled = rest + BAND < HALF || rest > HALF + BAND;
    const uint64_t rounded = M + (rest > HALF ? 1 : 0);
    *value = Compose(rounded, exponent - kept);
    return settled;
}

}  // namespace
}  // namespace cellkits

#endif
