// The elimination kernels of the work matrix and of the caller's array compiled for AVX2 (four
// doubles a vector); built with -mavx2.

#include "column_elimination.h"
#include "elimination.h"
#include "row_copies.h"
#include "row_elimination.h"

namespace cellkits {
namespace elimination {

Index Eliminate_Rows_Leaving_Unit_Columns_AVX2(double* W, Index N, Index L) {
    return Eliminate_Rows_Leaving_Unit_Columns<4>(W, N, L);
}

void Eliminate_Columns_AVX2(double* M, Index N, Index S) { Eliminate_Columns_With<4>(M, N, S); }

void Load_Rows_AVX2(const double* M, Index R, Index C, double* W, Index L) {
    Load_Rows_By_Fours(M, R, C, W, L);
}

}  // namespace elimination
}  // namespace cellkits
