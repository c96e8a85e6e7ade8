// The work matrix and its exchange with the spreadsheet layout (storage/spreadsheet_matrix.h).
#ifndef CELLKITS_CORE_SOLVE_WORK_MATRIX_H
#define CELLKITS_CORE_SOLVE_WORK_MATRIX_H

#include <cstdint>

#include "storage/spreadsheet_matrix.h"
#include "storage/work_storage.h"

namespace cellkits {

// The work matrix: WORK_DIM × WORK_DIM doubles, row-major, in the automatic storage of a call.
// Only the cells a copy or a computation writes are defined.
using Work_Matrix = double[WORK_DIM][WORK_DIM];

// Copies the R × C block of spreadsheet matrix M into rows 0 … R − 1, columns 0 … C − 1 of W
// (R, C ≤ WORK_DIM; R or C of 0 or less copies nothing).
void Load_Work_Matrix(const double* M, std::int32_t R, std::int32_t C, Work_Matrix W);
// Copies rows 0 … R − 1, columns 0 … C − 1 of W into the R × C block of spreadsheet matrix M.
void Store_Work_Matrix(const Work_Matrix W, std::int32_t R, std::int32_t C, double* M);
// The same two copies with any row-major area of row length L ≥ C in place of the work matrix.
void Load_Rows(const double* M, std::int32_t R, std::int32_t C, double* W, Index L);
void Store_Rows(const double* W, Index L, std::int32_t R, std::int32_t C, double* M);

}  // namespace cellkits

#endif
