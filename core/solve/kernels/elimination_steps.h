// The steps of Gauss-Jordan elimination that every kernel shares, in either layout: the pivot
// search and row exchange, the fill of a system without a unique solution, the reduced columns
// a kernel leaves to be written at the end, and the plain one-step-at-a-time elimination of a
// small system.
//
// Everything here has internal linkage: each translation unit that includes it gets its own
// copy, compiled for that unit's vector instructions, so that no copy built for a wider unit
// can stand in for another at link time.
#ifndef CELLKITS_CORE_SOLVE_KERNELS_ELIMINATION_STEPS_H
#define CELLKITS_CORE_SOLVE_KERNELS_ELIMINATION_STEPS_H

#ifndef CK_SOLVE_KERNELS
#  error "The elimination kernels are the solve library's own: include solve/gauss_jordan.h"
#endif

#include <limits>

#include "lanes/lanes.h"
#include "storage/work_storage.h"

namespace cellkits {
namespace elimination {

namespace {

// The kernels' vectors, as wide as the unit each translation unit is compiled for.
using lanes::Lanes;
using lanes::VECTOR_REGISTERS;
#if CK_LANES_OF_FOUR
using lanes::Either;
using lanes::Four;
using lanes::Lane_Mask;
using lanes::Lane_Mask_Of;
using lanes::Masked_Load;
using lanes::Store_Lanes;
using lanes::Transpose_Four;
#endif

// A matrix in either layout: element (r, c) at base[r·row_step + c·column_step]. Row-major
// with row length L is {L, 1}, a spreadsheet matrix with column stride S is {1, S}.
struct View {
    double* base;
    Index row_step;
    Index column_step;

    double& operator()(Index r, Index c) const { return base[r * row_step + c * column_step]; }
    // The same matrix seen from column c on: its column 0 is column c here.
    View From_Column(Index c) const { return View{base + c * column_step, row_step, column_step}; }
};

inline Index Min_Of(Index a, Index b) { return a < b ? a : b; }

// The first row in [from, N) whose element in column c is not zero (−0.0 counts as zero), or N:
// the pivot row of a column whose diagonal element is zero.
template <class Matrix>
inline Index First_Nonzero_Row(const Matrix& m, Index c, Index from, Index N) {
    Index k = from;
    while (k < N && m(k, c) == 0.0) ++k;
    return k;
}

// Exchanges rows a and b over columns 0 … columns − 1, element by element.
template <class Matrix>
inline void Exchange_Rows(const Matrix& m, Index a, Index b, Index columns) {
    for (Index j = 0; j < columns; ++j) {
        const double t = m(a, j);
        m(a, j) = m(b, j);
        m(b, j) = t;
    }
}

// The textbook choice of the pivot row for the step at row i in column c: row i itself unless
// its element is exactly zero, else the first row below with a non-zero element; N when there
// is none (no unique solution). A kernel takes its choice of pivot as a type like this one,
// which also says how often it exchanges rows (EXCHANGES_OFTEN): the textbook choice seldom
// does, so a kernel may exchange whole rows at once.
struct Textbook_Pivot {
    static constexpr bool EXCHANGES_OFTEN = false;

    template <class Matrix>
    static inline Index Row(const Matrix& m, Index c, Index i, Index N) {
        return m(i, c) != 0.0 ? i : First_Nonzero_Row(m, c, i + 1, N);
    }
};

// Brings the pivot row that Pivot chooses for column i into row i, exchanging the two rows
// over all N + 1 columns; false when there is none (no unique solution).
template <class Pivot = Textbook_Pivot, class Matrix>
inline bool Bring_Pivot_Row(const Matrix& m, Index i, Index N) {
    const Index k = Pivot::Row(m, i, i, N);
    if (k == N) return false;
    if (k != i) Exchange_Rows(m, i, k, N + 1);
    return true;
}

// A column without a non-zero element on or below the diagonal: the system has no unique
// solution. The elimination stops there and the solution column N of every row reads NaN.
template <class Matrix>
inline void Fill_No_Solution(const Matrix& m, Index N) {
    for (Index k = 0; k < N; ++k) m(k, N) = std::numeric_limits<double>::quiet_NaN();
}

// The spreadsheet layout of N equations, column stride N + 1, with N known when compiled.
template <Index N>
struct Fixed_Columns {
    double* base;
    double& operator()(Index r, Index c) const { return base[r + c * (N + 1)]; }
};

// Whether x is neither infinite nor NaN.
inline bool Is_Finite(double x) { return x - x == 0.0; }

// Columns 1 … done − 1 as steps 0 … done − 1 leave them when every pivot and every row factor of
// those steps was finite, written from column 0, which the kernels always compute in full:
//
// - Before step j every row not yet a pivot row holds +0.0 in the columns left of j (each was
//   set to f − f·1 = +0.0 by its own step, and +0.0 − (±0.0) stays +0.0).
// - Step j divides the pivot row by its pivot: the pivot becomes piv / piv = 1 and every element
//   to its left the same signed zero, +0.0 / piv. Every other row k then gets
//   W[k][j] = f − f·1 = +0.0 in the pivot column, and to the left of it x − f·z with one and the
//   same z: a 1 stays 1, a zero stays a zero of either sign, and all the elements of a row that
//   held one value still hold one value.
//
// So row k holds 1 in column k, +0.0 right of it, and left of it the one value it holds in
// column 0; a row not yet a pivot row holds +0.0 (which is what its column 0 holds) throughout.
// A kernel that has these columns to itself may therefore leave them unwritten and write them
// here, bit for bit what the steps would have left.
inline void Fill_Reduced_Columns(const View& m, Index N, Index done) {
    if (m.row_step == 1) {
        for (Index j = 1; j < done; ++j) {
            double* const column = &m(0, j);
            const double* const first = &m(0, 0);
            for (Index k = 0; k < j && k < N; ++k) column[k] = 0.0;
            if (j < N) column[j] = 1.0;
            for (Index k = j + 1; k < N; ++k) column[k] = first[k];
        }
    } else {
        for (Index k = 0; k < N; ++k) {
            double* const row = &m(k, 0);
            const Index left = k < done ? k : done;
            for (Index j = 1; j < left; ++j) row[j] = row[0];
            if (k >= 1 && k < done) row[k] = 1.0;
            for (Index j = left + 1 > 1 ? left + 1 : 1; j < done; ++j) row[j] = 0.0;
        }
    }
}

// The plain elimination, one step at a time over all N + 1 columns, of a system small enough to
// be unrolled in full: N is known when it is compiled, as in a loop written for one size.
template <Index N, class Pivot = Textbook_Pivot, class Matrix>
inline void Eliminate_Unrolled(const Matrix& m) {
#pragma GCC unroll 16
    for (Index i = 0; i < N; ++i) {
        if (!Bring_Pivot_Row<Pivot>(m, i, N)) return Fill_No_Solution(m, N);
        const double piv = m(i, i);
#pragma GCC unroll 16
        for (Index j = 0; j <= N; ++j) m(i, j) = m(i, j) / piv;
#pragma GCC unroll 16
        for (Index k = 0; k < N; ++k) {
            if (k == i) continue;
            const double f = m(k, i);
#pragma GCC unroll 16
            for (Index j = 0; j <= N; ++j) m(k, j) = m(k, j) - f * m(i, j);
        }
    }
}

}  // namespace
}  // namespace elimination
}  // namespace cellkits

#endif
