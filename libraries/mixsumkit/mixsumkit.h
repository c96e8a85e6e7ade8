/* mixsumkit: a series of 32-bit integers plus a series of reals, and the mean of the sum.
 *
 * The exports of mixsumkit, as a macro's Declare or a C caller binds them; their names are listed
 * in exports.txt beside this file. */
#ifndef CELLKITS_MIXSUMKIT_H
#define CELLKITS_MIXSUMKIT_H

#include <stdint.h>

#include "cellkits_export.h"

/* c[i] = k[i] + x[i] for i = 0 to n - 1, k a series of 32-bit whole numbers and x one of
 * doubles; the mean of those sums in *mean. */
CK_API void CK_CALL Calculations_with_Columns(const int32_t* k, const double* x, int32_t n,
                                              double* c, double* mean);

#endif /* CELLKITS_MIXSUMKIT_H */
