/* rangestatkit: seqstatkit's sum and mean under worksheet-column names.
 *
 * The exports of rangestatkit, as a macro's Declare or a C caller binds them; their names are
 * listed in exports.txt beside this file. */
#ifndef CELLKITS_RANGESTATKIT_H
#define CELLKITS_RANGESTATKIT_H

#include <stdint.h>

#include "cellkits_export.h"

/* seqstatkit's Calculate_Vector_Sum under a column name: c[i] = a[i] + b[i] for i = 0 to n - 1. */
CK_API void CK_CALL Compute_ADD_Column(const double* a, const double* b, double* c, int32_t n);
/* seqstatkit's Calculate_Vector_Average under a column name: the mean of the n elements of x. */
CK_API double CK_CALL Compute_AVG_Column(const double* x, int32_t n);

#endif /* CELLKITS_RANGESTATKIT_H */
