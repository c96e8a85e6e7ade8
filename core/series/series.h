// Series routines: element-wise sum of two series, the mean of a series, and the two packaged
// forms built on them (the staged one-call form and the integer-plus-real form).
//
// A series is a contiguous array of doubles passed by its first element; a routine given a
// count n reads or writes indices 0 … n − 1 and nothing else. A count of 0 or less makes every
// loop run zero times; every mean of fewer than one element is a quiet NaN.
#ifndef CELLKITS_CORE_SERIES_SERIES_H
#define CELLKITS_CORE_SERIES_SERIES_H

#include <cstdint>

namespace cellkits {

// c[i] = a[i] + b[i] for i = 0 … n − 1. c may be the same storage as a or b.
void Calculate_Vector_Sum(const double* a, const double* b, double* c, std::int32_t n);

// The mean of x[0 … n − 1]: the running sum in increasing index order, divided by n.
// A quiet NaN when n < 1.
double Calculate_Vector_Average(const double* x, std::int32_t n);

// destination[i] = source[i] for i = 0 … n − 1. The source comes first; the two do not overlap
// (each copy is between a work buffer and the caller's series).
void Copy_Vector(const double* source, double* destination, std::int32_t n);

// c[i] = a[i] + b[i] for i = 0 … n − 1 and the mean of those sums, computed on private copies
// in fixed-size work buffers. Any n is served, block by block through the same buffers; the
// sums and the mean are bit-identical to Calculate_Vector_Sum followed by
// Calculate_Vector_Average. c may be the same storage as a or b.
double C_Vector_Main(const double* a, const double* b, double* c, std::int32_t n);

// c[i] = k[i] (converted to double) + x[i] for i = 0 … n − 1, and *mean =
// Calculate_Vector_Average(c, n). With n < 1, c is untouched and *mean is a quiet NaN.
void Calculations_with_Columns(const std::int32_t* k, const double* x, std::int32_t n, double* c,
                               double* mean);

}  // namespace cellkits

#endif
