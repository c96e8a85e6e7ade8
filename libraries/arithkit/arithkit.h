/* arithkit: sum, difference and power of two numbers.
 *
 * The exports of arithkit, as a macro's Declare or a C caller binds them; their names are listed
 * in exports.txt beside this file. */
#ifndef CELLKITS_ARITHKIT_H
#define CELLKITS_ARITHKIT_H

#include <stdint.h>

#include "cellkits_export.h"

/* a + b. */
CK_API double CK_CALL calculate_sum(double a, double b);
/* a - b. */
CK_API double CK_CALL calculate_difference(double a, double b);
/* a raised to the power b, correctly rounded: a negative base with a non-integer exponent gives
 * a NaN, 0 to a negative power an infinity. */
CK_API double CK_CALL calculate_exponential(double a, double b);

#endif /* CELLKITS_ARITHKIT_H */
