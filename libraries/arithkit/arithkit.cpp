// arithkit: sum, difference and power of two numbers, for spreadsheet macros.

#include "arithkit.h"
#include "arithmetic/arithmetic.h"

CK_API double CK_CALL calculate_sum(double a, double b) { return cellkits::calculate_sum(a, b); }

CK_API double CK_CALL calculate_difference(double a, double b) {
    return cellkits::calculate_difference(a, b);
}

CK_API double CK_CALL calculate_exponential(double a, double b) {
    return cellkits::calculate_exponential(a, b);
}
