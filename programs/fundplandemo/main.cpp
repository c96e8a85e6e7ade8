// fundplandemo: the monthly payment that accumulates 200,000 in 240 months at 0.01 a month,
// and the month-by-month table of interest and balance it gives.

#include <cstdint>
#include <cstdio>

#include "annuity/annuity.h"
#include "annuity_report.h"

int main() {
    const double i = 0.01;
    const std::int32_t n = 240;
    double interest[cellkits::SCHEDULE_CAPACITY];
    double total[cellkits::SCHEDULE_CAPACITY];

    const double P = cellkits::Annuity_Amount(200000.0, i, n);
    std::printf("Monthly Payment or Annuity Amount = %7.3lf\n\n", P);

    cellkits::Annuity_Payout(i, n, P, interest, total);
    cellkits::Print_Schedule_Heading();
    cellkits::Print_Schedule_Rows(n, P, interest, total);
    return 0;
}
