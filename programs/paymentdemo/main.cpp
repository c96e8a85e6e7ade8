// paymentdemo: the monthly payment that accumulates 500,000 in 240 months at 0.1/12 a month.

#include <cstdio>

#include "annuity/annuity.h"

int main() {
    const double P = cellkits::Annuity_Amount(500000.0, 0.1 / 12.0, 240);
    std::printf("Monthly Payment or Annuity Amount = %7.3lf\n", P);
    return 0;
}
