// The kernels of the elimination that chooses its pivots, for the work matrix and for the
// caller's array, compiled for AVX2 (four doubles a vector); built with -mavx2.

#include "column_elimination.h"
#include "pivot_choice.h"
#include "pivoted_elimination.h"
#include "pivoted_row_elimination.h"

namespace cellkits {
namespace elimination {

Index Eliminate_Rows_Pivoted_Leaving_Unit_Columns_AVX2(double* W, Index N, Index L) {
    return Eliminate_Rows_Pivoted_Leaving_Unit_Columns<4>(W, N, L);
}

void Eliminate_Columns_Pivoted_AVX2(double* M, Index N, Index S) {
    Eliminate_Columns_With<4, Largest_Pivot_In<4>>(M, N, S);
}

}  // namespace elimination
}  // namespace cellkits
