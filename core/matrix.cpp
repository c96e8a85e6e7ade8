// Matrices from worksheet arrays: work-matrix exchange, elimination, printing, the solve and
// table statistics.

#include "matrix.h"

#include <cmath>
#include <cstdio>

#include <emmintrin.h>

#include "elimination.h"

namespace cellkits {

namespace {

using Index = std::ptrdiff_t;

// The column stride of an R-row spreadsheet matrix.
Index stride_of(std::int32_t R) { return static_cast<Index>(R) + 1; }

// Prints N rows of N + 1 values, element (r, c) at A[r·row_step + c·column_step]. A NaN is
// printed without its sign bit: the C libraries of the targets disagree on whether a NaN with
// the sign bit set reads "-nan" or "nan", and the text must be the same everywhere.
void print_block(const double* A, std::int32_t N, Index row_step, Index column_step) {
    std::printf("Solution is \n");
    for (Index r = 0; r < N; ++r) {
        for (Index c = 0; c <= N; ++c) {
            const double v = A[r * row_step + c * column_step];
            std::printf("%8.3f\t", std::isnan(v) ? std::fabs(v) : v);
        }
        std::printf("\n");
    }
}

}  // namespace

// Both copies visit the block two rows by two columns at a time: two adjacent elements of a
// column of M are one 16-byte load or store, and the two pairs are exchanged into two adjacent
// elements of two rows of W. Every cell of the block is copied exactly once, bit for bit; a
// last odd row or column goes one element at a time.

void Load_Work_Matrix(const double* M, std::int32_t R, std::int32_t C, Work_Matrix W) {
    const Index S = stride_of(R);
    Index i = 0;
    for (; i + 1 < R; i += 2) {
        Index j = 0;
        for (; j + 1 < C; j += 2) {
            const __m128d a = _mm_loadu_pd(M + i + j * S);        // (i, j), (i + 1, j)
            const __m128d b = _mm_loadu_pd(M + i + (j + 1) * S);  // (i, j + 1), (i + 1, j + 1)
            _mm_storeu_pd(&W[i][j], _mm_unpacklo_pd(a, b));
            _mm_storeu_pd(&W[i + 1][j], _mm_unpackhi_pd(a, b));
        }
        if (j < C) {
            W[i][j] = M[i + j * S];
            W[i + 1][j] = M[i + 1 + j * S];
        }
    }
    if (i < R) {
        for (Index j = 0; j < C; ++j) W[i][j] = M[i + j * S];
    }
}

void Store_Work_Matrix(const Work_Matrix W, std::int32_t R, std::int32_t C, double* M) {
    const Index S = stride_of(R);
    Index i = 0;
    for (; i + 1 < R; i += 2) {
        Index j = 0;
        for (; j + 1 < C; j += 2) {
            const __m128d a = _mm_loadu_pd(&W[i][j]);      // (i, j), (i, j + 1)
            const __m128d b = _mm_loadu_pd(&W[i + 1][j]);  // (i + 1, j), (i + 1, j + 1)
            _mm_storeu_pd(M + i + j * S, _mm_unpacklo_pd(a, b));
            _mm_storeu_pd(M + i + (j + 1) * S, _mm_unpackhi_pd(a, b));
        }
        if (j < C) {
            M[i + j * S] = W[i][j];
            M[i + 1 + j * S] = W[i + 1][j];
        }
    }
    if (i < R) {
        for (Index j = 0; j < C; ++j) M[i + j * S] = W[i][j];
    }
}

void GJ_Elimination(double* W, std::int32_t N, std::int32_t L) {
    if (N < 1) return;
    elimination::Eliminate_Rows(elimination::Widest_Vector_Unit(), W, N, L);
}

void Print_Solution(const double* W, std::int32_t N, std::int32_t L) { print_block(W, N, L, 1); }

void GJ_Elimination_Main(double* M, std::int32_t R, std::int32_t C, Solution_Echo echo) {
    // Column R is the last one the elimination reads; with fewer columns it would work on
    // values the caller never supplied.
    if (R < 1 || C < stride_of(R)) return;
    const elimination::Vector_Unit unit = elimination::Widest_Vector_Unit();
    if (R < WORK_DIM) {
        // Only the R + 1 columns the elimination works on travel; any further columns would be
        // copied out and back unchanged.
        alignas(64) Work_Matrix W;
        Load_Work_Matrix(M, R, R + 1, W);
        elimination::Eliminate_Rows(unit, W[0], R, WORK_DIM);
        if (echo == Solution_Echo::printed) Print_Solution(W, R);
        Store_Work_Matrix(W, R, R + 1, M);
    } else {
        // Too large for a work-matrix row: the same elimination in the caller's array.
        elimination::Eliminate_Columns(unit, M, R, stride_of(R));
        if (echo == Solution_Echo::printed) print_block(M, R, 1, stride_of(R));
    }
    // The printed matrix has reached the host's standard output when the call returns.
    if (echo == Solution_Echo::printed) std::fflush(stdout);
}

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
    const Index S = stride_of(R);
    double* const total = M + (C - 1) * S;
    for (Index i = 0; i < R; ++i) total[i] = 0.0;
    for (Index j = 0; j < C - 1; ++j) {
        const double* const column = M + j * S;
        for (Index i = 0; i < R; ++i) total[i] = total[i] + column[i];
    }
}

void Compute_AVG_Column_Matrix(const double* M, std::int32_t R, std::int32_t C, double* avg) {
    if (C < 1) return;
    // No rows gives 0.0 / 0.0, a NaN, for every mean, whether R is 0 or negative.
    const double count = R > 0 ? static_cast<double>(R) : 0.0;
    if (R <= WORK_DIM && C <= WORK_DIM) {
        Work_Matrix W;
        Load_Work_Matrix(M, R, C, W);
        for (Index j = 0; j < C; ++j) {
            double s = 0.0;
            for (Index i = 0; i < R; ++i) s = s + W[i][j];
            avg[j] = s / count;
        }
        return;
    }
    const Index S = stride_of(R);
    for (Index j = 0; j < C; ++j) {
        const double* const column = M + j * S;
        double s = 0.0;
        for (Index i = 0; i < R; ++i) s = s + column[i];
        avg[j] = s / count;
    }
}

}  // namespace cellkits
