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

// The same solve, but in each column the pivot is the element of the largest magnitude at or
// below the diagonal (the first of equals), its row exchanged in before the column is
// eliminated as above: a small pivot no longer swamps the other equations. Every size gives the
// bits of that plain description. A NaN in the column is never the pivot and an infinity is;
// a column with nothing but zeros and NaNs there leaves NaN throughout the solution column (no
// unique solution). Served as GJ_Elimination_Main serves each size; R < 1 or C < R + 1 changes
// nothing.
void GJ_Elimination_Pivoted(double* M, std::int32_t R, std::int32_t C);

}  // namespace cellkits

#endif
