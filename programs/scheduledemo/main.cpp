// scheduledemo: the month-by-month table of interest and balance for 658.44 a month over
// 240 months at 0.1/12 a month, the payment paymentdemo prints rounded down to cents. The
// last balance therefore stays just under 500,000.

#include <cstdint>

#include "annuity/annuity.h"
#include "annuity_report.h"

int main() {
    const double i = 0.1 / 12.0;
    const std::int32_t n = 240;
    const double P = 658.44;
    double interest[cellkits::SCHEDULE_CAPACITY];
    double total[cellkits::SCHEDULE_CAPACITY];

    cellkits::Annuity_Payout(i, n, P, interest, total);
    cellkits::Print_Schedule_Heading();
    cellkits::Print_Schedule_Rows(n, P, interest, total);
    return 0;
}
