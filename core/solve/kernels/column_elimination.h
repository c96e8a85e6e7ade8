// The elimination of a system in the caller's column-major array (too large for the work
// matrix), for one vector width: panels of pivot steps applied to blocks of columns. Included by
// unit_kernels.cpp, which is compiled once per vector unit.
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
// - Vector boundaries. The caller's array may start anywhere, and its columns share one
//   alignment only when the column stride is a multiple of the vector width. Where they do,
//   each run of rows goes in whole vectors from its first boundary, the few rows at its ends in
//   vectors of their own; where they do not, the factors of each stretch of rows are copied to
//   a small block on a boundary. Either way no load the tiles repeat for every step straddles
//   a boundary, and no element's operations change.

#ifndef CELLKITS_CORE_SOLVE_KERNELS_COLUMN_ELIMINATION_H
#define CELLKITS_CORE_SOLVE_KERNELS_COLUMN_ELIMINATION_H

#include <cstddef>
#include <cstdint>

#include "elimination_steps.h"
#include "lanes/lanes.h"

namespace cellkits {
namespace elimination {
namespace {

// ---- The other rows of a block of columns ----

// The most steps one panel takes.
constexpr Index PANEL_LIMIT = 64;

// The size of a system, in elements, from which its columns are fetched ahead (Column_Update):
// 1 MB, twice a core's second-level cache on the processors measured. Below it the requests only
// cost time.
constexpr Index PREFETCH_FROM = 128 * 1024;

// Columns and vectors of rows updated together: their partial results fill the vector registers
// every unit has (SSE2's: 16 on x86-64, 8 on 32-bit x86) with room for the operands. AVX-512's
// further registers are left unused here: its tiles are those of the other units.
constexpr int TILE_COLUMNS = 2;
constexpr int TILE_VECTORS = VECTOR_REGISTERS<2> / 4;

// The update of a run of rows in a few columns by the panel's steps q = 0 … count − 1: column c
// of the block has its rows at w + c·w_column; each element gets w = w − f(q)·a(c, q) for each q
// in order, with the rows' factors f(q) at f + q·f_step (a column of the panel, contiguous down
// the rows) and pivot row q's element a(c, q) at a[c·a_column + q·a_step]. `ahead`: the
// columns lie too far apart for the caches to hold them, and each tile asks for the next one's
// cache lines (and each stretch of rows for the next one's factors) before it starts.
struct Column_Update {
    double* w;
    Index w_column;
    const double* a;
    Index a_column;
    Index a_step;
    const double* f;
    Index f_step;
    Index count;
    bool ahead;
};

// The steps q = 0 … count − 1 on partial results acc[u][v] (column u, vector v of rows) held in
// registers: vector v's factors of step q at f + q·f_step + v·LANES, column u's pivot-row
// element at a[u·a_column + q·a_step], loaded once for all the columns. With COPY the factors
// loaded are also stored to copy + q·VECS·LANES, where the other tiles of the rows then read them.
template <int COLUMNS, int VECS, int LANES, bool COPY = false>
inline __attribute__((always_inline)) void Tile_Steps(
    typename Lanes<LANES>::Vector (&acc)[std::size_t{COLUMNS}][std::size_t{VECS}], const double* f,
    Index f_step, const double* a, Index a_column, Index a_step, Index count,
    double* copy = nullptr) {
    using Ops = Lanes<LANES>;
    using Vector = typename Ops::Vector;
    for (Index q = 0; q < count; ++q) {
        Vector factor[std::size_t{VECS}];
#pragma GCC unroll 8
        for (int v = 0; v < VECS; ++v) factor[v] = Ops::Load(f + q * f_step + v * LANES);
        if constexpr (COPY)
#pragma GCC unroll 8
            for (int v = 0; v < VECS; ++v) Ops::Store(copy + (q * VECS + v) * LANES, factor[v]);
#pragma GCC unroll 8
        for (int u = 0; u < COLUMNS; ++u) {
            const Vector pivot_element = Ops::Splat(a[u * a_column + q * a_step]);
#pragma GCC unroll 8
            for (int v = 0; v < VECS; ++v) acc[u][v] = acc[u][v] - factor[v] * pivot_element;
        }
    }
}

// Columns c … c + COLUMNS − 1, rows at … at + VECS·LANES − 1 of the run: the partial results held
// in registers across every step, the factors loaded once for all the columns (and with COPY
// stored to copy, as Tile_Steps).
template <int COLUMNS, int VECS, int LANES, bool COPY = false>
inline __attribute__((always_inline)) void Update_Tile(const Column_Update& update, Index c,
                                                       Index at, double* copy = nullptr) {
    using Ops = Lanes<LANES>;
    using Vector = typename Ops::Vector;
    double* const w = update.w + c * update.w_column + at;
    const double* const a = update.a + c * update.a_column;
    const double* const f = update.f + at;
    const Index w_column = update.w_column, a_column = update.a_column, a_step = update.a_step;
    const Index f_step = update.f_step;
    Vector acc[std::size_t{COLUMNS}][std::size_t{VECS}];
#pragma GCC unroll 8
    for (int u = 0; u < COLUMNS; ++u)
#pragma GCC unroll 8
        for (int k = 0; k < VECS; ++k) acc[u][k] = Ops::Load(w + u * w_column + k * LANES);
    Tile_Steps<COLUMNS, VECS, LANES, COPY>(acc, f, f_step, a, a_column, a_step, update.count, copy);
#pragma GCC unroll 8
    for (int u = 0; u < COLUMNS; ++u)
#pragma GCC unroll 8
        for (int k = 0; k < VECS; ++k) Ops::Store(w + u * w_column + k * LANES, acc[u][k]);
}

// Asks for the cache lines of rows p … p + rows − 1 of a column ahead of their use: a tile's
// columns lie a column stride apart, a pattern the processor does not foresee once the columns
// outgrow its caches.
inline __attribute__((always_inline)) void Prefetch_Rows(const double* p, Index rows) {
    for (Index r = 0; r < rows; r += 8) __builtin_prefetch(p + r);
    __builtin_prefetch(p + rows - 1);
}

// When the columns are fetched ahead: asks for the rows at … at + VECS·LANES − 1 of the tile
// after the one at column c, if a whole tile of COLUMNS columns follows before n.
template <int COLUMNS, int VECS, int LANES>
inline __attribute__((always_inline)) void Prefetch_Next_Tile(const Column_Update& update, Index c,
                                                              Index n, Index at) {
    if (update.ahead && c + 2 * COLUMNS <= n)
        for (int u = 0; u < COLUMNS; ++u)
            Prefetch_Rows(update.w + (c + COLUMNS + u) * update.w_column + at, VECS * LANES);
}

// Columns [from, n), rows at … at + VECS·LANES − 1 of the run, COLUMNS columns at a time, then
// the columns left over in tiles of half as many, a quarter …
template <int COLUMNS, int VECS, int LANES>
inline void Update_Columns_By(const Column_Update& update, Index from, Index n, Index at) {
    Index c = from;
    for (; c + COLUMNS <= n; c += COLUMNS) {
        Prefetch_Next_Tile<COLUMNS, VECS, LANES>(update, c, n, at);
        Update_Tile<COLUMNS, VECS, LANES>(update, c, at);
    }
    if constexpr (COLUMNS > 1) Update_Columns_By<COLUMNS / 2, VECS, LANES>(update, c, n, at);
}

// Columns [0, n), rows at … at + VECS·LANES − 1 of the run. A tile of fewer vectors of rows
// takes more columns, so that every tile holds as many independent partial results, enough to
// keep the arithmetic busy while each waits for its previous step.
template <int VECS, int LANES>
inline void Update_Across(const Column_Update& update, Index n, Index at) {
    constexpr int COLUMNS = TILE_COLUMNS * TILE_VECTORS / VECS;
    Update_Columns_By<COLUMNS, VECS, LANES>(update, 0, n, at);
}

// Rows at … end − 1 of the run, fewer than 2·WIDTH of them, in vectors of WIDTH, WIDTH / 2 … 1
// doubles: the rows after the last whole vector.
template <int WIDTH>
void Update_Last_Rows(const Column_Update& update, Index n, Index at, Index end) {
    if (at + WIDTH <= end) {
        Update_Across<1, WIDTH>(update, n, at);
        at += WIDTH;
    }
    if constexpr (WIDTH > 1) Update_Last_Rows<WIDTH / 2>(update, n, at, end);
}

// Rows at … length − 1 of the run in columns [0, n), whole tiles of rows first, then narrower
// ones, then the rows after the last whole vector. The rows are the outer loop, so that the
// factors of a stretch of rows serve every column of the block.
template <int LANES>
void Update_Rows_From(const Column_Update& update, Index n, Index at, Index length) {
    for (; at + TILE_VECTORS * LANES <= length; at += TILE_VECTORS * LANES)
        Update_Across<TILE_VECTORS, LANES>(update, n, at);
    if (TILE_VECTORS > 2 && at + 2 * LANES <= length) {
        Update_Across<2, LANES>(update, n, at);
        at += 2 * LANES;
    }
    for (; at + LANES <= length; at += LANES) Update_Across<1, LANES>(update, n, at);
    if constexpr (LANES > 1) Update_Last_Rows<LANES / 2>(update, n, at, length);
}

// The number of doubles from p to the next boundary of a vector (0 when p is on one).
template <int LANES>
inline Index To_Vector_Boundary(const double* p) {
    constexpr std::uintptr_t BYTES = sizeof(double) * LANES;
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    return static_cast<Index>((BYTES - address % BYTES) % BYTES / sizeof(double));
}

// The rows of the run before the first vector boundary, from row at: one row when the run is
// off a boundary of two doubles, then a vector of two when it is off a boundary of four … Each
// of these loads is whole on its own boundary. Returns the row where the whole vectors start.
template <int WIDTH, int LANES>
Index Update_First_Rows(const Column_Update& update, Index n, Index at, Index length) {
    if constexpr (WIDTH < LANES) {
        if (at + WIDTH <= length && To_Vector_Boundary<2 * WIDTH>(update.w + at) != 0) {
            Update_Across<1, WIDTH>(update, n, at);
            at += WIDTH;
        }
        return Update_First_Rows<2 * WIDTH, LANES>(update, n, at, length);
    }
    return at;
}

// Whether every column of the block and every factor column start at one distance from a
// vector boundary: then one run of rows can start on the boundary in all of them at once. So it
// is in an array whose column stride is a multiple of the vector's width.
template <int LANES>
inline bool Columns_Share_Alignment(const Column_Update& update) {
    constexpr std::uintptr_t BYTES = sizeof(double) * LANES;
    const auto w = reinterpret_cast<std::uintptr_t>(update.w);
    const auto f = reinterpret_cast<std::uintptr_t>(update.f);
    return update.w_column % LANES == 0 && update.f_step % LANES == 0 && (w - f) % BYTES == 0;
}

// The fewest columns for which the factors are copied to a stretch of their own: for fewer the
// copy costs more than the straddling loads it saves.
constexpr Index COPY_FACTORS_FROM = 4;

// Columns [0, n), rows [0, length) of the run, where the factor columns lie at every distance
// from a vector boundary: the factors of each stretch of rows, for all the steps, are copied to
// a small block that starts on a boundary (one copy serves every column of the block), so that
// the loads the tiles repeat for every step are whole vectors, none straddling a boundary. The
// stretch's first tile reads the factors where they stand and makes the copy as it goes, with
// the loads it needs anyway; the copy changes no value. The rows left after the last whole
// stretch read the factors where they stand.
template <int LANES>
void Update_Columns_Copying_Factors(const Column_Update& update, Index n, Index length) {
    constexpr Index STRETCH = TILE_VECTORS * LANES;
    static_assert(COPY_FACTORS_FROM >= TILE_COLUMNS, "the first tile of a stretch makes the copy");
    double storage[std::size_t{PANEL_LIMIT} * std::size_t{STRETCH} + std::size_t{LANES}];
    double* const stretch = storage + To_Vector_Boundary<LANES>(storage);
    Column_Update moved = update;
    moved.f = stretch;
    moved.f_step = STRETCH;
    Index at = 0;
    for (; at + STRETCH <= length; at += STRETCH) {
        if (update.ahead && at + 2 * STRETCH <= length)
            for (Index q = 0; q < update.count; ++q)
                Prefetch_Rows(update.f + q * update.f_step + at + STRETCH, STRETCH);
        Prefetch_Next_Tile<TILE_COLUMNS, TILE_VECTORS, LANES>(update, 0, n, at);
        Update_Tile<TILE_COLUMNS, TILE_VECTORS, LANES, true>(update, 0, at, stretch);
        moved.w = update.w + at;
        Update_Columns_By<TILE_COLUMNS, TILE_VECTORS, LANES>(moved, TILE_COLUMNS, n, 0);
    }
    Update_Rows_From<LANES>(update, n, at, length);
}

// Columns [0, n), a run of `length` rows. Where the columns share one alignment the rows
// before the first vector boundary are done in narrower vectors and the rest in whole vectors
// from there; elsewhere the factors are copied to stretches on the boundary. Every element gets
// the same operations whichever rows it is grouped with.
template <int LANES>
void Update_Columns(const Column_Update& update, Index n, Index length) {
    if (n <= 0 || length <= 0) return;
    if (LANES == 1 || Columns_Share_Alignment<LANES>(update)) {
        Update_Rows_From<LANES>(update, n, Update_First_Rows<1, LANES>(update, n, 0, length),
                                length);
    } else if (n >= COPY_FACTORS_FROM) {
        Update_Columns_Copying_Factors<LANES>(update, n, length);
    } else {
        Update_Rows_From<LANES>(update, n, 0, length);
    }
}

// The same update seen from row r of the run on.
inline Column_Update Rows_From(const Column_Update& update, Index r) {
    Column_Update moved = update;
    moved.w += r;
    moved.f += r;
    return moved;
}

// ---- The rows at the ends of the runs, in whole vectors of four ----
//
// Where the columns share one alignment, each run of rows goes in whole vectors from its first
// boundary, and fewer than four rows are left at each of its ends. Each of those pieces lies
// in one vector on the boundary (the rows before the run's first boundary in the high lanes of
// the vector before it, the rows after its last whole vector in the low lanes of the next);
// pieces whose lanes do not overlap are loaded into one vector together, each with a masked
// load that reads its own lanes alone, and stored back by stores that write those lanes alone.
// Nothing outside the pieces' rows is read or written, so a vector may reach past either end of a
// column or of the array. Lanes no piece fills hold zeros, whose results are never stored.

#if CK_LANES_OF_FOUR
constexpr bool MASKED_FOUR = true;

// Up to four vectors of end rows, each made of pieces: a piece is those of the rows `row` …
// `row` + 3 (row on a boundary, possibly before row 0 or past the run) in the lanes of its mask.
struct End_Vectors {
    struct Piece {
        Index row;
        Lane_Mask mask;
        unsigned lanes;
    };
    struct Vector {
        Piece piece[4];
        int pieces = 0;
        unsigned lanes = 0;
    };
    Vector vector[4];
    int count = 0;

