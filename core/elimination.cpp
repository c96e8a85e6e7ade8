// Gauss-Jordan elimination kernels, one set per vector unit.
//
// The arithmetic of every element is fixed: the pivot row is divided by its pivot (a division,
// never a multiplication by a reciprocal), and every other row k gets W[k][j] − f·W[i][j] with
// f = W[k][i] taken before the row changes, the product and the difference each rounded to
// double (no fused multiply-add: the build contracts nothing). The kernels only change the order
// in which independent elements are visited and how many go into one instruction, which does
// not change a single bit of the result:
//
// - Row-major (the work matrix) takes up to eight columns per pass: once those pivot rows have
//   been brought up to date, each other row goes through all the steps in one pass,
//   (((W[k][j] − f0·a0[j]) − f1·a1[j]) − …) − f7·a7[j], where each factor is exactly the value
//   the steps before it leave in that row's pivot column. An eighth of the passes over the
//   matrix, and each element still sees the same operations in the same order.
// - Column-major (a caller's array too large for the work matrix) runs down each column, so the
//   inner loop is contiguous there too; the pivot column holds the row factors and is updated
//   last, after every other column has used them.
//
// The bodies are written once, inlined into one entry point per vector unit, and compiled there
// for that unit; which one runs is chosen at run time from what the processor supports.

#include "elimination.h"

#include <cstddef>
#include <limits>

