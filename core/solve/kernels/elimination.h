// The entry points of the elimination kernels behind GJ_Elimination, GJ_Elimination_Main and
// GJ_Elimination_Pivoted: the vector units and the one the processor runs, the unrolled kernel of
// small systems, and the blocked kernels in both layouts of each unit, for either choice of
// pivot.
//
// Every kernel applies to every element the same operations in the same order (divide by the
// pivot; subtract the product of the row factor and the pivot-row element, each rounded to
// double), so all of them give bit-identical results; they differ only in the order in which
// independent elements are visited and how many one instruction handles. (One thing no kernel
// fixes: where two NaNs of opposite sign meet in one product, the sign of the NaN that results
// follows the operand order the compiler chose for that instruction. It is a NaN on every path.)
//
// The two choices of pivot (Pivoting):
//
// - TEXTBOOK: the pivot is the diagonal element unless it is exactly zero; then the first row
//   below with a non-zero element in that column is exchanged in.
// - LARGEST: in each column i the pivot row is the row at or below i whose element has the
//   largest magnitude (the first of equals), exchanged with row i. An infinity is larger than
//   every finite element, so the first infinity in the column becomes the pivot (its row,
//   divided by it, holds NaN at the pivot and zeros where it held finite values); a NaN compares
//   neither larger nor smaller than anything, so the search passes over it.
//
// Under either, a column with no pivot (nothing but zeros, or zeros and NaNs) means no unique
// solution: the elimination stops there and the solution column of every row reads NaN.
#ifndef CELLKITS_CORE_SOLVE_KERNELS_ELIMINATION_H
#define CELLKITS_CORE_SOLVE_KERNELS_ELIMINATION_H

#ifndef CK_SOLVE_KERNELS
#  error "The elimination kernels are the solve library's own: include solve/gauss_jordan.h"
#endif

#include <cstdint>

#include "lanes/vector_units.h"
#include "storage/work_storage.h"

namespace cellkits {
namespace elimination {

// The vector units of this build, narrowest first (core/lanes/vector_units.cmake).
enum class Vector_Unit {
#define CK_UNIT_ENUMERATOR(NAME, name, LANES, NARROWER, BELOW) NAME,
    CK_VECTOR_UNITS(CK_UNIT_ENUMERATOR)
#undef CK_UNIT_ENUMERATOR
};

constexpr Vector_Unit VECTOR_UNITS[] = {
#define CK_UNIT_ENUMERATOR(NAME, name, LANES, NARROWER, BELOW) Vector_Unit::NAME,
    CK_VECTOR_UNITS(CK_UNIT_ENUMERATOR)
#undef CK_UNIT_ENUMERATOR
};

// The unit's name as the list writes it ("sse2", "avx2", …).
const char* Unit_Name(Vector_Unit unit);

// Whether this processor (and operating system) runs code for the unit.
bool Vector_Unit_Available(Vector_Unit unit);
// The widest unit available. Found out on the first call in a process and remembered (no work
// at library load; threads that race on the first call find the same answer).
Vector_Unit Widest_Vector_Unit();
// The unit whose kernels serve a system of N equations where `widest` is the widest available:
// a narrower one below the size from which the wider vectors pay (the list's crossovers).
Vector_Unit Unit_For(Vector_Unit widest, Index N);

// The choice of pivot.
enum class Pivoting { TEXTBOOK, LARGEST };

// The largest system the unrolled kernel serves.
constexpr std::int32_t SMALL_SYSTEM = 6;

// The augmented matrix (N rows, N + 1 columns, 1 ≤ N ≤ SMALL_SYSTEM) with element (r, c) at
// A[r·row_step + c·column_step], eliminated one step at a time by code unrolled for its size
// (defined in elimination.cpp for both choices of pivot).
template <Pivoting PIVOTING>
void Eliminate_Small(double* A, std::int32_t N, Index row_step, Index column_step);
extern template void Eliminate_Small<Pivoting::TEXTBOOK>(double*, std::int32_t, Index, Index);
extern template void Eliminate_Small<Pivoting::LARGEST>(double*, std::int32_t, Index, Index);

// The augmented matrix (N rows, N + 1 columns) row-major with row length L (with LARGEST,
// N < WORK_DIM).
void Eliminate_Rows(Vector_Unit unit, Pivoting pivoting, double* W, std::int32_t N, Index L);
// The same, but the unit columns that follow from column 0 alone are left unwritten, for a
// caller that copies the matrix elsewhere to write them there (Fill_Unit_Columns): returns how
// far they reach, columns 1 … returned − 1 (none when it returns 0 or 1).
Index Eliminate_Rows_Leaving_Unit_Columns(Vector_Unit unit, Pivoting pivoting, double* W,
                                          std::int32_t N, Index L);
// The R × C block of spreadsheet matrix M copied into rows 0 … R − 1, columns 0 … C − 1 of the
// row-major W (row length L), bit for bit as Load_Rows copies it, with the unit's vectors.
void Load_Rows_For_Unit(Vector_Unit unit, const double* M, std::int32_t R, std::int32_t C,
                        double* W, Index L);
// Columns 1 … done − 1 of the reduced spreadsheet matrix M (N rows, column stride S) as the
// elimination leaves them, from its column 0: row k holds 1 in column k, +0.0 right of it and
// its column-0 value left of it.
void Fill_Unit_Columns(double* M, std::int32_t N, Index S, Index done);
// The augmented matrix (N rows, N + 1 columns) column-major with column stride S.
void Eliminate_Columns(Vector_Unit unit, Pivoting pivoting, double* M, std::int32_t N, Index S);

}  // namespace elimination
}  // namespace cellkits

#endif
