// The accumulation table printed by the annuity report programs (fundplandemo, scheduledemo):
// two heading lines, then one row per month with the month, the payment, the interest earned
// and the balance reached.
#ifndef CELLKITS_PROGRAMS_ANNUITY_REPORT_H
#define CELLKITS_PROGRAMS_ANNUITY_REPORT_H

#include <cstdint>
#include <cstdio>

namespace cellkits {

// Automatic storage of each schedule series in a report program: schedules of at most
// SCHEDULE_CAPACITY − 1 months (index 0 is the opening balance).
constexpr std::int32_t SCHEDULE_CAPACITY = 1000;

inline void Print_Schedule_Heading() {
    std::printf("Month\t\tEnd of Month\t    Interest Earned       Total \n");
    std::printf("     \t\tPayment\t\t    for the month\t   Payment \n");
}

// Months 1 … n of a schedule of payment P. A value wider than its field is printed in full and
// pushes the rest of the row to the right.
inline void Print_Schedule_Rows(std::int32_t n, double P, const double* interest,
                                const double* total) {
    for (std::int32_t m = 1; m <= n; ++m) {
        std::printf("  %3d        %6.2f      %6.2f         %8.2f\n", m, P, interest[m], total[m]);
    }
}

}  // namespace cellkits

#endif
