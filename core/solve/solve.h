// The linear-system solve of a worksheet's augmented matrix, in the spreadsheet layout
// (storage/spreadsheet_matrix.h), with or without its printed form.
#ifndef CELLKITS_CORE_SOLVE_SOLVE_H
#define CELLKITS_CORE_SOLVE_SOLVE_H

#include <cstdint>

namespace cellkits {

// Whether a solve also prints the reduced matrix (echosolvekit) or not (solvekit).
enum class Solution_Echo { SILENT, PRINTED };

// Solves the augmented system in the R × C block of spreadsheet matrix M in place: columns
// 0 … R − 1 become the identity and column R the solution (NaN throughout when there is no
// unique solution); columns beyond R are left as they are. Every size gets the same arithmetic,
// so the result is bit for bit the same whichever way it is served: up to 6 equations where they
// stand, by code unrolled for their size; below 32 in a work area of 32 rows, below WORK_DIM in
// the work matrix (the R + 1 columns a work-matrix row holds); larger systems directly in M.
// With echo == printed the reduced matrix is printed as Print_Solution prints it. R < 1 or
// C < R + 1 changes nothing and prints nothing.
void GJ_Elimination_Main(double* M, std::int32_t R, std::int32_t C, Solution_Echo echo);

}  // namespace cellkits

#endif
