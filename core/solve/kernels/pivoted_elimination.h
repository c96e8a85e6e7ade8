// The elimination kernels behind GJ_Elimination_Pivoted: Gauss-Jordan elimination that, in each
// column i, takes as pivot row the row at or below i whose element has the largest magnitude
// (the first of equals), exchanges it with row i, and then divides and eliminates exactly as the
// textbook elimination of GJ_Elimination_Main does. Every kernel here gives the bits of that
// plain one-step-at-a-time description, the rows it chooses included.
//
// Values that are not numbers, in the column searched:
//
// - An infinity is larger than every finite element, so the first infinity in the column (at or
//   below row i) becomes the pivot. Its row, divided by it, holds NaN at the pivot and zeros
//   where it held finite values, and the elimination goes on with those values.
// - A NaN compares neither larger nor smaller than anything, so it is never chosen: the search
//   passes over it as if it were not there.
// - A column whose elements at and below row i are all zeros (of either sign) or NaNs has no
//   pivot: as for the textbook elimination, the system has no unique solution, the elimination
//   stops there and the solution column of every row reads NaN.
#ifndef CELLKITS_CORE_SOLVE_KERNELS_PIVOTED_ELIMINATION_H
#define CELLKITS_CORE_SOLVE_KERNELS_PIVOTED_ELIMINATION_H

#ifndef CK_SOLVE_KERNELS
#  error "The elimination kernels are the solve library's own: include solve/solve.h"
#endif

#include <cstddef>
#include <cstdint>

#include "elimination.h"
#include "storage/work_storage.h"

namespace cellkits {
namespace elimination {

// The augmented matrix (N rows, N + 1 columns, 1 ≤ N ≤ SMALL_SYSTEM) with element (r, c) at
// A[r·row_step + c·column_step], eliminated one step at a time by code unrolled for its size.
void Eliminate_Small_Pivoted(double* A, std::int32_t N, std::ptrdiff_t row_step,
                             std::ptrdiff_t column_step);

// The augmented matrix (N rows, N + 1 columns, N < WORK_DIM) row-major with row length L,
// leaving the unit columns that follow from column 0 unwritten as
// Eliminate_Rows_Leaving_Unit_Columns does (Fill_Unit_Columns writes them into a copy).
std::ptrdiff_t Eliminate_Rows_Pivoted_Leaving_Unit_Columns(Vector_Unit unit, double* W,
                                                           std::int32_t N, std::ptrdiff_t L);
// The same with those columns written in W.
void Eliminate_Rows_Pivoted(Vector_Unit unit, double* W, std::int32_t N, std::ptrdiff_t L);
// The augmented matrix (N rows, N + 1 columns) column-major with column stride S.
void Eliminate_Columns_Pivoted(Vector_Unit unit, double* M, std::int32_t N, std::ptrdiff_t S);

// The kernels per vector unit, each compiled for that unit alone (pivoted_elimination_<unit>.cpp)
// and chosen through the kernel table (Kernels_Of): there is no AVX-512 build of them, and AVX2's
// serve the processors that have AVX-512.
Index Eliminate_Rows_Pivoted_Leaving_Unit_Columns_SSE2(double* W, Index N, Index L);
void Eliminate_Columns_Pivoted_SSE2(double* M, Index N, Index S);
Index Eliminate_Rows_Pivoted_Leaving_Unit_Columns_AVX2(double* W, Index N, Index L);
void Eliminate_Columns_Pivoted_AVX2(double* M, Index N, Index S);

}  // namespace elimination
}  // namespace cellkits

#endif
