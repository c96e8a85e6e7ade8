// The copy of a spreadsheet block into a row-major work area for one vector width (four lanes
// or more): included by unit_kernels.cpp, compiled once per vector unit, which offers it beside
// the kernels.
#ifndef CELLKITS_CORE_SOLVE_KERNELS_ROW_COPIES_H
#define CELLKITS_CORE_SOLVE_KERNELS_ROW_COPIES_H

#include "elimination_steps.h"
#include "lanes/lanes.h"

namespace cellkits {
namespace elimination {
namespace {

#if CK_LANES_OF_FOUR
// The R × C block of M (column stride R + 1) into rows 0 … R − 1, columns 0 … C − 1 of W (row
// length L): four rows by four columns at a time, four elements of each of four columns loaded
// as one vector each and transposed in registers into four elements of each of four rows (a
// quarter of the loads and stores element pairs take); the rows and columns left over one
// element at a time. Every cell is copied once, bit for bit, and nothing outside the block is
// read.
inline void Load_Rows_By_Fours(const double* M, Index R, Index C, double* W, Index L) {
    using Ops = Lanes<4>;
    const Index S = R + 1;
    Index i = 0;
    for (; i + 4 <= R; i += 4) {
        const double* const column = M + i;
        double* const row = W + i * L;
        Index j = 0;
        for (; j + 4 <= C; j += 4) {
            Ops::Vector out[4];
            Transpose_Four(Ops::Load(column + j * S), Ops::Load(column + (j + 1) * S),
                           Ops::Load(column + (j + 2) * S), Ops::Load(column + (j + 3) * S), out);
#  pragma GCC unroll 4
            for (int r = 0; r < 4; ++r) Ops::Store(row + r * L + j, out[r]);
        }
        for (; j < C; ++j)
#  pragma GCC unroll 4
            for (int r = 0; r < 4; ++r) row[r * L + j] = column[r + j * S];
    }
    for (; i < R; ++i)
        for (Index j = 0; j < C; ++j) W[i * L + j] = M[i + j * S];
}
#endif

}  // namespace
}  // namespace elimination
}  // namespace cellkits

#endif
