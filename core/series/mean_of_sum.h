// The mean of an in-order sum, shared by every routine that takes a mean (the series and the
// table statistics), so that every empty mean is the same NaN.
#ifndef CELLKITS_CORE_SERIES_MEAN_OF_SUM_H
#define CELLKITS_CORE_SERIES_MEAN_OF_SUM_H

#include <cstdint>
#include <limits>

namespace cellkits {

// The mean of n elements whose in-order sum is s. Every count below 1 gives the same quiet
// NaN, so an empty or negative count never reads as a genuine mean (0.0 / 0.0 would also be
// a NaN, but its sign differs between a constant-folded and a computed division).
inline double Mean_Of_Sum(double s, std::int32_t n) {
    if (n < 1) return std::numeric_limits<double>::quiet_NaN();
    return s / static_cast<double>(n);
}

}  // namespace cellkits

#endif
