// The elimination of a system in the caller's column-major array (too large for the work
// matrix), for one vector width: panels of pivot steps applied to blocks of columns. Included by
// the translation units that compile it for one vector unit each (elimination_<unit>.cpp).
//
// The arithmetic of every element is the plain elimination's: the pivot row divided by its pivot
// (a division, never a multiplication by a reciprocal), every other row k reduced by
// W[k][j] − f·W[i][j] with f = W[k][i] as it stands before step i, the product and the
// difference each rounded to double (the build contracts nothing into fused multiply-adds).
// What changes is only the order in which independent elements are visited:
//
// - Panels. The steps i … i + count − 1 are first carried out on their own columns alone (the
//   panel), step by step over whole columns, which yields each step's pivot and each row's
//   factor f exactly as the plain elimination has them. Every other column then receives all of
//   the panel's steps in one pass, in order: a pivot row is first given the earlier steps and
//   divided by its pivot, every other row gets (((w − f0·a0) − f1·a1) − …), and finally the
//   pivot rows get the later steps. That is each element's own sequence of operations, in its
//   own order, with one pass over the matrix per panel instead of one per step. The panel's
//   columns then hold, in each row, that row's factor of each step (and the pivots on the
//   diagonal): what the plain elimination reads there.
// - Columns left of the pivot. While every pivot and factor is finite these columns only ever
//   become unit columns with signed zeros that follow from column 0 (Fill_Reduced_Columns), so
//   they are not computed but written once at the end; column 0 is computed in full. The first
//   panel with a non-finite pivot or factor (an infinity or NaN reaching those columns) writes
//   them out, and from then on every column gets every step.
// - Blocks. The update of the other rows is done a few columns by a few vectors of rows at a
//   time, the partial results held in registers across all of the panel's steps, the factor
//   columns and the pivot rows' elements read from memory once per block.

#ifndef CELLKITS_CORE_COLUMN_ELIMINATION_H
#define CELLKITS_CORE_COLUMN_ELIMINATION_H

#include <cstddef>

#include "elimination_steps.h"
#include "vector_lanes.h"

