// The correctly rounded power x^y: special values, a fast path in double-double arithmetic with a
// rounding test, and an accurate path in 32-bit-limb fixed point that settles the rest.
//
// Only IEEE double operations (each rounded once, to nearest; the build contracts nothing into
// fused multiply-adds and computes in SSE2 also on 32-bit Windows) and integer operations on
// uint32_t and uint64_t are used, and no conversion between a 64-bit integer and a double (which
// 32-bit x86 would do in the x87 unit), so every target computes the same bits whatever x87
// precision the caller set. Round-to-nearest is the rounding mode, as every host runs.
//
// Squares are one IEEE product and cubes, for 2^-300 ≤ |x| < 2^300, a sum of exact products
// with a rounding test of their own (see Cube); every other pair, and the rare cube that test
// cannot round, takes the general path. Its outline, for x > 0 finite, x ≠ 1, y finite and
// nonzero (the sign and special values first):
//
//   1. log x = e·ln2 − log(invc) + log1p(r), x = 2^e·z, z in [0.7054, 1.4108), invc a 10-bit
//      approximation of 1/z from a 512-entry table and r = z·invc − 1 exactly a double,
//      |r| ≤ 2^-9.43, first quickly as L0 = hi + lo (Quick_Log, relative error below 2^-69.7,
//      one exact square and two exact sums), and where the quick result cannot be rounded, as a
//      double-double L with relative error below 2^-75.9 (Double_Double_Log).
//   2. T = y·L0 from products of halves (Quick_Exponent, relative error below 2^-69.0 when
//      e = 0, 2^-74.9 otherwise), or T = y·L, a double-double with relative error below 2^-75.4.
//   3. exp T = 2^K·2^(j/256)·exp(r'), first quickly from T0 (Quick_Exp, relative error below
//      2^-60.8 + |T|·2^-69.0, |r'| ≤ 2^-9.42), and when its rounding test (as in 4., with the
//      bound 2^-59.75 + |T|·2^-68 when e = 0, 2^-59.75 + |T|·2^-74 otherwise) cannot decide (about
//      1.6 % of the calls of the usual ranges), from the accurate T as a double-double R with
//      relative error below 2^-70.9 (|r'| ≤ 2^-9.51).
//   4. Rounding test: when the two ends of R·(1 ± (2^-69.5 + |T|·2^-74.5)) round to the same
//      double, that double is x^y correctly rounded; below 2^-1021 the same test on the grid of
//      2^-1074 (Double_Double_Tiny) rounds once to a subnormal. Else:
//   5. exact midpoints (the only results no approximation can round: x^y exactly halfway
//      between two doubles) are found from the structure of x and y and rounded exactly;
//   6. the accurate path recomputes log x and exp in fixed point with 224 fraction bits (relative
//      error below 2^-141), rounds with the same kind of test, and in the unseen case that this
//      does not decide, again with 736 bits.
//
// The phases, numbered one way here, in power_paths.h and in the tests: phase 1, the quick phase
// (Quick_Log, Quick_Exponent, Quick_Exp, tested with Quick_Bound), and phase 2, the double-double
// phase (Double_Double_Log, Double_Double_Exponent, Double_Double_Exp, tested with
// Double_Double_Bound), are the fast path; phase 3, fixed point with 224 fraction bits, and phase
// 4, with 736, are the accurate path, behind accurate_path.h (its fixed point: fixed_point.h).
// Exact midpoints (exact_midpoints.h, behind the same interface) are settled between phases 2
// and 3.

#include "power/power.h"
#include "power/accurate_path.h"
#include "power/power_paths.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "power/double_bits.h"
#include "power/double_double.h"
#include "power/power_tables.h"

