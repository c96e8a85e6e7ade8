// The kernels of the elimination that chooses its pivots, for the work matrix and for the
// caller's array, compiled for SSE2 (two doubles a vector); built with the baseline flags.

#include "column_elimination.h"
#include "pivot_choice.h"
#include "pivoted_elimination.h"
#include "pivoted_row_elimination.h"

namespace cellkits {
namespace elimination {

Index Eliminate_Rows_Pivoted_Leaving_Unit_Columns_SSE2(double* W, Index N, Index L) {
    return Eliminate_Rows_Pivoted_Leaving_Unit_Columns<2>(W, N, L);
}

void Eliminate_Columns_Pivoted_SSE2(double* M, Index N, Index S) {
    Eliminate_Columns_With<2, Largest_Pivot_In<2>>(M, N, S);
}

}  // namespace elimination
}  // namespace cellkits
