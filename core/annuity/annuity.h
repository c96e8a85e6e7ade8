// Sinking fund: the payment per period that accumulates a target sum, and the period-by-period
// schedule of interest earned and balance reached. A fixed payment is made at the end of every
// period into an account earning a fixed rate per period (a fraction: 0.01 is one per cent).
#ifndef CELLKITS_CORE_ANNUITY_ANNUITY_H
#define CELLKITS_CORE_ANNUITY_ANNUITY_H

#include <cstdint>

namespace cellkits {

// The payment P that accumulates FV after n periods at rate i:
// P = FV·i / ((1 + i)^n − 1), evaluated as t = FV·i, g = (1 + i)^n, t / (g − 1),
// with the power correctly rounded (cellkits::Power).
//
// When 1 + i rounds to 1 (a zero rate, or one so small that adding it to 1 changes nothing)
// and n ≥ 1, the formula would divide 0 by 0 or a number by 0 although the payment is plainly
// FV / n; that is returned instead. n = 0 still divides by zero: an infinity, or a NaN when
// FV·i is 0 (no payment reaches a target in zero periods). Nothing is checked.
double Annuity_Amount(double FV, double i, std::int32_t n);

// The accumulation schedule of payment P at rate i over n periods: total[0] = 0.0, then for
// m = 1 … n, interest[m] = i·total[m − 1] and total[m] = (P + total[m − 1]) + interest[m].
// Both series need n + 1 elements; interest[0] and every element beyond n are left as the
// caller put them. With n ≤ 0 only total[0] is written.
void Annuity_Payout(double i, std::int32_t n, double P, double* interest, double* total);

}  // namespace cellkits

#endif
