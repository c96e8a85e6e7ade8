// Table statistics: row totals and column means of a worksheet table.

#include "matrix.h"

namespace cellkits {

void Compute_ADD_Column_Matrix(double* M, std::int32_t R, std::int32_t C) {
    if (R < 1 || C < 1) return;
    if (R <= WORK_DIM && C <= WORK_DIM) {
        Work_Matrix W;
        Load_Work_Matrix(M, R, C, W);
        for (Index i = 0; i < R; ++i) {
            double s = 0.0;
            for (Index j = 0; j < C - 1; ++j) s = s + W[i][j];
            W[i][C - 1] = s;
        }
        Store_Work_Matrix(W, R, C, M);
        return;
    }
    // A table larger than the work matrix: the same in-order sums, accumulated in the total
    // column itself so that the columns are read down, not across. Only that column changes.
    const Index S = Column_Stride(R);
    double* const total = M + (C - 1) * S;
    for (Index i = 0; i < R; ++i) total[i] = 0.0;
    for (Index j = 0; j < C - 1; ++j) {
        const double* const column = M + j * S;
        for (Index i = 0; i < R; ++i) total[i] = total[i] + column[i];
    }
}

void Compute_AVG_Column_Matrix(const double* M, std::int32_t R, std::int32_t C, double* avg) {
    if (C < 1) return;
    // No rows gives the quiet NaN of every empty mean, whether R is 0 or negative.
    if (R <= WORK_DIM && C <= WORK_DIM) {
        Work_Matrix W;
        Load_Work_Matrix(M, R, C, W);
        for (Index j = 0; j < C; ++j) {
            double s = 0.0;
            for (Index i = 0; i < R; ++i) s = s + W[i][j];
            avg[j] = Mean_Of_Sum(s, R);
        }
        return;
    }
    const Index S = Column_Stride(R);
    for (Index j = 0; j < C; ++j) {
        const double* const column = M + j * S;
        double s = 0.0;
        for (Index i = 0; i < R; ++i) s = s + column[i];
        avg[j] = Mean_Of_Sum(s, R);
    }
}

}  // namespace cellkits
