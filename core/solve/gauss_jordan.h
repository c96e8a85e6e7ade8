// Gauss-Jordan elimination of an augmented matrix in either layout, and its printed form.
#ifndef CELLKITS_CORE_SOLVE_GAUSS_JORDAN_H
#define CELLKITS_CORE_SOLVE_GAUSS_JORDAN_H

#include <cstddef>
#include <cstdint>

namespace cellkits {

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

// The same elimination, bit for bit, of the augmented matrix M column-major with column stride
// S ≥ N (the spreadsheet layout when S = N + 1), reduced where it stands: what the solve does
// with a system too large for the work matrix.
void GJ_Elimination_In_Columns(double* M, std::int32_t N, std::ptrdiff_t S);

// Prints W (N rows of N + 1 values, row length L) to standard output: "Solution is \n", then
// each value as "%8.3f\t" and every row closed by "\n".
void Print_Solution(const double* W, std::int32_t N, std::int32_t L);

template <std::size_t L>
void Print_Solution(const double (*W)[L], std::int32_t N) {
    Print_Solution(W[0], N, static_cast<std::int32_t>(L));
}

}  // namespace cellkits

#endif
