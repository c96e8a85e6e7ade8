// The work matrix and its exchange with the spreadsheet layout.

#include "solve/work_matrix.h"

#include "lanes/lanes.h"

namespace cellkits {

namespace {
using Pair = lanes::Lanes<2>;
}  // namespace

// Both copies visit the block two rows by two columns at a time: two adjacent elements of a
// column of M are one 16-byte load or store, and the two pairs are exchanged into two adjacent
// elements of two rows of W. Every cell of the block is copied exactly once, bit for bit; a
// last odd row or column goes one element at a time.

void Load_Rows(const double* M, std::int32_t R, std::int32_t C, double* W, Index L) {
    const Index S = Column_Stride(R);
    Index i = 0;
    for (; i + 1 < R; i += 2) {
        Index j = 0;
        for (; j + 1 < C; j += 2) {
            const Pair::Vector a = Pair::Load(M + i + j * S);        // (i, j), (i + 1, j)
            const Pair::Vector b = Pair::Load(M + i + (j + 1) * S);  // (i, j + 1), (i + 1, j + 1)
            Pair::Store(W + i * L + j, lanes::First_Lanes(a, b));
            Pair::Store(W + (i + 1) * L + j, lanes::Second_Lanes(a, b));
        }
        if (j < C) {
            W[i * L + j] = M[i + j * S];
            W[(i + 1) * L + j] = M[i + 1 + j * S];
        }
    }
    if (i < R) {
        for (Index j = 0; j < C; ++j) W[i * L + j] = M[i + j * S];
    }
}

void Store_Rows(const double* W, Index L, std::int32_t R, std::int32_t C, double* M) {
    const Index S = Column_Stride(R);
    Index i = 0;
    for (; i + 1 < R; i += 2) {
        Index j = 0;
        for (; j + 1 < C; j += 2) {
            const Pair::Vector a = Pair::Load(W + i * L + j);        // (i, j), (i, j + 1)
            const Pair::Vector b = Pair::Load(W + (i + 1) * L + j);  // (i + 1, j), (i + 1, j + 1)
            Pair::Store(M + i + j * S, lanes::First_Lanes(a, b));
            Pair::Store(M + i + (j + 1) * S, lanes::Second_Lanes(a, b));
        }
        if (j < C) {
            M[i + j * S] = W[i * L + j];
            M[i + 1 + j * S] = W[(i + 1) * L + j];
        }
    }
    if (i < R) {
        for (Index j = 0; j < C; ++j) M[i + j * S] = W[i * L + j];
    }
}

void Load_Work_Matrix(const double* M, std::int32_t R, std::int32_t C, Work_Matrix W) {
    Load_Rows(M, R, C, W[0], WORK_DIM);
}

void Store_Work_Matrix(const Work_Matrix W, std::int32_t R, std::int32_t C, double* M) {
    Store_Rows(W[0], WORK_DIM, R, C, M);
}

}  // namespace cellkits
