// Sinking fund: payment and accumulation schedule.

#include "annuity/annuity.h"

#include "power/power.h"

namespace cellkits {

double Annuity_Amount(double FV, double i, std::int32_t n) {
    // Without interest every payment is a plain n-th of the target; the formula would give
    // 0 / 0, or t / 0 for a rate too small to change 1 + i.
    if (1.0 + i == 1.0 && n >= 1) {
        return FV / static_cast<double>(n);
    }
    const double t = FV * i;
    const double g = Power(1.0 + i, static_cast<double>(n));
    return t / (g - 1.0);
}

void Annuity_Payout(double i, std::int32_t n, double P, double* interest, double* total) {
    total[0] = 0.0;
    for (std::int32_t m = 1; m <= n; ++m) {
        interest[m] = i * total[m - 1];
        total[m] = (P + total[m - 1]) + interest[m];
    }
}

}  // namespace cellkits
