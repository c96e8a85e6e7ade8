// The blocked Gauss-Jordan elimination, written once for both layouts (the row-major work matrix
// and the caller's column-major array) and every vector width; each elimination_<unit>.cpp
// compiles it for one vector unit.
//
// The arithmetic of every element is the plain elimination's: the pivot row divided by its pivot
// (a division, never a multiplication by a reciprocal), every other row k reduced by
// W[k][j] − f·W[i][j] with f = W[k][i] as it stands before step i, the product and the
// difference each rounded to double (the build contracts nothing into fused multiply-adds).
// What changes is only the order in which independent elements are visited:
//
// - Panels. The steps i … i + count − 1 are first carried out on their own columns alone (the
//   panel), step by step, which yields each step's pivot and each row's factor f exactly as the
//   plain elimination has them. Every other column then receives all of the panel's steps in one
//   pass, in order: a pivot row is first given the earlier steps and divided by its pivot, every
//   other row gets (((w − f0·a0) − f1·a1) − …), and finally the pivot rows get the later steps.
//   That is each element's own sequence of operations, in its own order, with fewer passes over
//   the matrix. The panel's columns themselves then hold, in each row, the factor of that row
//   for that step (and the pivot on the diagonal): what the plain elimination reads there.
// - Columns left of the pivot. While every pivot and factor is finite these columns only ever
//   become unit columns with signed zeros that follow from column 0 (Fill_Reduced_Columns), so
//   they are not computed but written once at the end; column 0 is computed in full. The first
//   panel with a non-finite pivot or factor (an infinity or NaN reaching those columns) writes
//   them out and from then on every column gets every step.
// - Blocks. Every other column's update is a block of lines (rows in the row-major layout,
//   columns in the column-major one) updated a few lines by a few vectors at a time, with the
//   partial results held in registers across all the panel's steps.

#ifndef CELLKITS_CORE_BLOCKED_ELIMINATION_H
#define CELLKITS_CORE_BLOCKED_ELIMINATION_H

#include <cstddef>
#include <cstring>

#include "elimination_steps.h"

namespace cellkits {
namespace elimination {
namespace {

// ---- Vectors of LANES doubles (LANES = 1: a plain double) ----

template <int LANES>
struct Vector_Of;
template <>
struct Vector_Of<2> {
    typedef double Type __attribute__((vector_size(16)));
};
template <>
struct Vector_Of<4> {
    typedef double Type __attribute__((vector_size(32)));
};
template <>
struct Vector_Of<8> {
    typedef double Type __attribute__((vector_size(64)));
};

template <int LANES>
struct Lanes {
    using Vector = typename Vector_Of<LANES>::Type;

    static Vector Load(const double* p) {
        Vector v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static void Store(double* p, const Vector& v) { std::memcpy(p, &v, sizeof v); }
    static Vector Splat(double x) {
        Vector v = {};
#pragma GCC unroll 8
        for (int k = 0; k < LANES; ++k) v[k] = x;
        return v;
    }
};

template <>
struct Lanes<1> {
    typedef double Vector;

