// One vector unit's row of the kernel table: the blocked elimination kernels of both layouts for
// either choice of pivot, and the copy into a work area, for the unit CK_UNIT (vectors of
// CK_UNIT_LANES doubles). Compiled once per unit of core/lanes/vector_units.cmake with that unit's
// flags (core/solve/CMakeLists.txt); elimination.cpp runs a row only where the processor has its
// unit.

#include "column_elimination.h"
#include "kernel_table.h"
#include "pivot_choice.h"
#include "pivoted_row_elimination.h"
#include "row_copies.h"
#include "row_elimination.h"
#include "solve/work_matrix.h"

namespace cellkits {
namespace elimination {

namespace {

constexpr int LANES = CK_UNIT_LANES;

// The copy into a work area: four rows by four columns transposed in registers where the unit
// has vectors of four, else the work matrix's own copy.
void Load_Rows_Of_Unit(const double* M, Index R, Index C, double* W, Index L) {
#if CK_LANES_OF_FOUR
    Load_Rows_By_Fours(M, R, C, W, L);
#else
    cellkits::Load_Rows(M, static_cast<std::int32_t>(R), static_cast<std::int32_t>(C), W, L);
#endif
}

}  // namespace

namespace CK_UNIT {
extern const Unit_Kernels KERNELS = {
    {{Eliminate_Rows_Leaving_Unit_Columns<LANES>, Eliminate_Columns_With<LANES, Textbook_Pivot>},
     {Eliminate_Rows_Pivoted_Leaving_Unit_Columns<LANES>,
      Eliminate_Columns_With<LANES, Largest_Pivot_In<LANES>>}},
    Load_Rows_Of_Unit};
}  // namespace CK_UNIT

}  // namespace elimination
}  // namespace cellkits