namespace cellkits {

namespace {

using power_detail::Power_Phase;
using std::int32_t;
using std::uint32_t;
using std::uint64_t;

// ---- the classes of y ----

enum class Integer_Kind { NOT_INTEGER, ODD, EVEN };

// The kind of a finite nonzero y from its bits without the sign.
Integer_Kind Kind_Of(uint64_t ay) {
    const int exponent = static_cast<int>(ay >> 52) - 1023;
    if (exponent < 0) return Integer_Kind::NOT_INTEGER;
    if (exponent > 52) return Integer_Kind::EVEN;
    const int fraction_bits = 52 - exponent;
    if (fraction_bits > 0 && (ay & ((uint64_t{1} << fraction_bits) - 1)) != 0) {
        return Integer_Kind::NOT_INTEGER;
    }
    return ((ay >> fraction_bits) & 1) ? Integer_Kind::ODD : Integer_Kind::EVEN;
}

double With_Sign(double v, bool negative) { return negative ? -v : v; }

// ---- fast path ----
//
// LOGARITHM. x = 2^e·z with z in [OFF, 2·OFF), OFF = 0.7054 (bits 0x3FE692AAAAAAAAAB, chosen
// so that 1 lies in the middle of its bucket). The 9 bits of z − OFF below its exponent select
// invc, a 10-bit approximation of 1/z (1 exactly in the bucket of 1); r = z·invc − 1 is then a
// double (z·invc lies on a grid of 2^-62 and |r| ≤ 2^-9.43; scripts/power_tables.py checks both)
// and is computed exactly, as (zhi·invc − 1) + zlo·invc with zhi the top 21 bits of z (both
// products exact, their sum the double r). With logc = −log(invc) = LOGC_HI + LOGC_LO and
// ln2 = LN2_HI + LN2_LO (both HI parts multiples of 2^-42, so that t1 = e·LN2_HI + LOGC_HI is
// exact),
//
//   log x = t1 + r − r²/2 + r³/3 + r⁴·(−1/4 + r/5 − … + r⁵/9) + (e·LN2_LO + LOGC_LO) + τ,
//
// τ the Taylor remainder, |τ| ≤ |r|^10/10/(1 − |r|) ≤ 2^-79.1·|r|. With rh = r cut to 13 bits
// and rl = r − rh (|rl| < 2^-12·|r|), −r²/2 + r³/3 is
//   −rh²/2 − rh·rl + rh³·C3_HI        (each exact: 26, 53 and 39 + 14 bits)
//   + rh³·C3_LO + rh²·rl + rl²·(rh − 1/2 + rl/3)      (small, in double),
// with C3_HI + C3_LO = 1/3 (C3_HI of 14 bits). t1, r and the three exact terms are summed by
// Fast2Sum (exact; each sum's first operand is the larger, checked by the generator for the
// first), the small terms and the Fast2Sum errors in double. Error, relative to |r|, bounded
// here for |r| ≤ 2^-8.43 (the table's |r| is half that: every bound below only shrinks): the
// Taylor remainder 2^-79.1, the r⁴ polynomial (size ≤ 2^-27.3·|r|, at most 5.2 roundings of
// 2^-53) 2^-77.9, the sum of the small terms 2^-79.6, rh²·rl rounded 2^-81.9, the rest below
// 2^-84: together below 2^-76.9·|r|. In the bucket of 1 (t1 = 0) |log x| ≥ |r|·(1 − 2^-9.4);
// in the others with e = 0, |r| ≤ 2.01·|log z| (the generator's ratio); with e ≠ 0,
// |log x| ≥ 0.34 and the errors of e·LN2_LO, LN2 and LOGC_LO are below 2^-94·|log x|. So
// |L − log x| ≤ 2^-75.9·|log x|.
//
// L is left as the unevaluated pair (a4.hi, lo), |lo| ≤ 2^-26.2·|log x|.
//
// PRODUCT. T = y·L = T.hi + T.lo, unnormalised: T.hi = fl(y·a4.hi), T.lo = its Dekker error
// plus y·lo, the product and the sum rounded (each below 2^-79.2·|T|; |T.lo| ≤ 2^-26.2·|T|).
//
// EXPONENTIAL. k = nearest integer to T·256/ln2 (within 0.5 + 2^-34), j = k mod 256, K = k div
// 256, r' = T − k·ln2/256 with ln2/256 = LN2_N_HI + LN2_N_LO (HI of 34 bits, so k·LN2_N_HI is
// exact, and T.hi − k·LN2_N_HI is exact by Sterbenz): |r'| ≤ 2^-9.51; rounding k·LN2_N_LO and
// the representation of ln2/256 err by at most 2^-78, the difference with T.lo by 2^-79.2·|T|
// + 2^-78.4. So |T − y·log x| and these together stay below 2^-75.4·|T| + 2^-77.2. r' is
// rh + rl exactly (Two_Sum), and
//   exp r' = 1 + rh + s + τ',  s = rh²·(1/2 + rh/6 + … + rh⁴/720) + rl·(1 + rh),  |τ'| ≤ 2^-78.8,
// s (≤ 2^-20.05) in double: the polynomial part with 2 roundings of 2^-53 that matter (rh² and
// the final sum; rh²/2 is exact, the rest is 2^-9 of it), 2^-72.05, and s's own sum 2^-73.05.
// With 2^(j/256) = th + tl (|error| ≤ 2^-106; th split in the table), R = th + th·rh (exact:
// Dekker and Fast2Sum) + th·s (rounded: 2^-73.05 of R) + tl·(1 + rh) + the small rest
// (2^-100). Relative error of R against exp(T): below 2^-71.0 + 2^-77.2 < 2^-70.9.
//
// ROUNDING TEST. x^y = exp(y·log x) = R·(1 + η), |η| ≤ 2^-70.9 + |T|·2^-75.4·(1 + 2^-20);
// the bound 2^-69.5 + |T.hi|·2^-74.5 (Double_Double_Bound) is 1.8 times that or more, room for the
// roundings of the test itself: err = R.hi·bound is rounded (2^-53 of it), and the inner sum
// R.lo ∓ err (|R.lo| ≤ 2^-19·R.hi, as th·s dominates it) errs by at most 2^-72·R.hi, inside
// the 2^-70.2·R.hi by which the bound exceeds the proven error. With a and b the doubles
// nearest R.hi + (R.lo ∓ bound·R.hi), a ≤ x^y/2^K ≤ b, and rounding is monotonic: when a = b
// it is the correctly rounded x^y/2^K, and a·2^K is exact while the result is normal (K ≥
// −1021; R ≥ 0.998; below, Double_Double_Tiny). It settles all but about 2^-13 of the calls with
// |T| near 100; it fails on exact midpoints by construction (they go to the accurate path); an
// exact double result passes, being half an ulp from every rounding boundary. power_mpfr_test
// measures the largest error against MPFR as a fraction of the bound.

// Taylor coefficients of log1p from r⁴ on and of exp from r² on.
constexpr double LOG_C4 = -0.25;
constexpr double LOG_C5 = 0.2;
constexpr double LOG_C6 = -1.0 / 6;
constexpr double LOG_C7 = 1.0 / 7;
constexpr double LOG_C8 = -0.125;
constexpr double LOG_C9 = 1.0 / 9;
constexpr double LOG_C3 = 1.0 / 3;
constexpr double EXP_C2 = 0.5;
constexpr double EXP_C3 = 1.0 / 6;
constexpr double EXP_C4 = 1.0 / 24;
constexpr double EXP_C5 = 1.0 / 120;
constexpr double EXP_C6 = 1.0 / 720;

// A positive finite x ≠ 1 as 2^e·z with z in [OFF, 2·OFF), and the table bucket of z.
struct Reduced_Base {
    int e;
    int bucket;
    double z;
};

// For a normal x (the fast screen's).
inline Reduced_Base Reduce_Normal_Base(double x) {
    const uint64_t ix = Bits_Of(x);
    const uint64_t t = ix - power_tables::LOG_OFFSET;
    const int bucket = static_cast<int>((t >> (52 - power_tables::LOG_BITS)) &
                                        ((1u << power_tables::LOG_BITS) - 1));
    // The exponent of x relative to OFF, an arithmetic shift of the signed difference.
    const int e = static_cast<int>(static_cast<std::int64_t>(t) >> 52);
    const uint64_t iz = ix - (t & (uint64_t{0xFFF} << 52));
    return {e, bucket, Double_Of(iz)};
}

Reduced_Base Reduce_Base(double x) {
    if (!(x < 0x1p-1022)) return Reduce_Normal_Base(x);
    // Subnormal: scaled exactly into the normal range.
    Reduced_Base base = Reduce_Normal_Base(x * 0x1p52);
    base.e -= 52;
    return base;
}

// log x as hi + lo, |lo| ≤ 2^-26.2·|log x|, with relative error below 2^-75.9 (see above).
// (The pair is not renormalised: the product with y takes hi and lo apart.)
inline Double_Double Double_Double_Log(const Reduced_Base& base) {
    const power_tables::Log_Entry& entry = power_tables::LOG_TABLE[base.bucket];
    const double z = base.z;
    const double zhi = Double_Of((Bits_Of(z) + (uint64_t{1} << 31)) & ~uint64_t{0xFFFFFFFF});
    const double zlo = z - zhi;
    const double r = (zhi * entry.invc - 1.0) + zlo * entry.invc;  // exact

    const double ed = static_cast<double>(base.e);
    const double t1 = ed * power_tables::LN2_HI + entry.logc_hi;  // exact

    const double rh = Double_Of(Bits_Of(r) & 0xFFFFFF0000000000ULL);  // 13 significant bits
    const double rl = r - rh;
    const double rh2 = rh * rh;
    const double rh3 = rh2 * rh;
    const double s2 = -0.5 * rh2;
    const double s3 = rh2 * (rh * power_tables::C3_HI);  // rh·C3_HI exact (27 bits), then 53
    const double s4 = -(rh * rl);

    const Double_Double a1 = Ordered_Two_Sum(t1, r);
    const Double_Double a2 = Ordered_Two_Sum(a1.hi, s2);
    const Double_Double a3 = Ordered_Two_Sum(a2.hi, s3);
    const Double_Double a4 = Ordered_Two_Sum(a3.hi, s4);

    const double u1 = rh3 * power_tables::C3_LO;
    const double u2 = rh2 * rl;
    const double u3 = (rl * rl) * ((rh - 0.5) + rl * LOG_C3);
    const double u4 = ed * power_tables::LN2_LO + entry.logc_lo;
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double p =
        r4 * ((LOG_C4 + r * LOG_C5) + r2 * ((LOG_C6 + r * LOG_C7) + r2 * (LOG_C8 + r * LOG_C9)));

    const double lo = (((a1.lo + a2.lo) + (a3.lo + a4.lo)) + ((u1 + u3) + (u2 + u4))) + p;
    return {a4.hi, lo};
}

// T = y·log x as the unevaluated pair hi + lo, hi = fl(y·L.hi): y·L.hi exact, y·L.lo and the
// sum of the small parts rounded (each below 2^-79.2·|T|, as |L.lo| ≤ 2^-26.2·|L|). Left
// unnormalised, so that the exponential's reduction can start from hi alone.
inline Double_Double Double_Double_Exponent(double y, const Double_Double& log_x) {
    const Double_Double p = Two_Product(y, log_x.hi);
    return {p.hi, p.lo + y * log_x.lo};
}

// QUICK LOGARITHM. Phase 1's rounding test is wide enough to need log x only to about
// 2^-69, so it leaves out most of the exact splits above. With zhi = z rounded to 25 bits and
// zlo = z − zhi (exact, |zlo| ≤ 2^-25), ra = zhi·invc − 1 is exact with at most 26 bits
// (zhi·invc has 35; the generator checks ra's bound) and rb = zlo·invc is exact (38 bits), so
// r = ra + rb is the double r exactly, and −r²/2 = s2 + c2 with s2 = −ra²/2 exact and
// c2 = −rb·(r + ra)/2. Then
//
//   L0 = hi + lo,  hi = Fast2Sum(Fast2Sum(t1, r).hi, s2).hi,
//   lo = the two sums' errors + c2 + (e·LN2_LO + LOGC_LO) + p,
//   p = r³·(1/3 − r/4 + r²/5 − r³/6 + r⁴/7 − r⁵/8)  (in double, Estrin's scheme).
//
// Both sums are exact: |t1| ≥ |r| as above, and |t1 + r| ≥ |s2| (in the bucket of 1 with e = 0,
// t1 = 0 and |ra| ≤ 2·|r|, as zhi = 1 whenever |z − 1| < 2^-26, so |s2| ≤ 2r²; in the others
// |log z| ≥ 2^-10.59, the generator's smallest, against |s2| ≤ 2^-19.8). Errors, relative to
// |r|: the Taylor remainder |r|^9/9/(1 − |r|) ≤ 2^-78.6; p (|p| ≤ 2^-20.45·|r|) with relative
// error below 2^-50.6 (its three products, and in the bracket, near 1/3, two sums, 1/3 + r·C4
// and 1/3's own rounding), 2^-71.1; c2 rounded twice, 2^-53·|rb|·|r + ra|: in the bucket of 1
// (|rb| ≤ 2^-25, |r + ra| ≤ 3·|r|) 2^-76.4·|r|, in the others below 2^-85.9; and the sum of lo,
// 2^-53·|lo|. Relative to |log x|: in the bucket of 1 2^-70.7, in the others with e = 0
// (|r| ≤ 2.0027·|log z|, |log z| ≥ 2^-10.59) 2^-69.75, with e ≠ 0 (|log x| ≥ 0.344) 2^-78.6. So
// |L0 − log x| ≤ 2^-69.7·|log x|, and |lo| ≤ ρ·|L0| with ρ = 2^-19.36 when e = 0 (p, and c2
// against the smallest |log z|), ρ = 2^-28.2 otherwise.
inline Double_Double Quick_Log(const Reduced_Base& base) {
    const power_tables::Log_Entry& entry = power_tables::LOG_TABLE[base.bucket];
    const double z = base.z;
    const double zhi = Double_Of((Bits_Of(z) + (uint64_t{1} << 27)) & ~uint64_t{0xFFFFFFF});
    const double zlo = z - zhi;
    const double ra = zhi * entry.invc - 1.0;  // exact, at most 26 bits
    const double rb = zlo * entry.invc;        // exact
    const double r = ra + rb;                  // exact: the double z·invc − 1

    const double ed = static_cast<double>(base.e);
    const double t1 = ed * power_tables::LN2_HI + entry.logc_hi;  // exact

    const double s2 = (-0.5 * ra) * ra;  // exact
    const double c2 = (-0.5 * rb) * (r + ra);
    const Double_Double a1 = Ordered_Two_Sum(t1, r);
    const Double_Double a2 = Ordered_Two_Sum(a1.hi, s2);

    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double q =
        ((LOG_C3 + r * LOG_C4) + r2 * (LOG_C5 + r * LOG_C6)) + r4 * (LOG_C7 + r * LOG_C8);
    const double p = (r2 * r) * q;
    const double u4 = ed * power_tables::LN2_LO + entry.logc_lo;
    const double lo = ((a1.lo + a2.lo) + (c2 + u4)) + p;
    return {a2.hi, lo};
}

// QUICK PRODUCT. T0 = y·L0 = hi + lo from halves: yh and lh are y and L0.hi cut to 26 bits,
// yl = y − yh (|yl| < 2^-25·|y|) and ll = (L0.hi − lh) + L0.lo (|ll| ≤ (2^-25 + ρ)·|L0|); hi =
// yh·lh is exact (52 bits) and lo = yl·lh + y·ll, rounded in ll, y·ll, yl·lh and the sum: below
// 2^-70.7·|T| when e = 0, 2^-75.6·|T| otherwise. Only the masks and three products stand
// between L0 and T0.hi. T0.hi is not fl(T): |lo| ≤ 2^-19.3·|T| when e = 0, 2^-23.9·|T|
// otherwise, which the quick exponential's reduction allows for.
inline Double_Double Quick_Exponent(double y, const Double_Double& log_x) {
    constexpr uint64_t HIGH_26_BITS = 0xFFFFFFFFF8000000ULL;
    const double yh = Double_Of(Bits_Of(y) & HIGH_26_BITS);
    const double yl = y - yh;
    const double lh = Double_Of(Bits_Of(log_x.hi) & HIGH_26_BITS);
    const double ll = (log_x.hi - lh) + log_x.lo;
    return {yh * lh, yl * lh + y * ll};
}

// exp T as 2^scale·(hi + lo), relative error below 2^-70.9, for |T| ≤ 746 (see above).
struct Scaled_Double_Double {
    double hi;
    double lo;
    int scale;
};

// The reduction both exponentials share: k = nearest integer to T.hi·256/ln2, j = k mod 256,
// K = k div 256, and T − k·ln2/256 as u + w, u = T.hi − k·LN2_N_HI exact, w = T.lo −
// k·LN2_N_LO rounded.
struct Exp_Reduction {
    int j;
    int scale;
    double u;
    double w;
};

inline Exp_Reduction Reduce_Exponent(const Double_Double& t) {
    constexpr double SHIFT = 0x1.8p52;
    const double shifted = t.hi * power_tables::INV_LN2_N + SHIFT;
    const double kd = shifted - SHIFT;
    // The integer k sits in the low bits of the shifted double, in two's complement.
    const int32_t k = static_cast<int32_t>(static_cast<uint32_t>(Bits_Of(shifted)));
    const int j = k & ((1 << power_tables::EXP_BITS) - 1);
    const int scale = (k - j) / (1 << power_tables::EXP_BITS);
    return {j, scale, t.hi - kd * power_tables::LN2_N_HI, t.lo - kd * power_tables::LN2_N_LO};
}

inline Scaled_Double_Double Double_Double_Exp(const Double_Double& t) {
    const Exp_Reduction reduced = Reduce_Exponent(t);
    const int j = reduced.j;
    const int scale = reduced.scale;
    const Double_Double r = Two_Sum(reduced.u, reduced.w);
    const double rh = r.hi;

    // q = exp(rh) − 1 − rh to degree 6: rh²/2 (rh² rounded once) plus the rest, one sum.
    const double rh2 = rh * rh;
    const double a = EXP_C3 + rh * EXP_C4;
    const double b = EXP_C5 + rh * EXP_C6;
    const double q = EXP_C2 * rh2 + (rh2 * rh) * (a + rh2 * b);
    const double s = q + (r.lo + r.lo * rh);  // exp r' − 1 − rh

    // 2^(j/256)·(1 + rh + s) = th + th·rh (exact) + th·s + tl·(1 + rh), tl·s neglected.
    const power_tables::Exp_Entry& entry = power_tables::EXP_TABLE[j];
    const Double_Double rs = Split(rh);
    const double p = entry.hi * rh;
    const double e = ((entry.hi_hi * rs.hi - p) + entry.hi_hi * rs.lo + entry.hi_lo * rs.hi) +
                     entry.hi_lo * rs.lo;  // th·rh = p + e exactly (Dekker)
    const Double_Double R = Ordered_Two_Sum(entry.hi, p);
    const double lo = ((R.lo + e) + (entry.lo + entry.lo * rh)) + entry.hi * s;
    return {R.hi, lo, scale};
}

// The bound of the rounding test, relative to R.hi (see above): 2^-69.5 + |T|·2^-74.5, at least
// 1.8 times the proven 2^-70.9 + |T|·2^-75.4.
inline double Double_Double_Bound(double t_hi) {
    return 0x1.6a09e667f3bcdp-70 + Absolute(t_hi) * 0x1.6a09e667f3bcdp-75;
}

// Outcome of the fast path.
enum class Fast_Path_Outcome { SETTLED, ACCURATE };

// TINY RESULTS. When K ≤ −1022, x^y = 2^K·R·(1 + η) with R < 2.01. In units of 2^-1022 the
// value is V = R·2^(K+1022) < 2.01, taken exactly as hs + ls (scaling by a power of two
// ≥ 2^-54: no bit is lost). Below 2 (x^y < 2^-1021) the doubles are the multiples of 2^-52 in
// these units (the subnormals and the first normal binade alike), above 2 those of 2^-51.
//  - The test of the normal range, on hs + ls: when both ends give the same c ≥ 1, c·2^-1022
//    is a normal double, x^y correctly rounded to 53 bits, exact. For c > 1 the interval lies
//    above 1, where 53 bits are the grid; c = 1 means the interval lies in [1 − 2^-54,
//    1 + 2^-53), which the multiples of 2^-52 also round to 1.
//  - Else 1 + V, whose doubles in [1, 2) are the multiples of 2^-52, rounds V once to the grid:
//    1 + hs = s + t exactly (Fast2Sum; for hs ≥ 2 it is not exact, but then both ends are
//    at least 2 and go to the accurate path), and the two ends s + (t + (ls ∓ slack)). The inner
//    sums are rounded: |ls| ≤ 2^-19·V and |t| ≤ 2^-53, so each errs by at most 2^-72·V + 2^-106;
//    slack = hs·bound + 2^-104 covers that besides the proven error (2^-70.9·V + 2·2^-72·V is
//    below the 2^-69.5·V of the bound). When both ends give the same c < 2, c − 1 (exact) is V
//    rounded to a multiple of 2^-52, and (c − 1)·2^-1022 is exact: x^y correctly rounded, +0
//    when c = 1. A midpoint (x^y exactly halfway) never passes; an exact result does.
inline Fast_Path_Outcome Double_Double_Tiny(const Scaled_Double_Double& R, double bound,
                                            double* value) {
    const double f = Power_Of_Two(R.scale + 1022);  // K ≥ −1076: f ≥ 2^-54
    const double hs = R.hi * f;
    const double ls = R.lo * f;
    const double err = hs * bound;
    const double low = hs + (ls - err);
    const double high = hs + (ls + err);
    if (low == high && low >= 1.0) {
        *value = low * 0x1p-1022;
        return Fast_Path_Outcome::SETTLED;
    }
    const Double_Double one_plus = Ordered_Two_Sum(1.0, hs);
    const double slack = err + 0x1p-104;
    const double tiny_low = one_plus.hi + (one_plus.lo + (ls - slack));
    const double tiny_high = one_plus.hi + (one_plus.lo + (ls + slack));
    if (tiny_low != tiny_high || !(tiny_low < 2.0)) return Fast_Path_Outcome::ACCURATE;
    *value = (tiny_low - 1.0) * 0x1p-1022;
    return Fast_Path_Outcome::SETTLED;
}

// QUICK EXPONENTIAL. The double-double exponential above needs its accuracy only for the few
// results close to a rounding boundary; a first, shorter one settles most calls and leaves the
// rest to it. It starts from T0 (Quick_Log, Quick_Exponent), whose error, with the rounding of
// w, is below 2^-69.0·|T| when e = 0 and 2^-74.98·|T| otherwise. k is taken from T0.hi, which
// is |lo| away from T0: when e ≠ 0 (|T| ≤ 746) that moves T0·256/ln2 by at most 2^-5.8 from k,
// and when e = 0 phase 1 takes only |T0.hi| ≤ 64 (the rest, x within [0.7054, 1.4108)
// and |y| > 185, go on to phase 2), 2^-4.8: |r| ≤ 2^-9.42 either way. With k, j, K
// and u, w as there, r = u + w rounded (2^-62.42 relative in exp r), and
//
//   R = th + A + B,  A = tl + th·r,  B = (th·r²)·P,  P = (1/2 + r/6) + r²·(1/24 + r/120),
//
// an unevaluated sum, as the rounding test takes it: the Taylor remainder r⁶/720·1.01 ≤
// 2^-66.04; th·r and the sum A rounded, 2^-62.42·th each; B with four roundings and P's two
// sums near 1/2 (below 2^-51 of |B| ≤ 2^-19.8·th), 2^-70.9·th. Splitting th·p into th·r and
// th·r²·P lets the long product start before P is known. With th, tl within 2^-106 and R ≥
// th·(1 − 2^-9.4): x^y = R·(1 + η), |η| ≤ 2^-60.8 + |T|·2^-69.0·(1 + 2^-20) when e = 0 and
// 2^-60.8 + |T|·2^-74.98·(1 + 2^-20) otherwise.
//
// The test: with err = th·bound, the ends th + ((A ∓ err) + B), whose two inner sums are
// rounded (each below 2^-53·th·2^-9.4: 2^-61.4·th together). The bound 2^-59.75 + |T0.hi|·2^-68
// when e = 0, 2^-59.75 + |T0.hi|·2^-74 otherwise (Quick_Bound; |T0.hi| ≥ |T|·(1 − 2^-19.3)) is
// 1.9 times the proven |η| or more, and exceeds it by at least 2^-60.72·th, which holds the
// test's own 2^-61.4·th: when the two ends give the same double it is x^y/2^K correctly
// rounded, as in the test above. (For the tests, the pair (th, A + B) rounds once more, 2^-62.4:
// its error stays below the bound.) It leaves about 1.6 % of the calls of the usual ranges
// undecided; those, and every result below 2^-1021 or with K > 1023, go on to phase 2:
// the accurate logarithm, T as a double-double and the double-double exponential.
struct Quick_Result {
    double th;
    double a;
    double b;
    int scale;
};

inline Quick_Result Quick_Exp(const Double_Double& t) {
    const Exp_Reduction reduced = Reduce_Exponent(t);
    const double r = reduced.u + reduced.w;
    const double r2 = r * r;
    const double P = (EXP_C2 + r * EXP_C3) + r2 * (EXP_C4 + r * EXP_C5);
    const power_tables::Exp_Entry& entry = power_tables::EXP_TABLE[reduced.j];
    return {entry.hi, entry.lo + entry.hi * r, (entry.hi * r2) * P, reduced.scale};
}

// The bound of the quick test, relative to R.hi: 2^-59.75 + |T|·2^-68 when e = 0, where the
// quick logarithm's relative error is largest, and 2^-59.75 + |T|·2^-74 otherwise.
inline double Quick_Bound(double t_hi, int e) {
    const double per_unit_of_t = e == 0 ? 0x1p-68 : 0x1p-74;
    return 0x1.306fe0a31b715p-60 + Absolute(t_hi) * per_unit_of_t;
}

// A normal result low·2^scale (low in [0.99, 2.01], scale ≥ −1021), or ±inf beyond.
inline double Scaled_Result(double low, int scale) {
    return scale <= 1023 ? low * Power_Of_Two(scale)
                         : (low * Power_Of_Two(1023)) * 2.0;  // may overflow: ±inf
}

// What the fast path records of its phases, chosen at compile time. Power records nothing and
// rounds with phase 1 where its test settles the call; the tests (Power_Fast_Approximation) keep
// phase 1's R (quick) and phase 2's (R), each with its bound (−1 where that phase formed none),
// and always go on to phase 2, so that both phases' approximations are formed.
struct Unrecorded {
    static constexpr bool ROUNDS_IN_PHASE_1 = true;
    void Record_Quick(const Scaled_Double_Double&, double) {}
    void Record_Double_Double(const Scaled_Double_Double&, double) {}
};

struct Fast_Path_Approximation {
    static constexpr bool ROUNDS_IN_PHASE_1 = false;
    Scaled_Double_Double quick{0.0, 0.0, 0};
    double quick_bound = -1.0;
    Scaled_Double_Double R{0.0, 0.0, 0};
    double bound = -1.0;
    void Record_Quick(const Scaled_Double_Double& formed, double its_bound) {
        quick = formed;
        quick_bound = its_bound;
    }
    void Record_Double_Double(const Scaled_Double_Double& formed, double its_bound) {
        R = formed;
        bound = its_bound;
    }
};

// Phase 2, the fast path's double-double phase: the accurate logarithm, T as a double-double, the
// double-double exponential and its test. Kept out of line: it runs for a few calls in a hundred,
// and phase 1 needs the registers.
template <class Record>
[[gnu::noinline]] Fast_Path_Outcome Double_Double_Phase(const Reduced_Base& base, double y,
                                                        double* value, Record& record) {
    const Double_Double t = Double_Double_Exponent(y, Double_Double_Log(base));
    const Scaled_Double_Double R = Double_Double_Exp(t);
    const double bound = Double_Double_Bound(t.hi);
    record.Record_Double_Double(R, bound);
    if (R.scale < -1021) return Double_Double_Tiny(R, bound, value);
    const double err = R.hi * bound;
    const double low = R.hi + (R.lo - err);
    const double high = R.hi + (R.lo + err);
    if (low != high) return Fast_Path_Outcome::ACCURATE;
    *value = Scaled_Result(low, R.scale);
    return Fast_Path_Outcome::SETTLED;
}

// |x|^y from the reduced base of a positive finite x and a finite y, 0 < |y| < 2^64 (x = 1 too:
// then T = 0), by phase 1 and, where its test cannot round, phase 2. SETTLED with the result in
// *value, or ACCURATE. What it records of its phases, and whether phase 1 may round, is the
// Record's (Unrecorded for Power).
//
// Always inlined: out of line, the call, the spills around it and the result passed through
// memory cost about a tenth of the time of a call of Power.
template <class Record = Unrecorded>
[[gnu::always_inline]] inline Fast_Path_Outcome Fast_Path(const Reduced_Base& base, double y,
                                                          double* value, Record&& record = {}) {
    const Double_Double t = Quick_Exponent(y, Quick_Log(base));

    // |T| < 2^-60: x^y within 2^-59 of 1, which is then the nearest double (the nearest
    // rounding boundaries are 1 − 2^-54 and 1 + 2^-53). This also keeps Dekker's product of the
    // phase 2 above underflow. Beyond 709.79 and −745.2, x^y ≥ 2^1024·1.007 (infinity) or
    // x^y < 2^-1075·0.94 (zero), with room for the distance of T0.hi from T (below 2^-14.3, and
    // 2^-9.8 when e = 0). One unsigned compare of the bits of |T0.hi| for the usual 2^-60 ≤
    // |T| ≤ 709.79, or ≤ 64 when e = 0, the bound of the quick exponential's reduction (a NaN is
    // not possible: T is finite); in between, e = 0 and 64 < |T| ≤ 709.79, phase 2.
    constexpr uint64_t T_LOW_BITS = 0x3C30000000000000ULL;            // 2^-60
    constexpr uint64_t T_HIGH_BITS = 0x40862E51EB851EB8ULL;           // 709.79
    constexpr uint64_t T_HIGH_NEAR_ONE_BITS = 0x4050000000000000ULL;  // 64
    const uint64_t t_high = base.e == 0 ? T_HIGH_NEAR_ONE_BITS : T_HIGH_BITS;
    if ((Bits_Of(t.hi) & ~SIGN_BIT) - T_LOW_BITS > t_high - T_LOW_BITS) {
        if (!(Absolute(t.hi) >= 0x1p-60)) {
            *value = 1.0;
            return Fast_Path_Outcome::SETTLED;
        }
        if (t.hi > 709.79) {
            *value = Double_Of(INFINITY_BITS);
            return Fast_Path_Outcome::SETTLED;
        }
        if (t.hi < -745.2) {
            *value = 0.0;
            return Fast_Path_Outcome::SETTLED;
        }
        return Double_Double_Phase(base, y, value, record);
    }

    const Quick_Result Q = Quick_Exp(t);
    const double quick_bound = Quick_Bound(t.hi, base.e);
    record.Record_Quick({Q.th, Q.a + Q.b, Q.scale}, quick_bound);
    if (std::remove_reference_t<Record>::ROUNDS_IN_PHASE_1 &&
        static_cast<uint32_t>(Q.scale + 1021) <= 1021 + 1023) {
        // −1021 ≤ K ≤ 1023 (one unsigned compare): low·2^K is normal and exact, or overflows
        // to infinity; the other K go to phase 2.
        const double err = Q.th * quick_bound;
        const double low = Q.th + ((Q.a - err) + Q.b);
        const double high = Q.th + ((Q.a + err) + Q.b);
        if (low == high) {
            *value = low * Power_Of_Two(Q.scale);
            return Fast_Path_Outcome::SETTLED;
        }
    }

    return Double_Double_Phase(base, y, value, record);
}

// The rest of Power once the fast path did not settle: midpoints, then phases 3 and 4. x > 0.
double Accurate(double x, double y) {
    double value;
    if (power_accurate::Midpoint_Power(x, y, &value)) return value;
    const Reduced_Base base = Reduce_Base(x);
    const Double_Double log_x = Double_Double_Log(base);
    const power_accurate::Reduced_Log start{base.e, base.z, log_x.hi, log_x.lo};
    if (power_accurate::Fixed_Point_Power(Power_Phase::FIXED_224, y, start, &value)) return value;
    // Not decided with 2^-141: 736 bits. No pair is known that needs it.
    power_accurate::Fixed_Point_Power(Power_Phase::FIXED_736, y, start, &value);
    return value;
}

// Everything before the general case; returns true with the result for special values.
bool Special_Case(double x, double y, double* result, bool* negate) {
    const uint64_t ix = Bits_Of(x), iy = Bits_Of(y);
    const uint64_t ax = ix & ~SIGN_BIT, ay = iy & ~SIGN_BIT;
    const bool x_nan = ax > INFINITY_BITS, y_nan = ay > INFINITY_BITS;
    // A NaN with the quiet bit clear is signalling.
    const bool x_signalling = x_nan && (ix & QUIET_BIT) == 0;
    const bool y_signalling = y_nan && (iy & QUIET_BIT) == 0;
    *negate = false;
    if (ay == 0) {
        *result = x_signalling ? Double_Of(ix | QUIET_BIT) : 1.0;
        return true;
    }
    if (ix == ONE_BITS) {
        *result = y_signalling ? Double_Of(iy | QUIET_BIT) : 1.0;
        return true;
    }
    if (x_nan || y_nan) {
        *result = Double_Of((x_nan ? ix : iy) | QUIET_BIT);
        return true;
    }
    if (ay == INFINITY_BITS) {
        if (ax == ONE_BITS) {
            *result = 1.0;  // (−1)^±inf
        } else {
            const bool above_one = ax > ONE_BITS;
            const bool y_positive = (iy >> 63) == 0;
            *result = above_one == y_positive ? Double_Of(INFINITY_BITS) : 0.0;
        }
        return true;
    }
    const Integer_Kind kind = Kind_Of(ay);
    const bool x_negative = (ix >> 63) != 0;
    *negate = x_negative && kind == Integer_Kind::ODD;
    const bool y_negative = (iy >> 63) != 0;
    if (ax == INFINITY_BITS || ax == 0) {
        // ±inf: +inf for y > 0, +0 for y < 0; ±0 the other way round; the sign by parity.
        const bool infinite = (ax == INFINITY_BITS) != y_negative;
        *result = With_Sign(infinite ? Double_Of(INFINITY_BITS) : 0.0, *negate);
        return true;
    }
    if (x_negative && kind == Integer_Kind::NOT_INTEGER) {
        *result = Double_Of(INVALID_NAN_BITS);
        return true;
    }
    if (ax == ONE_BITS) {  // x = −1, y an integer
        *result = With_Sign(1.0, *negate);
        return true;
    }
    if ((ay >> 52) >= 1023 + 64) {
        // |y| ≥ 2^64, an even integer: |y·log|x|| ≥ 2^64·2^-53 (|x| ≠ 1), over- or underflow.
        const bool above_one = ax > ONE_BITS;
        *result = above_one != y_negative ? Double_Of(INFINITY_BITS) : 0.0;
        return true;
    }
    return false;
}

// The fast screen: x positive and normal, 2^-60 ≤ |y| < 2^64 (no special value, no sign).
inline bool Ordinary(uint64_t ix, uint64_t iy) {
    const uint64_t y_exponent = (iy >> 52) & 0x7FF;
    return ix - (uint64_t{1} << 52) < INFINITY_BITS - (uint64_t{1} << 52) &&
           y_exponent - (1023 - 60) < 60 + 64;
}

// Power for the pairs the screen does not pass: special values, then signs and subnormal x.
double Power_Other(double x, double y) {
    double result;
    bool negate;
    if (Special_Case(x, y, &result, &negate)) return result;
    const double ax = Absolute(x);
    if (Fast_Path(Reduce_Base(ax), y, &result) == Fast_Path_Outcome::SETTLED) {
        return With_Sign(result, negate);
    }
    return With_Sign(Accurate(ax, y), negate);
}

// ---- squares and cubes ----
//
// x² is one IEEE product, correctly rounded by definition (subnormal and infinite results and
// every special value of x included: ±0, ±inf and NaN give what pow gives, a signalling NaN
// quieted). x³ for 2^-300 ≤ |x| < 2^300 (nothing over- or underflows, Dekker's products are
// exact): x² = h + l and h·x = p + e exactly, l·x = q + f with |f| ≤ 2^-53·|q| ≤ 2^-106·|p|,
// s = e + q rounded (|s| ≤ 2^-51.9·|p|, rounding 2^-104.9·|p|): x³ = p + s within 2^-104.4·|p|.
// The ends p + (s ∓ |p|·2^-103) round their inner sums by 2^-104.9·|p| more, still inside the
// bound: when they give the same double it is x³ correctly rounded (an exact cube passes, a
// midpoint never does); else, and outside the range, the general path.

constexpr uint64_t TWO_BITS = 0x4000000000000000ULL;
constexpr uint64_t THREE_BITS = 0x4008000000000000ULL;

inline bool Cube(double x, double* value) {
    constexpr uint64_t LOW_BITS = uint64_t{1023 - 300} << 52;  // 2^-300
    constexpr uint64_t SPAN_BITS = uint64_t{600} << 52;        // up to 2^300
    if ((Bits_Of(x) & ~SIGN_BIT) - LOW_BITS >= SPAN_BITS) return false;
    const Double_Double square = Two_Product(x, x);
    const Double_Double cube = Two_Product(square.hi, x);
    const double s = cube.lo + square.lo * x;
    const double err = Absolute(cube.hi) * 0x1p-103;
    const double low = cube.hi + (s - err);
    const double high = cube.hi + (s + err);
    *value = low;
    return low == high;
}

}  // namespace

double Power(double x, double y) {
    const uint64_t iy = Bits_Of(y);
    if (iy == TWO_BITS) return x * x;
    if (iy == THREE_BITS) {
        double cube;
        if (Cube(x, &cube)) return cube;
    }
    if (Ordinary(Bits_Of(x), iy)) {
        double result;
        if (Fast_Path(Reduce_Normal_Base(x), y, &result) == Fast_Path_Outcome::SETTLED) {
            return result;
        }
        return Accurate(x, y);
    }
    return Power_Other(x, y);
}

namespace power_detail {

bool Power_Fast_Path(double x, double y, double* result) {
    bool negate;
    if (Special_Case(x, y, result, &negate)) return true;
    if (Fast_Path(Reduce_Base(Absolute(x)), y, result) != Fast_Path_Outcome::SETTLED) {
        return false;
    }
    *result = With_Sign(*result, negate);
    return true;
}

bool Power_Square_Or_Cube(double x, double y, double* result) {
    if (Bits_Of(y) == TWO_BITS) {
        *result = x * x;
        return true;
    }
    return Bits_Of(y) == THREE_BITS && Cube(x, result);
}

double Power_Accurate_Path(double x, double y, Power_Phase phase, bool* settled) {
    const Reduced_Base base = Reduce_Base(x);
    const Double_Double log_x = Double_Double_Log(base);
    double value = 0.0;
    *settled =
        power_accurate::Fixed_Point_Power(phase, y, {base.e, base.z, log_x.hi, log_x.lo}, &value);
    return value;
}

bool Power_Fast_Approximation(double x, double y, Power_Phase phase, double* hi, double* lo,
                              int* scale, double* bound) {
    double result;
    bool negate;
    if (Special_Case(x, y, &result, &negate)) return false;
    Fast_Path_Approximation approximation;
    Fast_Path(Reduce_Base(Absolute(x)), y, &result, approximation);
    const bool quick = phase == Power_Phase::QUICK;
    const Scaled_Double_Double& R = quick ? approximation.quick : approximation.R;
    *bound = quick ? approximation.quick_bound : approximation.bound;
    if (*bound < 0.0) return false;
    *hi = R.hi;
    *lo = R.lo;
    *scale = R.scale;
    return true;
}

}  // namespace power_detail

}  // namespace cellkits
