// Matrices from worksheet arrays: the work matrix and its exchange with the spreadsheet layout,
// Gauss-Jordan elimination with its printed form, the linear-system solve and table statistics.
//
// Spreadsheet matrix: the caller's doubles, column-major with a column stride of R + 1, passed
// by the first used element; element (i, j) is M[i + j·(R + 1)] and the element after the last
// used row of each column is never read or written. A VBA array dimensioned (0 To R, 0 To C) and
// passed by its element (1, 1) has exactly this layout.
#ifndef CELLKITS_CORE_MATRIX_H
#define CELLKITS_CORE_MATRIX_H

#include <cstddef>
#include <cstdint>

#include "work_storage.h"

namespace cellkits {

// The column stride of a spreadsheet matrix of R rows.
inline std::ptrdiff_t Column_Stride(std::int32_t R) { return std::ptrdiff_t{R} + 1; }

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

// Reduces the augmented matrix W (N rows, N + 1 columns, row-major with row length L ≥ N + 1)
// in place by Gauss-Jordan elimination: afterwards columns 0 … N − 1 hold the identity and
// column N the solution. The pivot is the diagonal element unless it is exactly zero; then the
// first row below with a non-zero element in that column is exchanged in. When there is none,
// the system has no unique solution: the elimination stops there and column N of every row is
// set to a quiet NaN. N < 1 changes nothing.
void GJ_Elimination(double* W, std::int32_t N, std::int32_t L);

template <std::size_t L>
void GJ_Elimination(double (*W)[L], std::int32_t N) {
    GJ_Elimination(W[0], N, static_cast<std::int32_t>(L));
}

// Prints W (N rows of N + 1 values, row length L) to standard output: "Solution is \n", then
// each value as "%8.3f\t" and every row closed by "\n".
void Print_Solution(const double* W, std::int32_t N, std::int32_t L);

template <std::size_t L>
void Print_Solution(const double (*W)[L], std::int32_t N) {
    Print_Solution(W[0], N, static_cast<std::int32_t>(L));
}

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

// Row totals: column C − 1 of every row of the R × C block becomes the in-order sum of the
// columns before it (0.0 when C = 1), computed where the table stands. R or C of 0 or less
// writes nothing.
void Compute_ADD_Column_Matrix(double* M, std::int32_t R, std::int32_t C);
// Column means: avg[j] = in-order sum of column j divided by R, for j = 0 … C − 1; M is only
// read. R of 0 or less gives the quiet NaN of every empty mean; C of 0 or less writes nothing.
void Compute_AVG_Column_Matrix(const double* M, std::int32_t R, std::int32_t C, double* avg);

}  // namespace cellkits

#endif
