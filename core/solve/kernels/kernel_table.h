// The kernel table's rows: what each vector unit's translation unit (unit_kernels.cpp, compiled
// once per unit of core/lanes/vector_units.cmake with the unit's flags) offers the dispatch in
// elimination.cpp. Private to those two.
#ifndef CELLKITS_CORE_SOLVE_KERNELS_KERNEL_TABLE_H
#define CELLKITS_CORE_SOLVE_KERNELS_KERNEL_TABLE_H

#include "elimination.h"
#include "lanes/vector_units.h"
#include "storage/work_storage.h"

namespace cellkits {
namespace elimination {

// The blocked kernels of one choice of pivot in one unit.
struct Pivot_Kernels {
    Index (*eliminate_rows_leaving_unit_columns)(double* W, Index N, Index L);
    void (*eliminate_columns)(double* M, Index N, Index S);
};

// A unit's row: its kernels for each Pivoting, in the enumeration's order, and its copy into a
// work area.
struct Unit_Kernels {
    Pivot_Kernels of[2];
    void (*load_rows)(const double* M, Index R, Index C, double* W, Index L);
};

// Each unit's row, defined by its own translation unit: elimination::<name>::KERNELS.
#define CK_UNIT_ROW(NAME, name, LANES, NARROWER, BELOW) \
  namespace name {                                      \
  extern const Unit_Kernels KERNELS;                    \
  }
CK_VECTOR_UNITS(CK_UNIT_ROW)
#undef CK_UNIT_ROW

}  // namespace elimination
}  // namespace cellkits

#endif