    // Rows [from, to) of the vector on the boundary at `row`: into the first vector whose lanes
    // they do not overlap.
    void Add(Index row, Index from, Index to) {
        if (to <= from) return;
        unsigned lanes = 0;
        for (Index r = from; r < to; ++r) lanes |= 1u << (r - row);
        int k = 0;
        while (vector[k].lanes & lanes) ++k;
        if (k == count) ++count;
        Vector& v = vector[k];
        v.piece[v.pieces++] = Piece{row, Lane_Mask_Of(lanes), lanes};
        v.lanes |= lanes;
    }
};

// The end vectors of columns c … c + COLUMNS − 1, VECS of them, with their factors at
// factors[(q·VECS + v)·4] for step q: as Update_Tile.
template <int COLUMNS, int VECS>
inline __attribute__((always_inline)) void Update_End_Tile(const Column_Update& update,
                                                           const End_Vectors& ends,
                                                           const double* factors, Index c) {
    using Ops = Lanes<4>;
    double* const w = update.w + c * update.w_column;
    const double* const a = update.a + c * update.a_column;
    const Index w_column = update.w_column, a_column = update.a_column, a_step = update.a_step;
    Four acc[std::size_t{COLUMNS}][std::size_t{VECS}];
#  pragma GCC unroll 8
    for (int u = 0; u < COLUMNS; ++u)
#  pragma GCC unroll 4
        for (int v = 0; v < VECS; ++v) {
            const End_Vectors::Vector& e = ends.vector[v];
            acc[u][v] = Ops::Splat(0.0);
            for (int p = 0; p < e.pieces; ++p)
                acc[u][v] = Either(acc[u][v],
                                   Masked_Load(w + u * w_column + e.piece[p].row, e.piece[p].mask));
        }
    Tile_Steps<COLUMNS, VECS, 4>(acc, factors, VECS * 4, a, a_column, a_step, update.count);
#  pragma GCC unroll 8
    for (int u = 0; u < COLUMNS; ++u)
#  pragma GCC unroll 4
        for (int v = 0; v < VECS; ++v) {
            const End_Vectors::Vector& e = ends.vector[v];
            for (int p = 0; p < e.pieces; ++p)
                Store_Lanes(w + u * w_column + e.piece[p].row, e.piece[p].lanes, acc[u][v]);
        }
}

template <int COLUMNS, int VECS>
void Update_End_Columns_By(const Column_Update& update, const End_Vectors& ends,
                           const double* factors, Index from, Index n) {
    Index c = from;
    for (; c + COLUMNS <= n; c += COLUMNS) Update_End_Tile<COLUMNS, VECS>(update, ends, factors, c);
    if constexpr (COLUMNS > 1)
        Update_End_Columns_By<COLUMNS / 2, VECS>(update, ends, factors, c, n);
}

// Columns [0, n) of the end vectors, VECS of them: their factors of every step gathered first
// into whole vectors on a boundary, which every column's tile then loads.
template <int VECS>
__attribute__((noinline)) void Update_End_Vectors(const Column_Update& update,
                                                  const End_Vectors& ends, Index n) {
    constexpr int MOST = TILE_COLUMNS * TILE_VECTORS / VECS;
    constexpr int COLUMNS = MOST > 1 ? MOST : 1;
    double storage[std::size_t{PANEL_LIMIT} * std::size_t{4 * VECS} + 4];
    double* const factors = storage + To_Vector_Boundary<4>(storage);
    for (Index q = 0; q < update.count; ++q)
        for (int v = 0; v < VECS; ++v) {
            const End_Vectors::Vector& e = ends.vector[v];
            Four f = Lanes<4>::Splat(0.0);
            for (int p = 0; p < e.pieces; ++p)
                f = Either(
                    f, Masked_Load(update.f + q * update.f_step + e.piece[p].row, e.piece[p].mask));
            Lanes<4>::Store(factors + (q * VECS + v) * 4, f);
        }
    Update_End_Columns_By<COLUMNS, VECS>(update, ends, factors, 0, n);
}

// Rows [from, to) of columns [0, n) (update seen from row 0) in whole vectors of four from the
// first boundary, the pieces left at the ends added to `ends`.
inline void Update_Whole_Fours(const Column_Update& update, Index n, Index from, Index to,
                               End_Vectors& ends) {
    if (to <= from) return;
    const Index lead = To_Vector_Boundary<4>(update.w + from);
    const Index start = from + Min_Of(lead, to - from);
    const Index end = start + (to - start) / 4 * 4;
    ends.Add(from + lead - 4, from, start);
    if (end > start) Update_Rows_From<4>(Rows_From(update, start), n, 0, end - start);
    ends.Add(end, end, to);
}

// The other rows of columns [0, n), rows [0, i0) and [below, N) (update seen from row 0), where the
// columns share one alignment.
inline void Update_Other_Rows_In_Fours(const Column_Update& update, Index n, Index i0, Index below,
                                       Index N) {
    End_Vectors ends;
    Update_Whole_Fours(update, n, 0, i0, ends);
    Update_Whole_Fours(update, n, below, N, ends);
    switch (ends.count) {
        case 1:
            return Update_End_Vectors<1>(update, ends, n);
        case 2:
            return Update_End_Vectors<2>(update, ends, n);
        case 3:
            return Update_End_Vectors<3>(update, ends, n);
        case 4:
            return Update_End_Vectors<4>(update, ends, n);
        default:
            return;
    }
}
#else
constexpr bool MASKED_FOUR = false;
inline void Update_Other_Rows_In_Fours(const Column_Update&, Index, Index, Index, Index) {}
#endif

// The other rows of columns [0, n) of a block (update seen from row 0): rows [0, i0) above the
// pivot rows and [below, N) below them.
template <int LANES>
void Update_Other_Rows(const Column_Update& update, Index n, Index i0, Index below, Index N) {
    if (n <= 0) return;
    if constexpr (LANES == 4 && MASKED_FOUR)
        if (Columns_Share_Alignment<LANES>(update)) {
            if (To_Vector_Boundary<LANES>(update.w) == 0)
                return Update_Other_Rows_In_Fours(update, n, i0, below, N);
            // Off the boundary, each run would start and end with pieces of vectors, and its
            // whole vectors would split into narrower tiles: the runs go in whole tiles from
            // their first row instead, with their factors copied to a block on the boundary
            // (in a profile at 99 equations 16 bytes off, the pieces took twice the time per row
            // of the whole tiles).
            if (n >= COPY_FACTORS_FROM) {
                Update_Columns_Copying_Factors<LANES>(update, n, i0);
                if (below < N)
                    Update_Columns_Copying_Factors<LANES>(Rows_From(update, below), n, N - below);
                return;
            }
        }
    Update_Columns<LANES>(update, n, i0);
    if (below < N) Update_Columns<LANES>(Rows_From(update, below), n, N - below);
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

// ---- The pivot rows between the array and the block that holds them ----

// Element (q, k) of the pivot rows moves between t[q + k·t_column] in the array and
// b[q·b_row + k] in the block (to the block when IN), q < count, k < width.
template <bool IN>
inline void Move_Elements(double* t, Index t_column, double* b, Index b_row, Index q0, Index q1,
                          Index k0, Index k1) {
    for (Index k = k0; k < k1; ++k)
        for (Index q = q0; q < q1; ++q) {
            if (IN)
                b[q * b_row + k] = t[q + k * t_column];
            else
                t[q + k * t_column] = b[q * b_row + k];
        }
}

#if CK_LANES_OF_FOUR
// Four pivot rows by four columns from the array to the block or back, transposed in registers.
template <bool IN>
inline __attribute__((always_inline)) void Move_Four_By_Four(double* t, Index t_column, double* b,
                                                             Index b_row) {
    using Ops = Lanes<4>;
    double* const from = IN ? t : b;
    double* const to = IN ? b : t;
    const Index from_step = IN ? t_column : b_row, to_step = IN ? b_row : t_column;
    Four v[4];
    Transpose_Four(Ops::Load(from), Ops::Load(from + from_step), Ops::Load(from + 2 * from_step),
                   Ops::Load(from + 3 * from_step), v);
#  pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) Ops::Store(to + k * to_step, v[k]);
}
#endif

// The pivot rows of a chunk of columns (count rows, width columns) from the array, at t (row
// i0 of the chunk's first column), to the block b or back: blocks of four by four transposed
// in registers where the unit has vectors of four, single elements at the edges.
template <bool IN>
inline void Move_Pivot_Rows(double* t, Index t_column, double* b, Index b_row, Index count,
                            Index width) {
#if CK_LANES_OF_FOUR
    const Index rows = count / 4 * 4, columns = width / 4 * 4;
    for (Index k = 0; k < columns; k += 4)
        for (Index q = 0; q < rows; q += 4)
            Move_Four_By_Four<IN>(t + q + k * t_column, t_column, b + q * b_row + k, b_row);
    Move_Elements<IN>(t, t_column, b, b_row, rows, count, 0, columns);
    Move_Elements<IN>(t, t_column, b, b_row, 0, count, columns, width);
#else
    Move_Elements<IN>(t, t_column, b, b_row, 0, count, 0, width);
#endif
}

// ---- The panel's steps applied to a block of columns ----

// Steps i0 … i0 + count − 1 (pivot rows i0 + q, factors and pivots in the panel F) applied to
// columns [c0, c1) of T, every element getting them in order: a chunk of columns at a time, its
// pivot rows' elements gathered into the rows of a small block (contiguous along the chunk,
// where they are brought to their state as pivot rows and later finished), every column of the
// chunk updated over the other rows.
template <int LANES>
__attribute__((noinline)) void Apply_Steps(const View& T, const View& F, Index N, Index i0,
                                           Index count, Index c0, Index c1) {
    if (count <= 0 || c1 <= c0) return;
    constexpr Index CHUNK = 8 * LANES;
    // On a vector boundary, as the pivot rows are read and written in whole vectors.
    double storage[std::size_t{PANEL_LIMIT} * std::size_t{CHUNK} + std::size_t{LANES}];
    double* const a = storage + To_Vector_Boundary<LANES>(storage);
    const Index below = i0 + count;
    const bool ahead = N * T.column_step >= PREFETCH_FROM;
    for (Index c = c0; c < c1; c += CHUNK) {
        const Index width = Min_Of(CHUNK, c1 - c);
        Move_Pivot_Rows<true>(&T(i0, c), T.column_step, a, CHUNK, count, width);
        Prepare_Pivot_Rows<LANES>(a, CHUNK, width, F, i0, count);
        // The other rows: those above the pivot rows, then those below.
        const Column_Update update{&T(0, c), T.column_step, a,     1,    CHUNK,
                                   &F(0, 0), F.column_step, count, ahead};
        Update_Other_Rows<LANES>(update, width, i0, below, N);
        Finish_Pivot_Rows<LANES>(a, CHUNK, width, F, i0, count);
        Move_Pivot_Rows<false>(&T(i0, c), T.column_step, a, CHUNK, count, width);
    }
}

// Steps i0 + s … i0 + count − 1 applied to column c of T one at a time, over whole columns, with
// the factors and pivots of the panel F (F(r, q): row r's factor of step i0 + q). What column 0
// gets with every panel, and what every panel column gets once the left columns are computed in
// full: then c is a panel column itself (column c − i0 of F is column c of T, and s = c − i0,
// its earlier steps having come with the panel; each element is read before it is written).
inline void Apply_Steps_To_Column(const View& T, const View& F, Index N, Index i0, Index count,
                                  Index c, Index s) {
    for (Index q = s; q < count; ++q) {
        const Index p = i0 + q;
        const double update = T(p, c) / F(p, q);
        T(p, c) = update;
        double* const column = &T(0, c);
        const double* const factor = &F(0, q);
        for (Index r = 0; r < p; ++r) column[r] = column[r] - factor[r] * update;
        for (Index r = p + 1; r < N; ++r) column[r] = column[r] - factor[r] * update;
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
// column's pivot-row element x0 or x1. Two columns a pass, so that each factor is loaded once;
// whole vectors from the first vector boundary of the first column (of both, where the columns
// share one alignment), single rows before it and after the last whole vector.
template <int LANES>
inline void Step_Rows(double* __restrict first, double x0, double* __restrict second, double x1,
                      const double* __restrict factor, Index from, Index to) {
    using Ops = Lanes<LANES>;
    Index r = from;
    for (const Index lead = Min_Of(from + To_Vector_Boundary<LANES>(first + from), to); r < lead;
         ++r) {
        first[r] = first[r] - factor[r] * x0;
        second[r] = second[r] - factor[r] * x1;
    }
    const auto v0 = Ops::Splat(x0), v1 = Ops::Splat(x1);
    for (; r + LANES <= to; r += LANES) {
        const auto f = Ops::Load(factor + r);
        Ops::Store(first + r, Ops::Load(first + r) - f * v0);
        Ops::Store(second + r, Ops::Load(second + r) - f * v1);
    }
    for (; r < to; ++r) {
        first[r] = first[r] - factor[r] * x0;
        second[r] = second[r] - factor[r] * x1;
    }
}

template <int LANES>
inline void Step_Rows(double* __restrict column, double update, const double* __restrict factor,
                      Index from, Index to) {
    using Ops = Lanes<LANES>;
    Index r = from;
    for (const Index lead = Min_Of(from + To_Vector_Boundary<LANES>(column + from), to); r < lead;
         ++r)
        column[r] = column[r] - factor[r] * update;
    const auto v = Ops::Splat(update);
    for (; r + LANES <= to; r += LANES)
        Ops::Store(column + r, Ops::Load(column + r) - Ops::Load(factor + r) * v);
    for (; r < to; ++r) column[r] = column[r] - factor[r] * update;
}

// Step q (pivot row p) on the columns [first, last) of the column-major panel F: the pivot row's
// element divided by the pivot, then every other row's element less the row's factor F(r, q)
// times it.
template <int LANES>
inline void Take_Step(const View& F, Index N, Index p, Index q, Index first, Index last) {
    const double piv = F(p, q);
    for (Index c = first; c < last; ++c) F(p, c) = F(p, c) / piv;
    const double* const factor = &F(0, q);
    Index c = first;
    for (; c + 1 < last; c += 2) {
        double* const a = &F(0, c);
        double* const b = &F(0, c + 1);
        Step_Rows<LANES>(a, a[p], b, b[p], factor, 0, p);
        Step_Rows<LANES>(a, a[p], b, b[p], factor, p + 1, N);
    }
    if (c < last) {
        double* const a = &F(0, c);
        Step_Rows<LANES>(a, a[p], factor, 0, p);
        Step_Rows<LANES>(a, a[p], factor, p + 1, N);
    }
}

// Whether every element of the column-major panel's first `count` columns is finite: each row's
// factors of those steps, and their pivots on the diagonal. x·0.0 is a zero for every finite x
// and NaN otherwise.
template <int LANES>
bool Panel_Finite(const View& F, Index N, Index count) {
    using Ops = Lanes<LANES>;
    const auto zero = Ops::Splat(0.0);
    // Four probes, so that their sums do not wait on one another; any order gives a zero when
    // every element is finite and NaN otherwise.
    auto probe = zero, second = zero, third = zero, fourth = zero;
    double rest = 0.0;
    for (Index q = 0; q < count; ++q) {
        const double* const column = &F(0, q);
        Index r = 0;
        for (; r + 4 * LANES <= N; r += 4 * LANES) {
            probe = probe + Ops::Load(column + r) * zero;
            second = second + Ops::Load(column + r + LANES) * zero;
            third = third + Ops::Load(column + r + 2 * LANES) * zero;
            fourth = fourth + Ops::Load(column + r + 3 * LANES) * zero;
        }
        for (; r + LANES <= N; r += LANES) probe = probe + Ops::Load(column + r) * zero;
        for (; r < N; ++r) rest = rest + column[r] * 0.0;
    }
    probe = (probe + second) + (third + fourth);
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
// complete in every panel column. With `exchanged`, the exchanges move only the panel's columns
// and step q's is noted as the row exchanged with row i + q (i + q itself for none), for
// Exchange_Outside_Panel to make in the other columns, each column in one stretch.
template <int LANES, class Pivot>
Panel_Steps Factorise_Column_Panel(const View& W, const View& F, Index N, Index i, Index width,
                                   Index* exchanged = nullptr) {
    for (Index s = 0; s < width; s += PANEL_STEP_GROUP) {
        const Index e = Min_Of(s + PANEL_STEP_GROUP, width);
        for (Index q = s; q < e; ++q) {
            const Index p = i + q;
            const Index k = Pivot::Row(F, q, p, N);
            if (k == N) {
                Apply_Steps<LANES>(F, F.From_Column(s), N, i + s, q - s, e, width);
                return Panel_Steps{q, Panel_Finite<LANES>(F, N, q)};
            }
            if (exchanged) {
                exchanged[q] = k;
                if (k != p) Exchange_Rows(F, p, k, width);
            } else if (k != p) {
                Exchange_Rows(W, p, k, N + 1);
            }
            Take_Step<LANES>(F, N, p, q, q + 1, e);
        }
        Apply_Steps<LANES>(F, F.From_Column(s), N, i + s, e - s, e, width);
    }
    return Panel_Steps{width, Panel_Finite<LANES>(F, N, width)};
}

// The exchanges of the panel's first `count` steps from row i, noted by Factorise_Column_Panel,
// made in order in columns [first, last) of W.
inline void Exchange_Outside_Panel(const View& W, const Index* exchanged, Index i, Index count,
                                   Index first, Index last) {
    for (Index c = first; c < last; ++c) {
        double* const column = &W(0, c);
        for (Index q = 0; q < count; ++q) {
            const Index k = exchanged[q];
            if (k == i + q) continue;
            const double t = column[i + q];
            column[i + q] = column[k];
            column[k] = t;
        }
    }
}

// ---- The whole elimination ----

// Panels grow with the system: each pass over the columns right of a panel then carries more
// steps per element brought from memory.
inline Index Column_Panel(Index N) {
    if (N < 160) return 16;
    if (N < 400) return 32;
    return PANEL_LIMIT;
}

// N equations in the column-major M (column stride S), each pivot row chosen by Pivot.
template <int LANES, class Pivot = Textbook_Pivot>
void Eliminate_Columns_With(double* M, Index N, Index S) {
    if (N < 1) return;
    const View W{M, 1, S};
    const Index panel = Column_Panel(N);
    bool unit_columns = true;  // the reduced columns are left to Fill_Reduced_Columns
    // A choice of pivot that exchanges rows at nearly every step makes the exchanges outside the
    // panel after it, column by column, rather than across the whole row.
    constexpr bool EXCHANGE_LATER = Pivot::EXCHANGES_OFTEN;
    Index exchanged[PANEL_LIMIT];
    for (Index i = 0; i < N; i += panel) {
        const Index width = Min_Of(panel, N - i);
        const View F = W.From_Column(i);
        const Panel_Steps steps = Factorise_Column_Panel<LANES, Pivot>(
            W, F, N, i, width, EXCHANGE_LATER ? exchanged : nullptr);
        const Index count = steps.count;
        if (EXCHANGE_LATER) {
            // The columns left of the panel but column 0 only where they are computed.
            Exchange_Outside_Panel(W, exchanged, i, count, unit_columns ? i : 0, i);
            if (unit_columns && i > 0) Exchange_Outside_Panel(W, exchanged, i, count, 0, 1);
            Exchange_Outside_Panel(W, exchanged, i, count, i + width, N + 1);
        }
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
