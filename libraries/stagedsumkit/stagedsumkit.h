/* stagedsumkit: the sum of two series and its mean in one call.
 *
 * The exports of stagedsumkit, as a macro's Declare or a C caller binds them; their names are
 * listed in exports.txt beside this file. */
#ifndef CELLKITS_STAGEDSUMKIT_H
#define CELLKITS_STAGEDSUMKIT_H

#include <stdint.h>

#include "cellkits_export.h"

/* c[i] = a[i] + b[i] for i = 0 to n - 1, computed on private copies; returns the mean of those
 * sums. */
CK_API double CK_CALL C_Vector_Main(const double* a, const double* b, double* c, int32_t n);

#endif /* CELLKITS_STAGEDSUMKIT_H */
