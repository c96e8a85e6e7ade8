// Two-number arithmetic: sum, difference and power.

#include "arithmetic/arithmetic.h"

#include "power/power.h"

namespace cellkits {

double calculate_sum(double a, double b) { return a + b; }

double calculate_difference(double a, double b) { return a - b; }

double calculate_exponential(double a, double b) { return Power(a, b); }

}  // namespace cellkits
