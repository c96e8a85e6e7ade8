// The elimination of a row-major system (the work matrix) that chooses its pivots, for one
// vector width. Included by the translation units that compile it for one vector unit each
// (pivoted_elimination_<unit>.cpp).
//
// It is the row-major kernel of the textbook elimination (row_elimination.h) with the pivot rows
// chosen ahead of each panel, as blocked LU factorisation does it: the panel's columns of every
// row that may still become a pivot row are copied to a small block and reduced there step by
// step, each step searching its column for the largest element and exchanging rows; the rows
// are exchanged in the matrix at the same time. The panel then finds each of its pivots on the
// diagonal, not zero, and takes its steps as the textbook kernel does, with the same arithmetic
// for every element: the block only decides which rows the steps take, from the very values the
// steps give.

#ifndef CELLKITS_CORE_PIVOTED_ROW_ELIMINATION_H
#define CELLKITS_CORE_PIVOTED_ROW_ELIMINATION_H

#include <cmath>
#include <cstddef>

#include "elimination_steps.h"
#include "pivot_choice.h"
#include "row_elimination.h"
#include "vector_lanes.h"

namespace cellkits {
namespace elimination {
namespace {

// Exchanges rows a and b of the row-major w over column 0 and the columns from `from` on: the
// columns between them are written from column 0 at the end while they are left out.
inline void Exchange_Rows_From(const View& w, Index a, Index b, Index from, Index columns) {
    double* const x = &w(a, 0);
    double* const y = &w(b, 0);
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

// Column c of the block loses, in rows [from, n), each row's factor (its element in column s)
// times x, the pivot row's element in column c divided by its pivot.
template <int LANES>
inline void Step_Block_Column(double* __restrict column, const double* __restrict factor, double x,
                              Index from, Index n) {
    using Ops = Lanes<LANES>;
    const auto v = Ops::Splat(x);
    Index r = from;
    for (; r + LANES <= n; r += LANES)
        Ops::Store(column + r, Ops::Load(column + r) - Ops::Load(factor + r) * v);
    for (; r < n; ++r) column[r] = column[r] - factor[r] * x;
}

// Chooses the pivot rows of the panel of up to ROW_PANEL steps from row i, and brings them to
// rows i, i + 1, … in the order the steps take them: returns how many steps have a pivot (fewer
// than the panel's width when a column has none). The rows i … N − 1 are the candidates; their
// elements in the panel's columns are reduced in the block b (b[s][r]: row i + r, column i + s)
// exactly as the steps reduce them, so that each step searches the values it would find. With
// `in_full` false the columns 1 … i − 1 are left out of the exchanges (they are written from
// column 0 at the end). N < WORK_DIM.
template <int LANES>
__attribute__((noinline)) Index Bring_Panel_Pivot_Rows(const View& w, Index N, Index i,
                                                       bool in_full) {
    const Index width = Min_Of(ROW_PANEL, N - i);
    const Index n = N - i;
    alignas(64) double b[ROW_PANEL][WORK_DIM];
    for (Index r = 0; r < n; ++r) {
        const double* const row = &w(i + r, i);
        for (Index s = 0; s < width; ++s) b[s][r] = row[s];
    }
    const View block{b[0], 1, WORK_DIM};
    for (Index s = 0; s < width; ++s) {
        const Index p = Largest_Pivot::Row(block, s, s, n);
        if (p == n) return s;
        if (p != s) {
            for (Index c = s; c < width; ++c) {
                const double t = b[c][s];
                b[c][s] = b[c][p];
                b[c][p] = t;
            }
            Exchange_Rows_From(w, i + s, i + p, in_full ? 0 : i, N + 1);
        }
        const double piv = b[s][s];
        for (Index c = s + 1; c < width; ++c) {
            const double x = b[c][s] / piv;
            Step_Block_Column<LANES>(b[c], b[s], x, s + 1, n);
        }
    }
    return width;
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
