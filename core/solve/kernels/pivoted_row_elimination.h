// The elimination of a row-major system (the work matrix) that chooses its pivots, for one
// vector width. Included by the translation units that compile it for one vector unit each
// (unit_kernels.cpp).
//
// It is the row-major kernel of the textbook elimination (row_elimination.h) with the pivot rows
// chosen ahead of each panel, as blocked LU factorisation does it: the panel's columns of every
// row that may still become a pivot row are copied to a small block and reduced there a column
// at a time, each column given all the steps before it and then searched for the largest
// element, the block's rows exchanged; the rows of the matrix are exchanged once the panel's
// pivots are chosen. The panel then finds each of its pivots on the diagonal, not zero, and
// takes its steps as the textbook kernel does, with the same arithmetic for every element: the
// block only decides which rows the steps take, from the very values the steps give.

#ifndef CELLKITS_CORE_SOLVE_KERNELS_PIVOTED_ROW_ELIMINATION_H
#define CELLKITS_CORE_SOLVE_KERNELS_PIVOTED_ROW_ELIMINATION_H

#include <cmath>
#include <cstddef>

#include "elimination_steps.h"
#include "lanes/lanes.h"
#include "pivot_choice.h"
#include "row_elimination.h"

namespace cellkits {
namespace elimination {
namespace {

// Exchanges rows a and b of the row-major w over column 0 and the columns from `from` on: the
// columns between them are written from column 0 at the end while they are left out. The
// exchange starts at the multiple of four at or below `from`: the few columns that adds are
// among those written over, and in the work matrix (rows of 800 bytes, the first on a 64-byte
// boundary) every vector of the exchange then starts on a 32-byte boundary, none split across
// two cache lines.
inline void Exchange_Rows_From(const View& w, Index a, Index b, Index from, Index columns) {
    double* const x = &w(a, 0);
    double* const y = &w(b, 0);
    from -= from % 4;
    if (from > 1) {
        const double t = x[0];
        x[0] = y[0];
        y[0] = t;
    } else {
        from = 0;
    }
    for (Index j = from; j < columns; ++j) {
        const double t = x[j];
        x[j] = y[j];
        y[j] = t;
    }
}

// The length of a column of the block that chooses a panel's pivots: the candidate rows (fewer
// than WORK_DIM), then the rows of zeros that complete the last vector, so that every column is
// reduced and searched in whole vectors (a zero, or the NaN a non-finite quotient makes of it,
// is never chosen).
constexpr Index BLOCK_LENGTH = WORK_DIM + 4;

// The block's column STEPS, rows [STEPS, n), given all the steps before it at once: each element
// loses the row's factor of step q (its element in column q, final since column q was reduced)
// times pivot row q's quotient in the column (b[STEPS][q]), for q = 0 … STEPS − 1 in order,
// which is the order the steps take them. Returns the pivot row of the column, as
// Largest_Magnitude_Row chooses it, from the values as they are computed. The column is written
// once and read with its STEPS factor columns, where a pass per step would write every later
// column at every step.
template <int LANES, int STEPS>
inline Index Reduce_Block_Column(double (*b)[BLOCK_LENGTH], Index n) {
    static_assert(LANES <= 4, "the rows of zeros after the candidates complete a vector");
    using Ops = Lanes<LANES>;
    using Vector = typename Ops::Vector;
    double* const column = b[STEPS];
    Vector quotient[std::size_t{STEPS}];
#pragma GCC unroll 8
    for (int q = 0; q < STEPS; ++q) quotient[q] = Ops::Splat(column[q]);
    Lane_Search<LANES> search(STEPS);
    for (Index r = STEPS; r < n; r += LANES) {
        Vector t = Ops::Load(column + r);
#pragma GCC unroll 8
        for (int q = 0; q < STEPS; ++q) t = t - Ops::Load(b[q] + r) * quotient[q];
        Ops::Store(column + r, t);
        search.Take(t);
    }
    double largest = 0.0;
    Index row = n;
    search.Merge_Into(largest, row);
    return row;
}

// Pivot row s of the block, its pivot b[s][s] chosen: its elements in the columns right of the
// pivot given its own s steps (each losing the row's factor of the step times that step's
// quotient there, in order) and divided by the pivot, as the steps divide the pivot row. Each
// becomes the quotient the column's reduction reads, in its place: nothing reads the pivot row's
// element there again.
inline void Divide_Block_Pivot_Row(double (*b)[BLOCK_LENGTH], Index s, Index width) {
    const double piv = b[s][s];
    for (Index c = s + 1; c < width; ++c) {
        double t = b[c][s];
        for (Index m = 0; m < s; ++m) t = t - b[m][s] * b[c][m];
        b[c][s] = t / piv;
    }
}

// Columns i … i + width − 1 of the rows i … i + n − 1 into the block: b[s][r] is element
// (i + r, i + s), and b[s][n … n + 3] zero. With four lanes and a whole panel, four rows at a time,
// their two vectors of four transposed in registers into the block's columns; the rest one element
// at a time.
template <int LANES>
inline void Copy_Panel_Columns(const View& w, Index i, Index n, Index width,
                               double (*b)[BLOCK_LENGTH]) {
    Index r = 0;
#if CK_LANES_OF_FOUR
    if constexpr (LANES == 4) {
        using Ops = Lanes<4>;
        if (width == ROW_PANEL) {
            for (; r + 4 <= n; r += 4) {
                const double* const row = &w(i + r, i);
                const Index L = w.row_step;
#  pragma GCC unroll 2
                for (Index half = 0; half < ROW_PANEL; half += 4) {
                    Ops::Vector out[4];
                    Transpose_Four(Ops::Load(row + half), Ops::Load(row + L + half),
                                   Ops::Load(row + 2 * L + half), Ops::Load(row + 3 * L + half),
                                   out);
#  pragma GCC unroll 4
                    for (int s = 0; s < 4; ++s) Ops::Store(b[half + s] + r, out[s]);
                }
            }
        }
    }
#endif
    for (; r < n; ++r) {
        const double* const row = &w(i + r, i);
        for (Index s = 0; s < width; ++s) b[s][r] = row[s];
    }
    for (Index s = 0; s < width; ++s)
        for (Index pad = n; pad < n + 4; ++pad) b[s][pad] = 0.0;
}

// The pivot rows of the block's steps (b[s][r]: the panel's column s of candidate row r, the n
// candidates in rows 0 … n − 1): step s takes candidate pivot_of[s], exchanged with candidate s.
// Returns how many steps have a pivot (fewer than the width when a column has none). The block
// is reduced with exactly the arithmetic of the steps, a column at a time as its search needs
// it, so that each step searches the values it would find. As in an LU factorisation in place,
// it then holds below and on its diagonal the rows' factors (b[s][r], r ≥ s: row r's factor of
// step s, its pivot for r = s) and above it the pivot rows' quotients (b[c][s], c > s).
template <int LANES>
inline Index Choose_Block_Pivots(double (*b)[BLOCK_LENGTH], Index n, Index width, Index* pivot_of) {
    Index p = Largest_Magnitude_Row<LANES>(b[0], 0, n);
    for (Index s = 0;; ++s) {
        if (p == n) return s;
        pivot_of[s] = p;
        if (p != s) {
            // The whole block row: the factors of the steps before are read again by the
            // columns after.
            for (Index c = 0; c < width; ++c) {
                const double t = b[c][s];
                b[c][s] = b[c][p];
                b[c][p] = t;
            }
        }
        if (s + 1 == width) return width;
        Divide_Block_Pivot_Row(b, s, width);
        With_Steps(s + 1, [&](auto steps) {
            // Column s + 1 is a column of the block: s + 1 < width ≤ ROW_PANEL.
            constexpr int STEPS = decltype(steps)::value;
            if constexpr (STEPS < ROW_PANEL) p = Reduce_Block_Column<LANES, STEPS>(b, n);
        });
    }
}

// Chooses the pivot rows of the panel of up to ROW_PANEL steps from row i, and brings them to
// rows i, i + 1, … in the order the steps take them: returns how many steps have a pivot. The
// rows i … N − 1 are the candidates; their elements in the panel's columns are copied to a block
// that chooses the pivots (Choose_Block_Pivots), and the rows of the matrix are exchanged once
// the choice is made, in the steps' order: the exchanges are then kept off the path from one
// step's search to the next. With `in_full` false the columns 1 … i − 1 are left out of the
// exchanges (they are written from column 0 at the end). N < WORK_DIM.
template <int LANES>
__attribute__((noinline)) Index Bring_Panel_Pivot_Rows(const View& w, Index N, Index i,
                                                       bool in_full) {
    const Index width = Min_Of(ROW_PANEL, N - i);
    const Index n = N - i;
    // The block's columns are reduced and searched in vectors of four at most: its rows of
    // zeros complete a vector of four.
    constexpr int BLOCK_LANES = LANES < 4 ? LANES : 4;
    alignas(64) double b[ROW_PANEL][BLOCK_LENGTH];
    Copy_Panel_Columns<BLOCK_LANES>(w, i, n, width, b);
    Index pivot_of[ROW_PANEL];
    const Index steps = Choose_Block_Pivots<BLOCK_LANES>(b, n, width, pivot_of);
    for (Index s = 0; s < steps; ++s)
        if (pivot_of[s] != s) Exchange_Rows_From(w, i + s, i + pivot_of[s], in_full ? 0 : i, N + 1);
    return steps;
}

// N equations in the row-major W (row length L, N < WORK_DIM), each pivot the largest in its
// column. Returns how far the unit columns reach that are left unwritten, as
// Eliminate_Rows_Leaving_Unit_Columns does.
template <int LANES>
Index Eliminate_Rows_Pivoted_Leaving_Unit_Columns(double* W, Index N, Index L) {
    if (N < 1) return 0;
    const View w{W, L, 1};
    if (N < ROW_SYSTEMS_BY_STEPS) {
        Eliminate_By_Steps<LANES, Largest_Pivot>(w, N);
        return 0;
    }
    bool in_full = false;
    for (Index i = 0; i < N;) {
        const Index steps = Bring_Panel_Pivot_Rows<LANES>(w, N, i, in_full);
        if (steps == 0) {
            Fill_No_Solution(w, N);
            return in_full ? 0 : i;
        }
        i += Take_Row_Panel<LANES>(w, N, i, in_full, steps);
    }
    return in_full ? 0 : N;
}

}  // namespace
}  // namespace elimination
}  // namespace cellkits

#endif
