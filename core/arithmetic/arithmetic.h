// Two-number arithmetic: sum, difference and power.
#ifndef CELLKITS_CORE_ARITHMETIC_ARITHMETIC_H
#define CELLKITS_CORE_ARITHMETIC_ARITHMETIC_H

namespace cellkits {

double calculate_sum(double a, double b);
double calculate_difference(double a, double b);
// a raised to the power b, correctly rounded (cellkits::Power, the same bits on every target):
// a negative base with a non-integer exponent gives a NaN, 0 to a negative power an infinity.
double calculate_exponential(double a, double b);

}  // namespace cellkits

#endif