namespace cellkits {
namespace elimination {

namespace {

#define CK_INLINE inline __attribute__((always_inline))

// ---- Row-major: element (r, c) at W[r·L + c], M = N + 1 columns ----

// row[j] = row[j] / piv for every column, piv taken before the loop.
CK_INLINE void Normalise_Row(double* __restrict row, Index pivot_column, Index M) {
    const double piv = row[pivot_column];
    for (Index j = 0; j < M; ++j) row[j] = row[j] / piv;
}

// Steps i, i + 1, … i + P − 1 on one row in one pass, with the pivot rows a[0 … P − 1] as each
// stood when it was the pivot row. The factor of each step is what the steps before it leave in
// the row's pivot column, computed the same way; then every element gets, in order,
// row[j] − f[0]·a[0][j] − f[1]·a[1][j] − …, each product and difference rounded.
template <int P>
CK_INLINE void Eliminate_Row(double* __restrict row, const double* const* a, Index i, Index M) {
    double f[static_cast<std::size_t>(P)];  // (an int bound would warn with GCC 12)
#pragma GCC unroll 8
    for (int q = 0; q < P; ++q) {
        double t = row[i + q];
#pragma GCC unroll 8
        for (int m = 0; m < q; ++m) t = t - f[m] * a[m][i + q];
        f[q] = t;
    }
    const double* __restrict a0 = a[0];
    const double* __restrict a1 = a[P > 1 ? 1 : 0];
    const double* __restrict a2 = a[P > 2 ? 2 : 0];
    const double* __restrict a3 = a[P > 3 ? 3 : 0];
    const double* __restrict a4 = a[P > 4 ? 4 : 0];
    const double* __restrict a5 = a[P > 5 ? 5 : 0];
    const double* __restrict a6 = a[P > 6 ? 6 : 0];
    const double* __restrict a7 = a[P > 7 ? 7 : 0];
    for (Index j = 0; j < M; ++j) {
        double t = row[j] - f[0] * a0[j];
        if (P > 1) t = t - f[P > 1 ? 1 : 0] * a1[j];
        if (P > 2) t = t - f[P > 2 ? 2 : 0] * a2[j];
        if (P > 3) t = t - f[P > 3 ? 3 : 0] * a3[j];
        if (P > 4) t = t - f[P > 4 ? 4 : 0] * a4[j];
        if (P > 5) t = t - f[P > 5 ? 5 : 0] * a5[j];
        if (P > 6) t = t - f[P > 6 ? 6 : 0] * a6[j];
        if (P > 7) t = t - f[P > 7 ? 7 : 0] * a7[j];
        row[j] = t;
    }
}

// The steps of pivot rows a[0 … count − 1] (count = 1 … PANEL), the first at column i.
CK_INLINE void Eliminate_Row_Steps(double* row, const double* const* a, int count, Index i,
                                   Index M) {
    switch (count) {
        case 8:
            return Eliminate_Row<8>(row, a, i, M);
        case 7:
            return Eliminate_Row<7>(row, a, i, M);
        case 6:
            return Eliminate_Row<6>(row, a, i, M);
        case 5:
            return Eliminate_Row<5>(row, a, i, M);
        case 4:
            return Eliminate_Row<4>(row, a, i, M);
        case 3:
            return Eliminate_Row<3>(row, a, i, M);
        case 2:
            return Eliminate_Row<2>(row, a, i, M);
        default:
            return Eliminate_Row<1>(row, a, i, M);
    }
}

// Brings a non-zero pivot into W[i][i]: the diagonal element when it is not exactly zero (−0.0
// counts as zero), else the first row below with a non-zero element in column i, exchanged with
// row i. False when there is none.
CK_INLINE bool Bring_Pivot_Row(double* W, Index N, Index L, Index i) {
    double* const row_i = W + i * L;
    if (row_i[i] != 0.0) return true;
    for (Index k = i + 1; k < N; ++k) {
        double* const row_k = W + k * L;
        if (row_k[i] != 0.0) {
            for (Index j = 0; j <= N; ++j) {
                const double t = row_i[j];
                row_i[j] = row_k[j];
                row_k[j] = t;
            }
            return true;
        }
    }
    return false;
}

// Up to PANEL consecutive columns are taken per pass over the matrix: the rows of those pivots
// are first brought to the state in which each becomes the pivot row (earlier steps of the
// panel applied, then normalised), then every other row goes through all the panel's steps in
// one pass, and finally the panel rows receive the panel's later steps from each other. A pivot
// that needs a row exchange ends the panel before it: the exchange is a search over rows that
// must first have had the earlier steps.
constexpr int PANEL = 8;

CK_INLINE void Reduce_Rows(double* W, Index N, Index L) {
    const Index M = N + 1;
    Index i = 0;
    while (i < N) {
        if (!Bring_Pivot_Row(W, N, L, i)) break;
        double* a[PANEL];
        a[0] = W + i * L;
        Normalise_Row(a[0], i, M);
        int count = 1;
        Index stopped = -1;  // a row that had the panel's steps but whose pivot is zero
        while (count < PANEL && i + count < N) {
            double* const row = W + (i + count) * L;
            Eliminate_Row_Steps(row, a, count, i, M);
            if (row[i + count] == 0.0) {
                stopped = i + count;
                break;
            }
            Normalise_Row(row, i + count, M);
            a[count++] = row;
        }
        for (Index k = 0; k < N; ++k) {
            if ((k >= i && k < i + count) || k == stopped) continue;
            Eliminate_Row_Steps(W + k * L, a, count, i, M);
        }
        for (int q = 0; q + 1 < count; ++q)
            Eliminate_Row_Steps(a[q], a + q + 1, count - q - 1, i + q + 1, M);
        i += count;
    }
    if (i < N) {
        // Column i has no non-zero element on or below the diagonal: no unique solution.
        for (Index k = 0; k < N; ++k) W[k * L + N] = std::numeric_limits<double>::quiet_NaN();
    }
}

// ---- Column-major: element (r, c) at M[r + c·S], N + 1 columns ----

// col[r] = col[r] − f[r]·p for every row r other than i.
CK_INLINE void Eliminate_Column(double* __restrict col, const double* __restrict f, double p,
                                Index i, Index N) {
    for (Index r = 0; r < i; ++r) col[r] = col[r] - f[r] * p;
    for (Index r = i + 1; r < N; ++r) col[r] = col[r] - f[r] * p;
}

CK_INLINE void Reduce_Columns(double* A, Index N, Index S) {
    Index i = 0;
    for (; i < N; ++i) {
        double* const pivot_column = A + i * S;
        if (pivot_column[i] == 0.0) {
            Index p = i + 1;
            while (p < N && pivot_column[p] == 0.0) ++p;
            if (p == N) break;
            for (Index j = 0; j <= N; ++j) {
                double* const col = A + j * S;
                const double t = col[i];
                col[i] = col[p];
                col[p] = t;
            }
        }
        const double piv = pivot_column[i];
        for (Index j = 0; j <= N; ++j) A[i + j * S] = A[i + j * S] / piv;
        for (Index j = 0; j <= N; ++j) {
            if (j == i) continue;
            double* const col = A + j * S;
            // The factors are the pivot column, which has not changed yet.
            Eliminate_Column(col, pivot_column, col[i], i, N);
        }
        // The pivot column itself, last: its factors are its own elements.
        const double p = pivot_column[i];
        for (Index r = 0; r < N; ++r) {
            if (r == i) continue;
            pivot_column[r] = pivot_column[r] - pivot_column[r] * p;
        }
    }
    if (i < N) {
        for (Index r = 0; r < N; ++r) A[r + N * S] = std::numeric_limits<double>::quiet_NaN();
    }
}

// ---- One entry point per vector unit ----

void Rows_SSE2(double* W, Index N, Index L) { Reduce_Rows(W, N, L); }
void Columns_SSE2(double* A, Index N, Index S) { Reduce_Columns(A, N, S); }

__attribute__((target("avx2"))) void Rows_AVX2(double* W, Index N, Index L) {
    Reduce_Rows(W, N, L);
}
__attribute__((target("avx2"))) void Columns_AVX2(double* A, Index N, Index S) {
    Reduce_Columns(A, N, S);
}

__attribute__((target("avx512f,prefer-vector-width=512"))) void Rows_AVX512(double* W, Index N,
                                                                            Index L) {
    Reduce_Rows(W, N, L);
}
__attribute__((target("avx512f,prefer-vector-width=512"))) void Columns_AVX512(double* A, Index N,
                                                                               Index S) {
    Reduce_Columns(A, N, S);
}

#undef CK_INLINE

}  // namespace

bool Vector_Unit_Available(Vector_Unit unit) {
    __builtin_cpu_init();
    switch (unit) {
        case Vector_Unit::AVX512:
            return __builtin_cpu_supports("avx512f");
        case Vector_Unit::AVX2:
            return __builtin_cpu_supports("avx2");
        case Vector_Unit::SSE2:
            break;
    }
    return true;
}

Vector_Unit Widest_Vector_Unit() {
    if (Vector_Unit_Available(Vector_Unit::AVX512)) return Vector_Unit::AVX512;
    if (Vector_Unit_Available(Vector_Unit::AVX2)) return Vector_Unit::AVX2;
    return Vector_Unit::SSE2;
}

void Eliminate_Rows(Vector_Unit unit, double* W, std::int32_t N, std::ptrdiff_t L) {
    switch (unit) {
        case Vector_Unit::AVX512:
            return Rows_AVX512(W, N, L);
        case Vector_Unit::AVX2:
            return Rows_AVX2(W, N, L);
        case Vector_Unit::SSE2:
            break;
    }
    Rows_SSE2(W, N, L);
}

void Eliminate_Columns(Vector_Unit unit, double* M, std::int32_t N, std::ptrdiff_t S) {
    switch (unit) {
        case Vector_Unit::AVX512:
            return Columns_AVX512(M, N, S);
        case Vector_Unit::AVX2:
            return Columns_AVX2(M, N, S);
        case Vector_Unit::SSE2:
            break;
    }
    Columns_SSE2(M, N, S);
}

}  // namespace elimination
}  // namespace cellkits
