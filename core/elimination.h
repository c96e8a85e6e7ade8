// The elimination kernels behind GJ_Elimination and GJ_Elimination_Main, for each vector unit
// the processor may offer. Every kernel applies to every element the same operations in the
// same order (divide by the pivot; subtract the product of the row factor and the pivot-row
// element, each rounded to double), so all of them give bit-identical results; they differ only
// in how many elements one instruction handles. (One thing no kernel fixes: where two NaNs of
// opposite sign meet in one product, the sign of the NaN that results follows the operand order
// the compiler chose for that instruction. It is a NaN on every path.)
#ifndef CELLKITS_CORE_ELIMINATION_H
#define CELLKITS_CORE_ELIMINATION_H

#include <cstddef>
#include <cstdint>

#include "work_storage.h"

namespace cellkits {
namespace elimination {

enum class Vector_Unit { SSE2, AVX2, AVX512 };

// Whether this processor (and operating system) runs code for the unit.
bool Vector_Unit_Available(Vector_Unit unit);
// The widest unit available: what GJ_Elimination and GJ_Elimination_Main use.
Vector_Unit Widest_Vector_Unit();

// The augmented matrix (N rows, N + 1 columns) row-major with row length L.
void Eliminate_Rows(Vector_Unit unit, double* W, std::int32_t N, std::ptrdiff_t L);
// The augmented matrix (N rows, N + 1 columns) column-major with column stride S.
void Eliminate_Columns(Vector_Unit unit, double* M, std::int32_t N, std::ptrdiff_t S);

}  // namespace elimination
}  // namespace cellkits

#endif
