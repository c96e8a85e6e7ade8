// rangestatkit: element-wise sum of two worksheet columns and the mean of a column, for
// spreadsheet macros that think in columns. The same routines as seqstatkit, under other names.

#include <cstdint>

#include "rangestatkit.h"
#include "series/series.h"

CK_API void CK_CALL Compute_ADD_Column(const double* a, const double* b, double* c,
                                       std::int32_t n) {
    cellkits::Calculate_Vector_Sum(a, b, c, n);
}

CK_API double CK_CALL Compute_AVG_Column(const double* x, std::int32_t n) {
    return cellkits::Calculate_Vector_Average(x, n);
}
