/* seqstatkit: element-wise sum of two series and the mean of a series, under vector names.
 *
 * The exports of seqstatkit, as a macro's Declare or a C caller binds them; their names are listed
 * in exports.txt beside this file. */
#ifndef CELLKITS_SEQSTATKIT_H
#define CELLKITS_SEQSTATKIT_H

#include <stdint.h>

#include "cellkits_export.h"

/* c[i] = a[i] + b[i] for the n elements i = 0 to n - 1. */
CK_API void CK_CALL Calculate_Vector_Sum(const double* a, const double* b, double* c, int32_t n);
/* The mean of the n elements of x, summed in order; a NaN when n < 1. */
CK_API double CK_CALL Calculate_Vector_Average(const double* x, int32_t n);

#endif /* CELLKITS_SEQSTATKIT_H */
