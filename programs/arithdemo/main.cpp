// arithdemo: sum, difference and power of 5 and 3.

#include <cstdio>

#include "arithmetic/arithmetic.h"

int main() {
    const double x = 5.0;
    const double y = 3.0;

    const double sum = cellkits::calculate_sum(x, y);
    const double diff = cellkits::calculate_difference(x, y);
    const double expon = cellkits::calculate_exponential(x, y);

    // In printf %lf means the same as %f and prints six decimals, so a sum of 8 appears as
    // 8.000000.
    std::printf("sum = %lf\n", sum);
    std::printf("diff =  %lf\n", diff);
    std::printf("expon = %lf\n", expon);
    return 0;
}
