// The power x^y, correctly rounded, the same bits on every target.
#ifndef CELLKITS_CORE_POWER_POWER_H
#define CELLKITS_CORE_POWER_POWER_H

namespace cellkits {

// x raised to the power y, rounded to nearest, ties to even, for every pair of doubles: the
// double nearest the exact x^y, whatever the target and whatever x87 precision or control word
// the caller set. Overflow gives ±infinity, underflow ±0 or the nearest subnormal. Special
// values as C99 Annex F and IEEE 754 specify pow: Power(x, ±0) = 1 and Power(1, y) = 1 even for
// a quiet NaN; a signalling NaN argument gives a quiet NaN; a negative finite x with a finite
// non-integer y gives a NaN; Power(±0, y < 0) is ±infinity by the parity of y; Power(−1, ±inf)
// = 1. Computed with IEEE double and 32- and 64-bit integer arithmetic only (no conversion
// between a 64-bit integer and a double); no state, no errno. Its paths alone: power_paths.h.
double Power(double x, double y);

}  // namespace cellkits

#endif
