// The elimination kernels behind GJ_Elimination and GJ_Elimination_Main: the unrolled kernel of
// small systems, and the blocked kernel in both layouts for each vector unit the processor may
// offer. Every kernel applies to every element the same operations in the same order (divide by
// the pivot; subtract the product of the row factor and the pivot-row element, each rounded to
// double), so all of them give bit-identical results; they differ only in the order in which
// independent elements are visited and how many one instruction handles. (One thing no kernel
// fixes: where two NaNs of opposite sign meet in one product, the sign of the NaN that results
// follows the operand order the compiler chose for that instruction. It is a NaN on every path.)
#ifndef CELLKITS_CORE_SOLVE_KERNELS_ELIMINATION_H
#define CELLKITS_CORE_SOLVE_KERNELS_ELIMINATION_H

#ifndef CK_SOLVE_KERNELS
#  error "The elimination kernels are the solve library's own: include solve/gauss_jordan.h"
#endif

#include <cstdint>

#include "storage/work_storage.h"

namespace cellkits {
namespace elimination {

enum class Vector_Unit { SSE2, AVX2, AVX512 };

// Whether the AVX-512 kernels are in this build (the CMake option CK_AVX512, off by default):
// without them Vector_Unit::AVX512 is never available, and the AVX2 kernels serve.
#ifdef CK_AVX512
constexpr bool AVX512_KERNELS_BUILT = true;
#else
constexpr bool AVX512_KERNELS_BUILT = false;
#endif

// Whether this processor (and operating system) runs code for the unit.
bool Vector_Unit_Available(Vector_Unit unit);
// The widest unit available: what GJ_Elimination and GJ_Elimination_Main use. Found out on the
// first call in a process and remembered (no work at library load; threads that race on the
// first call find the same answer).
Vector_Unit Widest_Vector_Unit();

// The largest system the unrolled kernel serves.
constexpr std::int32_t SMALL_SYSTEM = 6;

// The augmented matrix (N rows, N + 1 columns, 1 ≤ N ≤ SMALL_SYSTEM) with element (r, c) at
// A[r·row_step + c·column_step], eliminated one step at a time by code unrolled for its size.
void Eliminate_Small(double* A, std::int32_t N, Index row_step, Index column_step);

// The augmented matrix (N rows, N + 1 columns) row-major with row length L.
void Eliminate_Rows(Vector_Unit unit, double* W, std::int32_t N, Index L);
// The same, but the unit columns that follow from column 0 alone are left unwritten, for a
// caller that copies the matrix elsewhere to write them there (Fill_Unit_Columns): returns how
// far they reach, columns 1 … returned − 1 (none when it returns 0 or 1).
Index Eliminate_Rows_Leaving_Unit_Columns(Vector_Unit unit, double* W, std::int32_t N, Index L);
// The R × C block of spreadsheet matrix M copied into rows 0 … R − 1, columns 0 … C − 1 of the
// row-major W (row length L), bit for bit as Load_Rows copies it, with the unit's vectors.
void Load_Rows_For_Unit(Vector_Unit unit, const double* M, std::int32_t R, std::int32_t C,
                        double* W, Index L);
// Columns 1 … done − 1 of the reduced spreadsheet matrix M (N rows, column stride S) as the
// elimination leaves them, from its column 0: row k holds 1 in column k, +0.0 right of it and
// its column-0 value left of it.
void Fill_Unit_Columns(double* M, std::int32_t N, Index S, Index done);
// The augmented matrix (N rows, N + 1 columns) column-major with column stride S.
void Eliminate_Columns(Vector_Unit unit, double* M, std::int32_t N, Index S);

// The blocked kernels of one vector unit and its copy into a work area, as the entry points
// above and those of the pivoted elimination (pivoted_elimination.h) take them.
struct Unit_Kernels {
    Index (*eliminate_rows_leaving_unit_columns)(double* W, Index N, Index L);
    void (*eliminate_columns)(double* M, Index N, Index S);
    void (*load_rows)(const double* M, Index R, Index C, double* W, Index L);
    Index (*eliminate_rows_pivoted_leaving_unit_columns)(double* W, Index N, Index L);
    void (*eliminate_columns_pivoted)(double* M, Index N, Index S);
};

// The kernels of the unit (those of AVX2 for AVX-512 when AVX512_KERNELS_BUILT is false; the
// pivoted elimination has no AVX-512 kernels, and AVX2's serve there always).
const Unit_Kernels& Kernels_Of(Vector_Unit unit);

// The blocked kernels per vector unit, and the copy into a work area of the units with four
// lanes or more, each compiled for that unit alone (elimination_<unit>.cpp).
Index Eliminate_Rows_Leaving_Unit_Columns_SSE2(double* W, Index N, Index L);
void Eliminate_Columns_SSE2(double* M, Index N, Index S);
Index Eliminate_Rows_Leaving_Unit_Columns_AVX2(double* W, Index N, Index L);
void Eliminate_Columns_AVX2(double* M, Index N, Index S);
Index Eliminate_Rows_Leaving_Unit_Columns_AVX512(double* W, Index N, Index L);
void Eliminate_Columns_AVX512(double* M, Index N, Index S);
void Load_Rows_AVX2(const double* M, Index R, Index C, double* W, Index L);
void Load_Rows_AVX512(const double* M, Index R, Index C, double* W, Index L);

}  // namespace elimination
}  // namespace cellkits

#endif