namespace cellkits {
namespace elimination {
namespace {

// ---- The update of a block of lines by the panel's steps ----

// Lines updated together: their partial results fill the registers (16 vector registers on
// x86-64, 8 on 32-bit x86) with room for the operands.
constexpr int TILE_LINES = 2;
constexpr int TILE_VECTORS = sizeof(void*) == 8 ? 4 : 2;

// The operands of an update of lines by the panel's steps q = 0 … count − 1: line l starts at
// w + l·w_line and runs along the vector axis; it gets w = w − b(l, q)·v(q) for each q in order,
// with the scalar b(l, q) at b[l·b_line + q·b_step] and the vector v(q) at v + q·v_step. The
// product is formed as the row factor times the pivot-row element; which of b and v is the
// factor depends on the layout.
struct Line_Update {
    double* w;
    Index w_line;
    const double* b;
    Index b_line;
    Index b_step;
    const double* v;
    Index v_step;
    Index count;
};

// Lines l … l + U − 1 at elements at … at + VECS·LANES − 1, the partial results held in
// registers across every step. STEPS, when not 0, is the step count known when compiled.
template <int U, int VECS, int LANES, bool FACTOR_IS_B, int STEPS>
inline __attribute__((always_inline)) void Update_Tile(const Line_Update& x, Index l, Index at) {
    using Ops = Lanes<LANES>;
    using Vector = typename Ops::Vector;
    double* const w = x.w + l * x.w_line + at;
    const double* const b = x.b + l * x.b_line;
    const double* const v = x.v + at;
    const Index w_line = x.w_line, b_line = x.b_line, b_step = x.b_step, v_step = x.v_step;
    const Index count = STEPS ? STEPS : x.count;
    Vector acc[std::size_t{U}][std::size_t{VECS}];
#pragma GCC unroll 4
    for (int u = 0; u < U; ++u)
#pragma GCC unroll 4
        for (int k = 0; k < VECS; ++k) acc[u][k] = Ops::Load(w + u * w_line + k * LANES);
    for (Index q = 0; q < count; ++q) {
        Vector y[std::size_t{VECS}];
#pragma GCC unroll 4
        for (int k = 0; k < VECS; ++k) y[k] = Ops::Load(v + q * v_step + k * LANES);
#pragma GCC unroll 4
        for (int u = 0; u < U; ++u) {
            const Vector s = Ops::Splat(b[u * b_line + q * b_step]);
#pragma GCC unroll 4
            for (int k = 0; k < VECS; ++k)
                acc[u][k] = acc[u][k] - (FACTOR_IS_B ? s * y[k] : y[k] * s);
        }
    }
#pragma GCC unroll 4
    for (int u = 0; u < U; ++u)
#pragma GCC unroll 4
        for (int k = 0; k < VECS; ++k) Ops::Store(w + u * w_line + k * LANES, acc[u][k]);
}

// Lines [0, n) at elements at … at + VECS·LANES − 1, TILE_LINES lines at a time.
template <int VECS, int LANES, bool FACTOR_IS_B, int STEPS>
inline void Update_Across(const Line_Update& x, Index n, Index at) {
    Index l = 0;
    for (; l + TILE_LINES <= n; l += TILE_LINES)
        Update_Tile<TILE_LINES, VECS, LANES, FACTOR_IS_B, STEPS>(x, l, at);
    const Index rest = n - l;
    if (TILE_LINES > 3 && rest == 3)
        Update_Tile<3, VECS, LANES, FACTOR_IS_B, STEPS>(x, l, at);
    else if (TILE_LINES > 2 && rest == 2)
        Update_Tile<2, VECS, LANES, FACTOR_IS_B, STEPS>(x, l, at);
    else if (rest == 1)
        Update_Tile<1, VECS, LANES, FACTOR_IS_B, STEPS>(x, l, at);
}

// Lines [0, n), each `length` elements along the vector axis. The stretches along the vector
// axis are the outer loop, so that the vectors v(q) of one stretch serve every line.
template <int LANES, bool FACTOR_IS_B, int STEPS>
void Update_Lines_Of(const Line_Update& x, Index n, Index length) {
    Index at = 0;
    for (; at + TILE_VECTORS * LANES <= length; at += TILE_VECTORS * LANES)
        Update_Across<TILE_VECTORS, LANES, FACTOR_IS_B, STEPS>(x, n, at);
    if (TILE_VECTORS > 2 && at + 2 * LANES <= length) {
        Update_Across<2, LANES, FACTOR_IS_B, STEPS>(x, n, at);
        at += 2 * LANES;
    }
    for (; at + LANES <= length; at += LANES) Update_Across<1, LANES, FACTOR_IS_B, STEPS>(x, n, at);
    for (; at < length; ++at) Update_Across<1, 1, FACTOR_IS_B, STEPS>(x, n, at);
}

template <int LANES, bool FACTOR_IS_B>
void Update_Lines(const Line_Update& x, Index n, Index length) {
    if (n <= 0 || length <= 0) return;
    Update_Lines_Of<LANES, FACTOR_IS_B, 0>(x, n, length);
}

// ---- The panel's pivot rows in the columns being updated ----
//
// Their elements are held in rows a + q·a_step (q < count), `length` long. F holds the panel:
// F(r, q) is row r's factor of step i0 + q, F(i0 + q, q) that step's pivot.

// Pivot row q's elements j … j + VECS·LANES − 1 with the panel's steps m = first … last − 1
// subtracted in order (the row factor F(i0 + q, m) times pivot row m's element), then divided by
// the pivot when `divide`. Several vectors at once, so that their chains of subtractions overlap.
template <int VECS, int LANES>
inline __attribute__((always_inline)) void Pivot_Row_Steps(double* a, Index a_step, const View& F,
                                                           Index i0, Index q, Index first,
                                                           Index last, bool divide, Index j) {
    using Ops = Lanes<LANES>;
    using Vector = typename Ops::Vector;
    double* const row = a + q * a_step + j;
    Vector t[std::size_t{VECS}];
#pragma GCC unroll 4
    for (int k = 0; k < VECS; ++k) t[k] = Ops::Load(row + k * LANES);
    for (Index m = first; m < last; ++m) {
        const Vector f = Ops::Splat(F(i0 + q, m));
        const double* const pivot_row = a + m * a_step + j;
#pragma GCC unroll 4
        for (int k = 0; k < VECS; ++k) t[k] = t[k] - f * Ops::Load(pivot_row + k * LANES);
    }
    if (divide) {
        const Vector piv = Ops::Splat(F(i0 + q, q));
#pragma GCC unroll 4
        for (int k = 0; k < VECS; ++k) t[k] = t[k] / piv;
    }
#pragma GCC unroll 4
    for (int k = 0; k < VECS; ++k) Ops::Store(row + k * LANES, t[k]);
}

// Pivot row q over `length` elements.
template <int LANES>
void Pivot_Row_Steps_Along(double* a, Index a_step, Index length, const View& F, Index i0, Index q,
                           Index first, Index last, bool divide) {
    Index j = 0;
    for (; j + 4 * LANES <= length; j += 4 * LANES)
        Pivot_Row_Steps<4, LANES>(a, a_step, F, i0, q, first, last, divide, j);
    for (; j + LANES <= length; j += LANES)
        Pivot_Row_Steps<1, LANES>(a, a_step, F, i0, q, first, last, divide, j);
    for (; j < length; ++j) Pivot_Row_Steps<1, 1>(a, a_step, F, i0, q, first, last, divide, j);
}

// Each pivot row with the panel's earlier steps subtracted in order, then divided by its pivot:
// the row as it stands when it is the pivot row of its step.
template <int LANES>
void Prepare_Pivot_Rows(double* a, Index a_step, Index length, const View& F, Index i0,
                        Index count) {
    for (Index q = 0; q < count; ++q)
        Pivot_Row_Steps_Along<LANES>(a, a_step, length, F, i0, q, 0, q, true);
}

// Each pivot row given the panel's later steps in order, once every other row has had them. The
// rows are finished from the top, so the later pivot rows still stand as they were as pivots.
template <int LANES>
void Finish_Pivot_Rows(double* a, Index a_step, Index length, const View& F, Index i0,
                       Index count) {
    for (Index q = 0; q + 1 < count; ++q)
        Pivot_Row_Steps_Along<LANES>(a, a_step, length, F, i0, q, q + 1, count, false);
}

// ---- The panel's steps applied to a block of columns ----

// The most steps one panel takes.
constexpr Index PANEL_LIMIT = 64;

// Column-major T: a chunk of columns at a time, its pivot rows gathered into rows of a small
// block (contiguous along the chunk), every column of the chunk a line over the other rows.
template <int LANES>
__attribute__((noinline)) void Apply_Steps_Columns(const View& T, const View& F, Index N, Index i0,
                                                   Index count, Index c0, Index c1) {
    constexpr Index CHUNK = 8 * LANES;
    double a[std::size_t{PANEL_LIMIT} * std::size_t{CHUNK}];
    const Index below = i0 + count;
    for (Index c = c0; c < c1; c += CHUNK) {
        const Index width = Min_Of(CHUNK, c1 - c);
        for (Index k = 0; k < width; ++k)
            for (Index q = 0; q < count; ++q) a[q * CHUNK + k] = T(i0 + q, c + k);
        Prepare_Pivot_Rows<LANES>(a, CHUNK, width, F, i0, count);
        // Lines are the chunk's columns: b the pivot rows' elements, v the factor columns.
        Line_Update x{&T(0, c), T.column_step, a, 1, CHUNK, &F(0, 0), F.column_step, count};
        Update_Lines<LANES, false>(x, width, i0);
        if (below < N) {
            x.w = &T(below, c);
            x.v = &F(below, 0);
            Update_Lines<LANES, false>(x, width, N - below);
        }
        Finish_Pivot_Rows<LANES>(a, CHUNK, width, F, i0, count);
        for (Index k = 0; k < width; ++k)
            for (Index q = 0; q < count; ++q) T(i0 + q, c + k) = a[q * CHUNK + k];
    }
}

// Steps i0 … i0 + count − 1 (pivot rows i0 + q, factors and pivots in F) applied to columns
// [c0, c1) of T: every element gets them in order.
template <int LANES>
void Apply_Steps(const View& T, const View& F, Index N, Index i0, Index count, Index c0, Index c1) {
    if (count <= 0 || c1 <= c0) return;
    Apply_Steps_Columns<LANES>(T, F, N, i0, count, c0, c1);
}

// Steps i0 + s … i0 + count − 1 applied to column c of T one at a time, row by row, with the
// factors and pivots of the panel F (F(r, q): row r's factor of step i0 + q). What column 0 gets
// when it is not held in a copy of the panel, and what every panel column gets once the left
// columns are computed in full: then c is a panel column itself (F(r, c − i0) is T(r, c), and
// s = c − i0, its earlier steps having come with the panel).
inline void Apply_Steps_To_Column(const View& T, const View& F, Index N, Index i0, Index count,
                                  Index c, Index s) {
    for (Index q = s; q < count; ++q) {
        const Index p = i0 + q;
        const double x = T(p, c) / F(p, q);
        T(p, c) = x;
        if (T.row_step == 1 && F.row_step == 1) {
            double* const column = &T(0, c);
            const double* const factor = &F(0, q);
            for (Index r = 0; r < p; ++r) column[r] = column[r] - factor[r] * x;
            for (Index r = p + 1; r < N; ++r) column[r] = column[r] - factor[r] * x;
        } else {
            for (Index r = 0; r < N; ++r)
                if (r != p) T(r, c) = T(r, c) - F(r, q) * x;
        }
    }
}

// ---- The panel ----

struct Panel_Steps {
    Index count;  // steps carried out: fewer than the panel's width when a pivot is missing
    bool finite;  // every pivot and every factor of those steps finite
};

// Column-major: the panel's columns are contiguous, so its steps are taken one at a time, each
// over whole columns.

// Rows [from, to) of two columns get one step: each element loses the row's factor times its
// column's pivot-row element x0 or x1. Two columns a pass, so that each factor is loaded once.
inline void Step_Rows(double* __restrict first, double x0, double* __restrict second, double x1,
                      const double* __restrict factor, Index from, Index to) {
    for (Index r = from; r < to; ++r) {
        first[r] = first[r] - factor[r] * x0;
        second[r] = second[r] - factor[r] * x1;
    }
}

inline void Step_Rows(double* __restrict column, double x, const double* __restrict factor,
                      Index from, Index to) {
    for (Index r = from; r < to; ++r) column[r] = column[r] - factor[r] * x;
}

// Step q (pivot row p) on the columns [first, last) of the column-major panel F: the pivot row's
// element divided by the pivot, then every other row's element less the row's factor F(r, q)
// times it.
inline void Take_Step(const View& F, Index N, Index p, Index q, Index first, Index last) {
    const double piv = F(p, q);
    for (Index c = first; c < last; ++c) F(p, c) = F(p, c) / piv;
    const double* const factor = &F(0, q);
    Index c = first;
    for (; c + 1 < last; c += 2) {
        double* const a = &F(0, c);
        double* const b = &F(0, c + 1);
        Step_Rows(a, a[p], b, b[p], factor, 0, p);
        Step_Rows(a, a[p], b, b[p], factor, p + 1, N);
    }
    if (c < last) {
        double* const a = &F(0, c);
        Step_Rows(a, a[p], factor, 0, p);
        Step_Rows(a, a[p], factor, p + 1, N);
    }
}

// Whether every element of the column-major panel's first `count` columns is finite: each row's
// factors of those steps, and their pivots on the diagonal. x·0.0 is a zero for every finite x
// and NaN otherwise.
template <int LANES>
bool Panel_Finite(const View& F, Index N, Index count) {
    using Ops = Lanes<LANES>;
    const auto zero = Ops::Splat(0.0);
    auto probe = zero;
    double rest = 0.0;
    for (Index q = 0; q < count; ++q) {
        const double* const column = &F(0, q);
        Index r = 0;
        for (; r + LANES <= N; r += LANES) probe = probe + Ops::Load(column + r) * zero;
        for (; r < N; ++r) rest = rest + column[r] * 0.0;
    }
    double lanes[std::size_t{LANES}];
    std::memcpy(lanes, &probe, sizeof lanes);
    bool finite = rest == 0.0;
    for (int k = 0; k < LANES; ++k) finite = finite && lanes[k] == 0.0;
    return finite;
}

// Steps within a panel taken one at a time on their own columns before the rest of the panel
// gets them in one pass.
constexpr Index PANEL_STEP_GROUP = 8;

// Steps i … i + width − 1 carried out on the panel columns of a column-major W (column q of F is
// column i + q of W). Row exchanges move whole rows: a row's pending steps use that row's own
// factors, which move with it. Stops at the first step without a pivot, with the steps before it
// complete in every panel column.
template <int LANES>
Panel_Steps Factorise_Column_Panel(const View& W, const View& F, Index N, Index i, Index width) {
    for (Index s = 0; s < width; s += PANEL_STEP_GROUP) {
        const Index e = Min_Of(s + PANEL_STEP_GROUP, width);
        for (Index q = s; q < e; ++q) {
            const Index p = i + q;
            if (F(p, q) == 0.0) {
                const Index k = First_Nonzero_Row(F, q, p + 1, N);
                if (k == N) {
                    Apply_Steps<LANES>(F, F.From_Column(s), N, i + s, q - s, e, width);
                    return Panel_Steps{q, Panel_Finite<LANES>(F, N, q)};
                }
                Exchange_Rows(W, p, k, N + 1);
            }
            Take_Step(F, N, p, q, q + 1, e);
        }
        Apply_Steps<LANES>(F, F.From_Column(s), N, i + s, e - s, e, width);
    }
    return Panel_Steps{width, Panel_Finite<LANES>(F, N, width)};
}

// ---- The whole elimination ----

// Panels grow with the system: each pass over the columns right of a panel then carries more
// steps per element brought from memory.
inline Index Column_Panel(Index N) {
    if (N < 160) return 16;
    if (N < 400) return 32;
    return PANEL_LIMIT;
}

// N equations in the column-major M (column stride S).
template <int LANES>
void Eliminate_Columns_With(double* M, Index N, Index S) {
    if (N < 1) return;
    const View W{M, 1, S};
    const Index panel = Column_Panel(N);
    bool unit_columns = true;  // the reduced columns are left to Fill_Reduced_Columns
    for (Index i = 0; i < N; i += panel) {
        const Index width = Min_Of(panel, N - i);
        const View F = W.From_Column(i);
        const Panel_Steps steps = Factorise_Column_Panel<LANES>(W, F, N, i, width);
        const Index count = steps.count;
        if (unit_columns && !steps.finite) {
            Fill_Reduced_Columns(W, N, i);
            unit_columns = false;
        }
        Apply_Steps<LANES>(W, F, N, i, count, i + width, N + 1);
        // Column 0 gets every step in full: it is what Fill_Reduced_Columns reads. In the first
        // panel it is the factor column of step 0, so it comes last, and once the left columns
        // are computed in full it is one of them.
        if (i > 0 || unit_columns) Apply_Steps_To_Column(W, F, N, i, count, 0, 0);
        if (!unit_columns) {
            Apply_Steps<LANES>(W, F, N, i, count, 1, i);
            for (Index q = 0; q < count; ++q) Apply_Steps_To_Column(W, F, N, i, count, i + q, q);
        }
        if (count < width) {
            if (unit_columns) Fill_Reduced_Columns(W, N, i + count);
            return Fill_No_Solution(W, N);
        }
    }
    if (unit_columns) Fill_Reduced_Columns(W, N, N);
}

}  // namespace
}  // namespace elimination
}  // namespace cellkits

#endif
