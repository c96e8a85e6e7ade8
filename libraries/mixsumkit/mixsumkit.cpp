// mixsumkit: a column of whole numbers plus a column of real numbers, and the mean of the sum.

#include <cstdint>

#include "mixsumkit.h"
#include "series/series.h"

CK_API void CK_CALL Calculations_with_Columns(const std::int32_t* k, const double* x,
                                              std::int32_t n, double* c, double* mean) {
    cellkits::Calculations_with_Columns(k, x, n, c, mean);
}
