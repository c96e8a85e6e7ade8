// gridstatkit: row totals and column means of a worksheet table, for spreadsheet macros.

#include <cstdint>

#include "gridstatkit.h"
#include "tables/table_statistics.h"

CK_API void CK_CALL Compute_ADD_Column_Matrix(double* M, std::int32_t R, std::int32_t C) {
    cellkits::Compute_ADD_Column_Matrix(M, R, C);
}

CK_API void CK_CALL Compute_AVG_Column_Matrix(const double* M, std::int32_t R, std::int32_t C,
                                              double* avg) {
    cellkits::Compute_AVG_Column_Matrix(M, R, C, avg);
}
