// Table statistics: row totals and column means of a worksheet table in the spreadsheet layout
// (storage/spreadsheet_matrix.h), computed where the table stands.
#ifndef CELLKITS_CORE_TABLES_TABLE_STATISTICS_H
#define CELLKITS_CORE_TABLES_TABLE_STATISTICS_H

#include <cstdint>

namespace cellkits {

// Row totals: column C − 1 of every row of the R × C block becomes the in-order sum of the
// columns before it (0.0 when C = 1), computed where the table stands. R or C of 0 or less
// writes nothing.
void Compute_ADD_Column_Matrix(double* M, std::int32_t R, std::int32_t C);
// Column means: avg[j] = in-order sum of column j divided by R, for j = 0 … C − 1; M is only
// read. R of 0 or less gives the quiet NaN of every empty mean; C of 0 or less writes nothing.
void Compute_AVG_Column_Matrix(const double* M, std::int32_t R, std::int32_t C, double* avg);

}  // namespace cellkits

#endif