    static double Load(const double* p) { return *p; }
    static void Store(double* p, double v) { *p = v; }
    static double Splat(double x) { return x; }
};

// ---- The update of a block of lines by the panel's steps ----

// Lines updated together: their partial results fill the registers (16 vector registers on
// x86-64, 8 on 32-bit x86) with room for the operands.
constexpr int TILE_LINES = sizeof(void*) == 8 ? 4 : 2;

// U lines (line u at w + u·w_line) over VECS·LANES elements along the vector axis receive the
// steps q = 0 … count − 1 in order: w = w − b(u, q)·v(q), with the scalar b(u, q) at
// b[u·b_line + q·b_step] and the vector v(q) at v + q·v_step. The product is formed as the row
// factor times the pivot-row element; which of b and v is the factor depends on the layout.
template <int U, int VECS, int LANES, bool FACTOR_IS_B>
inline void Update_Tile(double* w, Index w_line, const double* b, Index b_line, Index b_step,
                        const double* v, Index v_step, Index count) {
    using Ops = Lanes<LANES>;
    using Vector = typename Ops::Vector;
    Vector acc[std::size_t{U}][std::size_t{VECS}];
#pragma GCC unroll 4
    for (int u = 0; u < U; ++u)
#pragma GCC unroll 2
        for (int k = 0; k < VECS; ++k) acc[u][k] = Ops::Load(w + u * w_line + k * LANES);
    for (Index q = 0; q < count; ++q) {
        Vector x[std::size_t{VECS}];
#pragma GCC unroll 2
        for (int k = 0; k < VECS; ++k) x[k] = Ops::Load(v + q * v_step + k * LANES);
#pragma GCC unroll 4
        for (int u = 0; u < U; ++u) {
            const Vector s = Ops::Splat(b[u * b_line + q * b_step]);
#pragma GCC unroll 2
            for (int k = 0; k < VECS; ++k)
                acc[u][k] = acc[u][k] - (FACTOR_IS_B ? s * x[k] : x[k] * s);
        }
    }
#pragma GCC unroll 4
    for (int u = 0; u < U; ++u)
#pragma GCC unroll 2
        for (int k = 0; k < VECS; ++k) Ops::Store(w + u * w_line + k * LANES, acc[u][k]);
}

// n lines over one stretch of VECS·LANES elements, TILE_LINES lines at a time.
template <int VECS, int LANES, bool FACTOR_IS_B>
inline void Update_Across(double* w, Index w_line, Index n, const double* b, Index b_line,
                          Index b_step, const double* v, Index v_step, Index count) {
    Index l = 0;
    for (; l + TILE_LINES <= n; l += TILE_LINES)
        Update_Tile<TILE_LINES, VECS, LANES, FACTOR_IS_B>(w + l * w_line, w_line, b + l * b_line,
                                                          b_line, b_step, v, v_step, count);
    const Index rest = n - l;
    w += l * w_line;
    b += l * b_line;
    if (TILE_LINES > 3 && rest == 3)
        Update_Tile<3, VECS, LANES, FACTOR_IS_B>(w, w_line, b, b_line, b_step, v, v_step, count);
    else if (TILE_LINES > 2 && rest == 2)
        Update_Tile<2, VECS, LANES, FACTOR_IS_B>(w, w_line, b, b_line, b_step, v, v_step, count);
    else if (rest == 1)
        Update_Tile<1, VECS, LANES, FACTOR_IS_B>(w, w_line, b, b_line, b_step, v, v_step, count);
}

// n lines, each `length` elements along the vector axis. The stretches along the vector axis are
// the outer loop, so that the vectors v(q) of one stretch serve every line.
template <int LANES, bool FACTOR_IS_B>
void Update_Lines(double* w, Index w_line, Index n, const double* b, Index b_line, Index b_step,
                  const double* v, Index v_step, Index length, Index count) {
    if (n <= 0) return;
    Index at = 0;
    for (; at + 2 * LANES <= length; at += 2 * LANES)
        Update_Across<2, LANES, FACTOR_IS_B>(w + at, w_line, n, b, b_line, b_step, v + at, v_step,
                                             count);
    for (; at + LANES <= length; at += LANES)
        Update_Across<1, LANES, FACTOR_IS_B>(w + at, w_line, n, b, b_line, b_step, v + at, v_step,
                                             count);
    for (; at < length; ++at)
        Update_Across<1, 1, FACTOR_IS_B>(w + at, w_line, n, b, b_line, b_step, v + at, v_step,
                                         count);
}

// ---- The panel's pivot rows in the columns being updated ----
//
// Their elements are held in rows a + q·a_step (q < count), `length` long. F holds the panel:
// F(r, q) is row r's factor of step i0 + q, F(i0 + q, q) that step's pivot.

// Pivot row q with the panel's earlier steps subtracted in order, then divided by its pivot: the
// row as it stands when it is the pivot row of its step.
template <int LANES>
inline void Prepare_Pivot_Row_At(double* a, Index a_step, const View& F, Index i0, Index q,
                                 Index j) {
    using Ops = Lanes<LANES>;
    double* const row = a + q * a_step;
    auto t = Ops::Load(row + j);
    for (Index m = 0; m < q; ++m) t = t - Ops::Splat(F(i0 + q, m)) * Ops::Load(a + m * a_step + j);
    Ops::Store(row + j, t / Ops::Splat(F(i0 + q, q)));
}

template <int LANES>
void Prepare_Pivot_Rows(double* a, Index a_step, Index length, const View& F, Index i0,
                        Index count) {
    for (Index q = 0; q < count; ++q) {
        Index j = 0;
        for (; j + LANES <= length; j += LANES) Prepare_Pivot_Row_At<LANES>(a, a_step, F, i0, q, j);
        for (; j < length; ++j) Prepare_Pivot_Row_At<1>(a, a_step, F, i0, q, j);
    }
}

// Pivot row q given the panel's later steps in order, once every other row has had them. The
// rows are finished from the top, so the later pivot rows still stand as they were as pivots.
template <int LANES>
inline void Finish_Pivot_Row_At(double* a, Index a_step, const View& F, Index i0, Index count,
                                Index q, Index j) {
    using Ops = Lanes<LANES>;
    double* const row = a + q * a_step;
    auto t = Ops::Load(row + j);
    for (Index m = q + 1; m < count; ++m)
        t = t - Ops::Splat(F(i0 + q, m)) * Ops::Load(a + m * a_step + j);
    Ops::Store(row + j, t);
}

template <int LANES>
void Finish_Pivot_Rows(double* a, Index a_step, Index length, const View& F, Index i0,
                       Index count) {
    for (Index q = 0; q + 1 < count; ++q) {
        Index j = 0;
        for (; j + LANES <= length; j += LANES)
            Finish_Pivot_Row_At<LANES>(a, a_step, F, i0, count, q, j);
        for (; j < length; ++j) Finish_Pivot_Row_At<1>(a, a_step, F, i0, count, q, j);
    }
}

// ---- The panel's steps applied to a block of columns ----

// Row-major T: the pivot rows are rows of T, every other row is a line.
template <int LANES>
void Apply_Steps_Rows(const View& T, const View& F, Index N, Index i0, Index count, Index c0,
                      Index c1) {
    const Index length = c1 - c0;
    double* const a = &T(i0, c0);
    Prepare_Pivot_Rows<LANES>(a, T.row_step, length, F, i0, count);
    Update_Lines<LANES, true>(&T(0, c0), T.row_step, i0, &F(0, 0), F.row_step, F.column_step, a,
                              T.row_step, length, count);
    const Index below = i0 + count;
    if (below < N)
        Update_Lines<LANES, true>(&T(below, c0), T.row_step, N - below, &F(below, 0), F.row_step,
                                  F.column_step, a, T.row_step, length, count);
    Finish_Pivot_Rows<LANES>(a, T.row_step, length, F, i0, count);
}

// The most steps one panel takes.
constexpr Index PANEL_LIMIT = 64;

// Column-major T: a chunk of columns at a time, its pivot rows gathered into rows of a small
// block (contiguous along the chunk), every column of the chunk a line over the other rows.
template <int LANES>
__attribute__((noinline)) void Apply_Steps_Columns(const View& T, const View& F, Index N,
                                                   Index i0, Index count, Index c0, Index c1) {
    constexpr Index CHUNK = 8 * LANES;
    double a[std::size_t{PANEL_LIMIT} * std::size_t{CHUNK}];
    const Index below = i0 + count;
    for (Index c = c0; c < c1; c += CHUNK) {
        const Index width = Min_Of(CHUNK, c1 - c);
        for (Index k = 0; k < width; ++k)
            for (Index q = 0; q < count; ++q) a[q * CHUNK + k] = T(i0 + q, c + k);
        Prepare_Pivot_Rows<LANES>(a, CHUNK, width, F, i0, count);
        Update_Lines<LANES, false>(&T(0, c), T.column_step, width, a, 1, CHUNK, &F(0, 0),
                                   F.column_step, i0, count);
        if (below < N)
            Update_Lines<LANES, false>(&T(below, c), T.column_step, width, a, 1, CHUNK,
                                       &F(below, 0), F.column_step, N - below, count);
        Finish_Pivot_Rows<LANES>(a, CHUNK, width, F, i0, count);
        for (Index k = 0; k < width; ++k)
            for (Index q = 0; q < count; ++q) T(i0 + q, c + k) = a[q * CHUNK + k];
    }
}

// Steps i0 … i0 + count − 1 (pivot rows i0 + q, factors and pivots in F) applied to columns
// [c0, c1) of T: every element gets them in order.
template <int LANES>
void Apply_Steps(const View& T, const View& F, Index N, Index i0, Index count, Index c0,
                 Index c1) {
    if (count <= 0 || c1 <= c0) return;
    if (T.column_step == 1)
        Apply_Steps_Rows<LANES>(T, F, N, i0, count, c0, c1);
    else
        Apply_Steps_Columns<LANES>(T, F, N, i0, count, c0, c1);
}

// Steps i0 + s … i0 + count − 1 applied to column c of T one at a time, row by row, with the
// factors and pivots read from the panel's columns of T, column c among them (s = c − i0: its
// earlier steps came with the panel). What every panel column gets once the left columns are
// computed in full.
inline void Apply_Steps_To_Column(const View& T, Index N, Index i0, Index count, Index c,
                                  Index s) {
    for (Index q = s; q < count; ++q) {
        const Index p = i0 + q;
        const double x = T(p, c) / T(p, i0 + q);
        T(p, c) = x;
        for (Index r = 0; r < N; ++r)
            if (r != p) T(r, c) = T(r, c) - T(r, i0 + q) * x;
    }
}

// ---- The panel ----

// Column c of F gets step q: every row but the pivot row p loses its factor F(r, q) times the
// pivot row's element x.
inline void Step_Column(const View& F, Index N, Index p, Index q, Index c) {
    const double x = F(p, c);
    if (F.row_step == 1) {
        double* const column = &F(0, c);
        const double* const factor = &F(0, q);
        for (Index r = 0; r < p; ++r) column[r] = column[r] - factor[r] * x;
        for (Index r = p + 1; r < N; ++r) column[r] = column[r] - factor[r] * x;
    } else {
        for (Index r = 0; r < N; ++r)
            if (r != p) F(r, c) = F(r, c) - F(r, q) * x;
    }
}

// Whether every factor of column q (every row but the pivot row p) is finite.
inline bool Factors_Finite(const View& F, Index N, Index p, Index q) {
    bool finite = true;
    for (Index r = 0; r < N; ++r) finite = finite && (r == p || Is_Finite(F(r, q)));
    return finite;
}

struct Panel_Steps {
    Index count;  // steps carried out: fewer than the panel's width when a pivot is missing
    bool finite;  // every pivot and every factor of those steps finite
};

// Steps within a panel taken one at a time on their own columns before the rest of the panel
// gets them in one pass.
constexpr Index PANEL_STEP_GROUP = 8;

// Steps i … i + width − 1 carried out on the panel columns F (column q of F is column i + q of
// W: the same storage, or a copy when `copied`). Row exchanges move whole rows of W (and of the
// copy): a row's pending steps use that row's own factors, which move with it. Stops at the
// first step without a pivot, with the steps before it complete in every panel column.
template <int LANES>
Panel_Steps Factorise_Panel(const View& W, const View& F, bool copied, Index N, Index i,
                            Index width) {
    bool finite = true;
    for (Index s = 0; s < width; s += PANEL_STEP_GROUP) {
        const Index e = Min_Of(s + PANEL_STEP_GROUP, width);
        for (Index q = s; q < e; ++q) {
            const Index p = i + q;
            if (F(p, q) == 0.0) {
                const Index k = First_Nonzero_Row(F, q, p + 1, N);
                if (k == N) {
                    Apply_Steps<LANES>(F, F.From_Column(s), N, i + s, q - s, e, width);
                    return Panel_Steps{q, finite};
                }
                Exchange_Rows(W, p, k, N + 1);
                if (copied) Exchange_Rows(F, p, k, width);
            }
            const double piv = F(p, q);
            finite = finite && Is_Finite(piv) && Factors_Finite(F, N, p, q);
            for (Index c = q + 1; c < e; ++c) F(p, c) = F(p, c) / piv;
            for (Index c = q + 1; c < e; ++c) Step_Column(F, N, p, q, c);
        }
        Apply_Steps<LANES>(F, F.From_Column(s), N, i + s, e - s, e, width);
    }
    return Panel_Steps{width, finite};
}

// from(r, c) to to(r, c) for N rows and `width` columns.
inline void Copy_Block(const View& from, const View& to, Index N, Index width) {
    for (Index r = 0; r < N; ++r)
        for (Index c = 0; c < width; ++c) to(r, c) = from(r, c);
}

// The whole elimination of N equations in W, `panel` steps at a time. With a copy area (room for
// N rows of `panel` columns, column-major) each panel is factorised there, where its columns
// are contiguous; without, where it stands.
template <int LANES>
void Reduce(const View& W, Index N, Index panel, double* copy_area) {
    const Index M = N + 1;
    bool unit_columns = true;  // the reduced columns are left to Fill_Reduced_Columns
    for (Index i = 0; i < N; i += panel) {
        const Index width = Min_Of(panel, N - i);
        const View in_place = W.From_Column(i);
        View F = in_place;
        if (copy_area) {
            F = View{copy_area, 1, N};
            Copy_Block(in_place, F, N, width);
        }
        const Panel_Steps steps = Factorise_Panel<LANES>(W, F, copy_area != nullptr, N, i, width);
        const Index count = steps.count;
        if (unit_columns && !steps.finite) {
            Fill_Reduced_Columns(W, N, i);
            unit_columns = false;
        }
        if (copy_area && (!unit_columns || count < width)) Copy_Block(F, in_place, N, width);
        Apply_Steps<LANES>(W, F, N, i, count, i + width, M);
        if (unit_columns) {
            // Column 0 always in full (last: in the first panel it is the factor column of step 0).
            Apply_Steps<LANES>(W, F, N, i, count, 0, 1);
        } else {
            Apply_Steps<LANES>(W, F, N, i, count, 0, i);
            for (Index q = 0; q < count; ++q) Apply_Steps_To_Column(W, N, i, count, i + q, q);
        }
        if (count < width) {
            if (unit_columns) Fill_Reduced_Columns(W, N, i + count);
            return Fill_No_Solution(W, N);
        }
    }
    if (unit_columns) Fill_Reduced_Columns(W, N, N);
}

// ---- The two layouts ----

// Row-major panels: the step count that keeps the work matrix's passes few while the panel
// fits the copy area; systems of up to ROWS_COPIED rows are factorised in the copy.
constexpr Index ROW_PANEL = 8;
constexpr Index ROWS_COPIED = 128;

template <int LANES>
void Eliminate_Rows_With(double* W, Index N, Index L) {
    if (N < 1) return;
    double copy_area[ROWS_COPIED * ROW_PANEL];
    Reduce<LANES>(View{W, L, 1}, N, ROW_PANEL, N <= ROWS_COPIED ? copy_area : nullptr);
}

// Column-major panels grow with the system: each pass over the columns right of a panel then
// carries more steps per element brought from memory.
inline Index Column_Panel(Index N) {
    if (N < 160) return 16;
    if (N < 400) return 32;
    return PANEL_LIMIT;
}

template <int LANES>
void Eliminate_Columns_With(double* M, Index N, Index S) {
    if (N < 1) return;
    Reduce<LANES>(View{M, 1, S}, N, Column_Panel(N), nullptr);
}

}  // namespace
}  // namespace elimination
}  // namespace cellkits

#endif
