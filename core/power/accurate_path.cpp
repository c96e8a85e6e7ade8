// The power's accurate path (accurate_path.h): the exact midpoints, then log x and exp in fixed
// point, from the fast path's logarithm, in the phase the caller names.

#include "power/accurate_path.h"

#include <cstdint>

#include "power/exact_midpoints.h"
#include "power/fixed_point.h"

namespace cellkits {

namespace {

// x^y with W limbs of fixed point (W = 8: 224 fraction bits; W = 24: 736). ℓ = L − e·LN2,
// exp(−ℓ) and δ = z·exp(−ℓ) − 1, then log x = L + log1p δ and exp(y·log x) (fixed_point.h
// bounds each step).
template <int W>
bool Fixed_Power(double y, const power_accurate::Reduced_Log& start, double* value) {
    const Fixed<W> L = Add(From_Double<W>(start.log_hi), From_Double<W>(start.log_lo));
    Fixed<W> e_ln2 =
        Multiply_Small(Ln2<W>(), static_cast<uint32_t>(start.e < 0 ? -start.e : start.e));
    e_ln2.negative = start.e < 0;
    const Fixed<W> ell = Add(L, Negate(e_ln2));
    const Scaled_Fixed<W> inverse = Exp(Negate(ell));
    Fixed<W> zf = Multiply(From_Double<W>(start.z), inverse.value);
    if (inverse.scale > 0) {
        zf = Multiply_Small(zf, uint32_t{1} << inverse.scale);
    } else if (inverse.scale < 0) {
        zf = Shift_Right(zf, -inverse.scale);
    }
    Fixed<W> one;
    one.limb[W - 1] = 1;
    const Fixed<W> delta = Add(zf, Negate(one));

    // log1p δ = δ − δ²/2 + δ³/3 − …
    Fixed<W> log1p = delta;
    Fixed<W> power = delta;
    for (uint32_t n = 2; n < 200; ++n) {
        power = Multiply(power, delta);
        if (Is_Zero(power)) break;
        Fixed<W> term = Divide_Small(power, n);
        if (n % 2 == 0) term = Negate(term);
        log1p = Add(log1p, term);
    }
    const Fixed<W> log_fixed = Add(L, log1p);
    const Fixed<W> t = Multiply_Double(log_fixed, y);
    return Round_Scaled(Exp(t), value);
}

}  // namespace

namespace power_accurate {

bool Midpoint_Power(double x, double y, double* value) { return Exact_Midpoint(x, y, value); }

bool Fixed_Point_Power(power_detail::Power_Phase phase, double y, const Reduced_Log& start,
                       double* value) {
    if (phase == power_detail::Power_Phase::FIXED_736) return Fixed_Power<24>(y, start, value);
    return Fixed_Power<8>(y, start, value);
}

}  // namespace power_accurate

}  // namespace cellkits
