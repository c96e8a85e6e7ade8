// seqstatkit: element-wise sum of two series and the mean of a series, for spreadsheet macros
// that think in vectors. rangestatkit exports the same routines under column names.

#include <cstdint>

#include "seqstatkit.h"
#include "series/series.h"

CK_API void CK_CALL Calculate_Vector_Sum(const double* a, const double* b, double* c,
                                         std::int32_t n) {
    cellkits::Calculate_Vector_Sum(a, b, c, n);
}

CK_API double CK_CALL Calculate_Vector_Average(const double* x, std::int32_t n) {
    return cellkits::Calculate_Vector_Average(x, n);
}
