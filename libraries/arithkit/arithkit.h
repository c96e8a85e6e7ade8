/* arithkit: sum, difference and power of two numbers.
 *
 * The exports of arithkit, as a macro's Declare or a C caller binds them; their names are listed
 * in exports.txt beside this file. */
#ifndef CELLKITS_ARITHKIT_H
#define CELLKITS_ARITHKIT_H

#include <stdint.h>

#include "cellkits_export.h"

CK_API double CK_CALL calculate_sum(double a, double b);
CK_API double CK_CALL calculate_difference(double a, double b);
CK_API double CK_CALL calculate_exponential(double a, double b);

#endif /* CELLKITS_ARITHKIT_H */
