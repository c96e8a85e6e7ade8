// The power's accurate path: what the fast path's rounding test leaves undecided, settled by
// the exact midpoints and by fixed point with 224 and, should that not decide, 736 fraction bits
// (accurate_path.cpp). Internal to the power: power.cpp calls it, the power's tests call it
// through power_paths.h; cellkits::Power itself is power.h.
#ifndef CELLKITS_CORE_POWER_ACCURATE_PATH_H
#define CELLKITS_CORE_POWER_ACCURATE_PATH_H

#include "power/power_paths.h"

namespace cellkits {

namespace power_accurate {

// Where the fixed point starts: x = 2^e·z with z in [0.7054, 1.4108), and the fast path's
// double-double log x = log_hi + log_lo, relative error below 2^-75.9.
struct Reduced_Log {
    int e;
    double z;
    double log_hi;
    double log_lo;
};

// When x^y (x > 0 finite) lies exactly halfway between two doubles, stores it correctly rounded
// and returns true; no approximation can round such a power.
bool Midpoint_Power(double x, double y, double* value);

// x^y in fixed point in phase FIXED_224 or FIXED_736, for a positive finite x ≠ 1 reduced to
// start and a finite y with 0 < |y| < 2^64. Returns true when that phase's rounding test decides,
// with x^y correctly rounded in *value; else *value holds the phase's nearest guess.
bool Fixed_Point_Power(power_detail::Power_Phase phase, double y, const Reduced_Log& start,
                       double* value);

}  // namespace power_accurate

}  // namespace cellkits

#endif
