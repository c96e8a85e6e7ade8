// Each path of cellkits::Power alone, for the tests and the benchmarks: the squares and cubes,
// the fast path and its approximations, the accurate path. Power itself is power.h.
#ifndef CELLKITS_CORE_POWER_POWER_PATHS_H
#define CELLKITS_CORE_POWER_POWER_PATHS_H

namespace cellkits {

namespace power_detail {

// The phases of the general path (power.cpp), numbered one way in the code, its comments and the
// tests: the fast path's quick phase and double-double phase, then the accurate path's fixed
// point with 224 and with 736 fraction bits.
enum class Power_Phase { QUICK = 1, DOUBLE_DOUBLE = 2, FIXED_224 = 3, FIXED_736 = 4 };

// For tests and benchmarks: the fast path alone. Returns true and stores the result when its
// rounding test settles the call, false when Power would go on to the accurate path.
bool Power_Fast_Path(double x, double y, double* result);

// For tests and benchmarks: the path of squares and cubes alone, which Power takes before the
// fast path. Returns true and stores the result when it settles the call.
bool Power_Square_Or_Cube(double x, double y, double* result);

// For tests: the accurate path alone, in phase 3 (224 fraction bits) or phase 4 (736), for a
// positive finite x other than 1 and a finite nonzero y; sets *settled to whether that phase
// decided the rounding itself (true for every pair found so far in either phase).
double Power_Accurate_Path(double x, double y, Power_Phase phase, bool* settled);

// For tests and benchmarks: the fast path's own approximation of x^y before its final
// rounding, from phase 1's quick exponential (QUICK) or phase 2's double-double one
// (DOUBLE_DOUBLE), hi + lo (an unevaluated sum, scaled by 2^scale), and its error bound: the exact
// x^y lies within bound·|hi|·2^scale of (hi + lo)·2^scale. Returns false for the pairs the fast
// path does not approximate (special values, overflow, underflow, |y·log x| < 2^-60), and in
// phase 1 for those that go straight to phase 2 (x within [0.7054, 1.4108) and |y·log x| > 64).
bool Power_Fast_Approximation(double x, double y, Power_Phase phase, double* hi, double* lo,
                              int* scale, double* bound);

}  // namespace power_detail

}  // namespace cellkits

#endif
