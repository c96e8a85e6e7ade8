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
    static Type Splat(double x) { return Type{x, x}; }
};
#ifdef __AVX__
template <>
struct Vector_Of<4> {
    typedef double Type __attribute__((vector_size(32)));
    static Type Splat(double x) { return Type{x, x, x, x}; }
};
#endif
#ifdef __AVX512F__
template <>
struct Vector_Of<8> {
    typedef double Type __attribute__((vector_size(64)));
    static Type Splat(double x) { return Type{x, x, x, x, x, x, x, x}; }
};
#endif

template <int LANES>
struct Lanes {
    using Vector = typename Vector_Of<LANES>::Type;

    static Vector Load(const double* p) {
        Vector v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static void Store(double* p, const Vector& v) { std::memcpy(p, &v, sizeof v); }
    static Vector Splat(double x) { return Vector_Of<LANES>::Splat(x); }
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

// A whole panel's steps are the common case: their number is then known when compiled.
constexpr int FULL_STEPS = 8;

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
void Pivot_Row_Steps_Along(double* a, Index a_step, Index length, const View& F, Index i0,
                           Index q, Index first, Index last, bool divide) {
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

// Steps a row-major panel takes (the work matrix's rows are short: more would mostly add work
// on the pivot rows).
constexpr Index ROW_PANEL = 8;

// Row-major T. One other row over [c0, c1) (and its column-0 element w0 when not null) gets the
// panel's STEPS steps in one pass, the row's factors f held in registers: each element loses
// f[0]·a_0 − f[1]·a_1 − … in order, a_q being pivot row q (a + q·a_step; its column-0 element
// a_zero[q·a_step]).
template <int LANES, int STEPS>
void Step_Row(double* w, double* w0, const double* f, const double* a, const double* a_zero,
              Index a_step, Index length) {
    using Ops = Lanes<LANES>;
    using Vector = typename Ops::Vector;
    Vector factor[std::size_t{STEPS}];
    const double* pivot_row[std::size_t{STEPS}];
#pragma GCC unroll 8
    for (int q = 0; q < STEPS; ++q) {
        factor[q] = Ops::Splat(f[q]);
        pivot_row[q] = a + q * a_step;
    }
    Index j = 0;
    for (; j + LANES <= length; j += LANES) {
        Vector t = Ops::Load(w + j);
#pragma GCC unroll 8
        for (int q = 0; q < STEPS; ++q) t = t - factor[q] * Ops::Load(pivot_row[q] + j);
        Ops::Store(w + j, t);
    }
    for (; j < length; ++j) {
        double t = w[j];
#pragma GCC unroll 8
        for (int q = 0; q < STEPS; ++q) t = t - f[q] * pivot_row[q][j];
        w[j] = t;
    }
    if (w0) {
        double t = *w0;
#pragma GCC unroll 8
        for (int q = 0; q < STEPS; ++q) t = t - f[q] * a_zero[q * a_step];
        *w0 = t;
    }
}

// Rows [from, to) of the other rows.
template <int LANES, int STEPS>
void Step_Rows_Of(const View& T, const View& F, Index i0, Index c0, Index length,
                  bool column_zero, Index from, Index to) {
    const double* const a = &T(i0, c0);
    for (Index r = from; r < to; ++r)
        Step_Row<LANES, STEPS>(&T(r, c0), column_zero ? &T(r, 0) : nullptr, &F(r, 0), a,
                               &T(i0, 0), T.row_step, length);
}

template <int LANES>
void Step_Other_Rows(const View& T, const View& F, Index i0, Index count, Index c0,
                     Index length, bool column_zero, Index from, Index to) {
    switch (count) {
        case 8:
            return Step_Rows_Of<LANES, 8>(T, F, i0, c0, length, column_zero, from, to);
        case 7:
            return Step_Rows_Of<LANES, 7>(T, F, i0, c0, length, column_zero, from, to);
        case 6:
            return Step_Rows_Of<LANES, 6>(T, F, i0, c0, length, column_zero, from, to);
        case 5:
            return Step_Rows_Of<LANES, 5>(T, F, i0, c0, length, column_zero, from, to);
        case 4:
            return Step_Rows_Of<LANES, 4>(T, F, i0, c0, length, column_zero, from, to);
        case 3:
            return Step_Rows_Of<LANES, 3>(T, F, i0, c0, length, column_zero, from, to);
        case 2:
            return Step_Rows_Of<LANES, 2>(T, F, i0, c0, length, column_zero, from, to);
        default:
            return Step_Rows_Of<LANES, 1>(T, F, i0, c0, length, column_zero, from, to);
    }
}

// Row-major T (F's factors of a row contiguous too): columns [c0, c1), and column 0 with them
// when `column_zero`. The pivot rows are rows of T.
template <int LANES>
void Apply_Steps_Rows(const View& T, const View& F, Index N, Index i0, Index count, Index c0,
                      Index c1, bool column_zero = false) {
    const Index length = c1 - c0;
    double* const a = &T(i0, c0);
    Prepare_Pivot_Rows<LANES>(a, T.row_step, length, F, i0, count);
    if (column_zero) Prepare_Pivot_Rows<LANES>(&T(i0, 0), T.row_step, 1, F, i0, count);
    // The other rows: those above the pivot rows, then those below.
    Step_Other_Rows<LANES>(T, F, i0, count, c0, length, column_zero, 0, i0);
    Step_Other_Rows<LANES>(T, F, i0, count, c0, length, column_zero, i0 + count, N);
    Finish_Pivot_Rows<LANES>(a, T.row_step, length, F, i0, count);
    if (column_zero) Finish_Pivot_Rows<LANES>(&T(i0, 0), T.row_step, 1, F, i0, count);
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
void Apply_Steps(const View& T, const View& F, Index N, Index i0, Index count, Index c0,
                 Index c1) {
    if (count <= 0 || c1 <= c0) return;
    if (T.column_step == 1)
        Apply_Steps_Rows<LANES>(T, F, N, i0, count, c0, c1);
    else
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

// Row-major: each row's panel elements are contiguous, so the panel is taken a row at a time,
// several rows side by side in the lanes of a vector.

// The pivot rows as they stand when they are the pivot rows: pivot[q][c] for c > q.
typedef double Pivot_Rows[ROW_PANEL][ROW_PANEL];

// Row r's panel elements x[0 … width − 1] with the panel's steps 0 … steps − 1: each element c
// right of step m loses the row's factor x[m] (final once the steps before m are taken) times
// pivot row m's element; x[m] itself stays, as the factor. Unrolled over the whole panel, so
// that x stays in registers.
inline void Row_Panel_Steps(double* x, const Pivot_Rows& pivot, Index steps) {
#pragma GCC unroll 8
    for (Index m = 0; m < ROW_PANEL; ++m) {
        if (m >= steps) break;
#pragma GCC unroll 8
        for (Index c = m + 1; c < ROW_PANEL; ++c) x[c] = x[c] - x[m] * pivot[m][c];
    }
}

// Row r's panel elements: loaded (0.0 beyond the panel's width) and stored back.
inline void Load_Row_Panel(const View& W, Index r, Index i, Index width, double* x) {
#pragma GCC unroll 8
    for (Index c = 0; c < ROW_PANEL; ++c) x[c] = c < width ? W(r, i + c) : 0.0;
}

inline void Store_Row_Panel(const View& W, Index r, Index i, Index width, const double* x) {
#pragma GCC unroll 8
    for (Index c = 0; c < ROW_PANEL; ++c)
        if (c < width) W(r, i + c) = x[c];
}

// Element q of a row's panel once steps 0 … q − 1 are taken: what the pivot search reads.
struct Panel_Candidate {
    const View& W;
    const Pivot_Rows& pivot;
    Index i;
    Index width;

    double operator()(Index r, Index q) const {
        double x[ROW_PANEL];
        Load_Row_Panel(W, r, i, width, x);
        Row_Panel_Steps(x, pivot, q);
        return x[q];
    }
};

// Vectors v[k] (k < LANES) holding LANES elements each, transposed in place: afterwards lane j
// of v[k] is what lane k of v[j] was. Exact copies of the elements, nothing computed.
inline void Transpose(Lanes<2>::Vector* v) {
    typedef long long Selector __attribute__((vector_size(16)));
    const auto a = v[0], b = v[1];
    v[0] = __builtin_shuffle(a, b, Selector{0, 2});
    v[1] = __builtin_shuffle(a, b, Selector{1, 3});
}

#ifdef __AVX__
inline void Transpose(Lanes<4>::Vector* v) {
    typedef long long Selector __attribute__((vector_size(32)));
    const auto t0 = __builtin_shuffle(v[0], v[1], Selector{0, 4, 2, 6});
    const auto t1 = __builtin_shuffle(v[0], v[1], Selector{1, 5, 3, 7});
    const auto t2 = __builtin_shuffle(v[2], v[3], Selector{0, 4, 2, 6});
    const auto t3 = __builtin_shuffle(v[2], v[3], Selector{1, 5, 3, 7});
    v[0] = __builtin_shuffle(t0, t2, Selector{0, 1, 4, 5});
    v[1] = __builtin_shuffle(t1, t3, Selector{0, 1, 4, 5});
    v[2] = __builtin_shuffle(t0, t2, Selector{2, 3, 6, 7});
    v[3] = __builtin_shuffle(t1, t3, Selector{2, 3, 6, 7});
}
#endif

// Rows r … r + LANES − 1 (none of them a pivot row) get all the panel's steps in their panel
// elements: loaded a row to a vector and transposed, so that vector c holds element c of each
// row; then each step at once for every row; then transposed back and stored.
template <int LANES>
inline void Factorise_Row_Block(const View& W, const Pivot_Rows& pivot, Index r, Index i,
                                typename Lanes<LANES>::Vector& check) {
    using Ops = Lanes<LANES>;
    using Vector = typename Ops::Vector;
    constexpr int BLOCKS = ROW_PANEL / LANES;
    Vector v[ROW_PANEL];
#pragma GCC unroll 8
    for (int h = 0; h < BLOCKS; ++h) {
#pragma GCC unroll 8
        for (int k = 0; k < LANES; ++k) v[h * LANES + k] = Ops::Load(&W(r + k, i + h * LANES));
        Transpose(v + h * LANES);
    }
#pragma GCC unroll 8
    for (int m = 0; m < ROW_PANEL; ++m) {
        check = check + v[m] * Ops::Splat(0.0);
#pragma GCC unroll 8
        for (int c = m + 1; c < ROW_PANEL; ++c) v[c] = v[c] - v[m] * Ops::Splat(pivot[m][c]);
    }
#pragma GCC unroll 8
    for (int h = 0; h < BLOCKS; ++h) {
        Transpose(v + h * LANES);
#pragma GCC unroll 8
        for (int k = 0; k < LANES; ++k) Ops::Store(&W(r + k, i + h * LANES), v[h * LANES + k]);
    }
}

// Rows [from, to), none of them a pivot row, get the panel's `count` steps in their panel
// elements; a whole panel's steps several rows side by side.
template <int LANES>
void Factorise_Other_Rows(const View& W, const Pivot_Rows& pivot, Index i, Index count,
                          Index width, Index from, Index to, double& probe) {
    Index r = from;
    if (count == ROW_PANEL) {
        using Ops = Lanes<LANES>;
        auto check = Ops::Splat(0.0);
        for (; r + LANES <= to; r += LANES) Factorise_Row_Block<LANES>(W, pivot, r, i, check);
        double lanes[std::size_t{LANES}];
        Ops::Store(lanes, check);
        for (int k = 0; k < LANES; ++k) probe = probe + lanes[k];
    }
    for (; r < to; ++r) {
        double x[ROW_PANEL];
        Load_Row_Panel(W, r, i, width, x);
        Row_Panel_Steps(x, pivot, count);
        Store_Row_Panel(W, r, i, width, x);
        for (Index m = 0; m < count; ++m) probe = probe + x[m] * 0.0;
    }
}

// Steps i … i + width − 1 carried out on the panel elements of a row-major W, where they stand:
// first the pivot rows in order (each with the earlier steps, then divided by its pivot; a zero
// pivot exchanges in the first row below whose element, with the earlier steps, is not zero),
// then every other row, and last the pivot rows' factors of the later steps. Afterwards the
// panel holds what the column-major panel holds: each row's factor of each step, the pivots on
// the diagonal. Stops at the first step without a pivot, the steps before it complete.
template <int LANES>
Panel_Steps Factorise_Row_Panel(const View& W, Index N, Index i, Index width) {
    Pivot_Rows pivot = {};
    double probe = 0.0;
    Index count = 0;
    for (; count < width; ++count) {
        const Index q = count, p = i + q;
        double x[ROW_PANEL];
        Load_Row_Panel(W, p, i, width, x);
        Row_Panel_Steps(x, pivot, q);
        if (x[q] == 0.0) {
            const Index k = First_Nonzero_Row(Panel_Candidate{W, pivot, i, width}, q, p + 1, N);
            if (k == N) break;
            Exchange_Rows(W, p, k, N + 1);
            Load_Row_Panel(W, p, i, width, x);
            Row_Panel_Steps(x, pivot, q);
        }
        for (Index c = q + 1; c < width; ++c) x[c] = pivot[q][c] = x[c] / x[q];
        for (Index c = 0; c <= q; ++c) probe = probe + x[c] * 0.0;
        Store_Row_Panel(W, p, i, width, x);
    }
    // Rows of four at most side by side: the transposes are written for two and four lanes.
    constexpr int SIDE_BY_SIDE = LANES < 4 ? LANES : 4;
    Factorise_Other_Rows<SIDE_BY_SIDE>(W, pivot, i, count, width, 0, i, probe);
    Factorise_Other_Rows<SIDE_BY_SIDE>(W, pivot, i, count, width, i + count, N, probe);
    // The pivot rows' factors of the later steps: each row's elements as a pivot row, with the
    // later steps in order.
    for (Index q = 0; q < count; ++q) {
        double x[ROW_PANEL];
#pragma GCC unroll 8
        for (Index c = 0; c < ROW_PANEL; ++c) x[c] = pivot[q][c];
#pragma GCC unroll 8
        for (Index m = 0; m < ROW_PANEL; ++m) {
            if (m <= q || m >= count) continue;
            probe = probe + x[m] * 0.0;
#pragma GCC unroll 8
            for (Index c = m + 1; c < ROW_PANEL; ++c) x[c] = x[c] - x[m] * pivot[m][c];
        }
        for (Index c = q + 1; c < width; ++c) W(i + q, i + c) = x[c];
    }
    return Panel_Steps{count, probe == 0.0};
}

// ---- The whole elimination ----

// N equations in W, `panel` steps at a time.
template <int LANES>
void Reduce(const View& W, Index N, Index panel) {
    const Index M = N + 1;
    const bool rows = W.column_step == 1;
    bool unit_columns = true;  // the reduced columns are left to Fill_Reduced_Columns
    for (Index i = 0; i < N; i += panel) {
        const Index width = Min_Of(panel, N - i);
        const View F = W.From_Column(i);
        const Panel_Steps steps = rows ? Factorise_Row_Panel<LANES>(W, N, i, width)
                                       : Factorise_Column_Panel<LANES>(W, F, N, i, width);
        const Index count = steps.count;
        if (unit_columns && !steps.finite) {
            Fill_Reduced_Columns(W, N, i);
            unit_columns = false;
        }
        // Column 0 gets every step in full: it is what Fill_Reduced_Columns reads. In the first
        // panel it is the factor column of step 0, so it comes last; and once the left columns
        // are computed in full it is one of them.
        if (rows && count > 0)
            Apply_Steps_Rows<LANES>(W, F, N, i, count, i + width, M, i > 0);
        else
            Apply_Steps<LANES>(W, F, N, i, count, i + width, M);
        if (i == 0) {
            if (unit_columns) Apply_Steps_To_Column(W, F, N, i, count, 0, 0);
        } else if (!rows) {
            Apply_Steps_To_Column(W, F, N, i, count, 0, 0);
        }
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

// ---- The two layouts ----

template <int LANES>
void Eliminate_Rows_With(double* W, Index N, Index L) {
    if (N < 1) return;
    Reduce<LANES>(View{W, L, 1}, N, ROW_PANEL);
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
    Reduce<LANES>(View{M, 1, S}, N, Column_Panel(N));
}

}  // namespace
}  // namespace elimination
}  // namespace cellkits

#endif
