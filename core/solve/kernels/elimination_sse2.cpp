// The elimination kernels of the work matrix and of the caller's array compiled for SSE2 (two
// doubles a vector); built with the baseline flags.

#include "column_elimination.h"
#include "elimination.h"
#include "row_elimination.h"

namespace cellkits {
namespace elimination {

Index Eliminate_Rows_Leaving_Unit_Columns_SSE2(double* W, Index N, Index L) {
    return Eliminate_Rows_Leaving_Unit_Columns<2>(W, N, L);
}

void Eliminate_Columns_SSE2(double* M, Index N, Index S) { Eliminate_Columns_With<2>(M, N, S); }

}  // namespace elimination
}  // namespace cellkits
