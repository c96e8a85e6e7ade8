// What the routines' fixed work storage shares: its capacity, the index type of the loops over
// it and over the caller's arrays, and the mean of an in-order sum.
#ifndef CELLKITS_CORE_WORK_STORAGE_H
#define CELLKITS_CORE_WORK_STORAGE_H

#include <cstddef>
#include <cstdint>
#include <limits>

namespace cellkits {

// The capacity of every fixed work area: the staged series routine's buffers and each side of
// the work matrix.
constexpr std::int32_t WORK_DIM = 100;

// Offsets into a caller's array: (R + 1)·C can exceed what a 32-bit count holds.
using Index = std::ptrdiff_t;

// The mean of n elements whose in-order sum is s. Every count below 1 gives the same quiet
// NaN, so an empty or negative count never reads as a genuine mean (0.0 / 0.0 would also be
// a NaN, but its sign differs between a constant-folded and a computed division).
inline double Mean_Of_Sum(double s, std::int32_t n) {
    if (n < 1) return std::numeric_limits<double>::quiet_NaN();
    return s / static_cast<double>(n);
}

}  // namespace cellkits

#endif
