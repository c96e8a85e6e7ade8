// The elimination of a row-major system (the work matrix), for one vector width: up to eight
// pivot steps per pass over the rows. Included by the translation units that compile it for one
// vector unit each (unit_kernels.cpp).
//
// The arithmetic of every element is the plain elimination's: the pivot row divided by its pivot
// (a division, never a multiplication by a reciprocal), every other row k reduced by
// W[k][j] − f·W[i][j] with f = W[k][i] as it stands before step i, the product and the
// difference each rounded to double (the build contracts nothing into fused multiply-adds).
// What changes is only the order in which independent elements are visited:
//
// - Panels. Up to eight consecutive steps go in one pass: the panel's pivot rows are first
//   brought to the state in which each becomes the pivot row (the panel's earlier steps, then
//   divided by its pivot); then every other row goes through all the panel's steps at once,
//   (((W[k][j] − f0·a0[j]) − f1·a1[j]) − …), where each factor is exactly the value the steps
//   before it leave in that row's pivot column (worked out first, in the same operations);
//   finally the pivot rows receive the panel's later steps from each other. A pivot that needs
//   a row exchange ends the panel before it: the search reads rows that must first have had the
//   earlier steps.
// - Blocks of rows. The other rows go through the panel in blocks of up to eight consecutive
//   rows, all the panel's steps in one pass, so that each row is loaded and stored once per
//   panel. Their factors are too many for the vector registers: each is written once, repeated
//   in every lane, to a small array, and the products read most of them from there as memory
//   operands (the processor's two loads a cycle nearly keep pace with the arithmetic), the
//   first few held in registers.
// - Columns left of the pivot. While every pivot and factor is finite these columns only ever
//   become unit columns with signed zeros that follow from column 0 (Fill_Reduced_Columns), and
//   the panel's own columns become such columns as soon as the panel is done: only the columns
//   right of the panel and column 0 are computed, the others are written at the end (or left to
//   a caller that copies the matrix out, to be written straight into its copy). The first
//   non-finite pivot or factor (an infinity or NaN that would reach those columns) writes them
//   out where the elimination stands, and from then on every row operation covers every column.
// - Small systems (fewer than ROW_SYSTEMS_BY_STEPS equations) go one step at a time over every
//   column, a row in a few vectors: there the columns saved and the passes spared are too few to
//   pay for the panels' bookkeeping.

#ifndef CELLKITS_CORE_SOLVE_KERNELS_ROW_ELIMINATION_H
#define CELLKITS_CORE_SOLVE_KERNELS_ROW_ELIMINATION_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "elimination_steps.h"
#include "lanes/lanes.h"

namespace cellkits {
namespace elimination {
namespace {

// The most steps one pass over the rows takes.
constexpr Index ROW_PANEL = 8;

// Systems of fewer equations are eliminated one step at a time (Eliminate_By_Steps).
constexpr Index ROW_SYSTEMS_BY_STEPS = 32;

// The row factors of `row` for STEPS steps from column `first`, pivot rows
// pivots[0 … STEPS − 1]: each factor f(s) is the row's element in column first + s less the
// factors of the earlier steps times the pivot rows' elements there, in order (what those steps
// leave there). Written to f[0 … STEPS − 1].
template <int STEPS>
inline __attribute__((always_inline)) void Row_Factors(const double* row,
                                                       const double* const* pivots, Index first,
                                                       double* f) {
    double factor[std::size_t{STEPS}];
#pragma GCC unroll 8
    for (int s = 0; s < STEPS; ++s) {
        double t = row[first + s];
#pragma GCC unroll 8
        for (int m = 0; m < s; ++m) t = t - factor[m] * pivots[m][first + s];
        factor[s] = t;
        f[s] = t;
    }
}

// Whether every one of the STEPS factors f[0 … STEPS − 1] is finite: f·0 is +0 or −0 for every
// finite f and NaN otherwise, and so is their sum.
template <int STEPS>
inline __attribute__((always_inline)) bool Factors_Finite(const double* f) {
    double probe = 0.0;
#pragma GCC unroll 8
    for (int s = 0; s < STEPS; ++s) probe = probe + f[s] * 0.0;
    return probe == 0.0;
}

// One pass of STEPS steps over one row: its elements in [from, to), and its column-0 element
// when `zero`, lose f(0)·pivots[0][j], then f(1)·pivots[1][j], … in order, its factors
// f(q) = f_at[q·f_step] held in registers.
template <int LANES, int STEPS>
inline __attribute__((always_inline)) void Apply_Pass(double* row, double* const* pivots,
                                                      const double* f_at, Index f_step, Index from,
                                                      Index to, bool zero) {
    using Ops = Lanes<LANES>;
    using Vector = typename Ops::Vector;
    using Pair = Lanes<2>;
    double f[std::size_t{STEPS}];
    const double* pivot[std::size_t{STEPS}];
#pragma GCC unroll 8
    for (int s = 0; s < STEPS; ++s) {
        pivot[s] = pivots[s];
        f[s] = f_at[s * f_step];
    }
    Vector factor[std::size_t{STEPS}];
#pragma GCC unroll 8
    for (int q = 0; q < STEPS; ++q) factor[q] = Ops::Splat(f[q]);
    Index j = from;
    for (; j + LANES <= to; j += LANES) {
        Vector t = Ops::Load(row + j);
#pragma GCC unroll 8
        for (int q = 0; q < STEPS; ++q) t = t - factor[q] * Ops::Load(pivot[q] + j);
        Ops::Store(row + j, t);
    }
    if (LANES > 2 && j + 2 <= to) {
        // Two more elements in a half-width vector.
        auto t = Pair::Load(row + j);
#pragma GCC unroll 8
        for (int q = 0; q < STEPS; ++q) t = t - Pair::Splat(f[q]) * Pair::Load(pivot[q] + j);
        Pair::Store(row + j, t);
        j += 2;
    }
    for (Index k = j; k < to; ++k) {
        double t = row[k];
#pragma GCC unroll 8
        for (int q = 0; q < STEPS; ++q) t = t - f[q] * pivot[q][k];
        row[k] = t;
    }
    if (zero) {
        double t = row[0];
#pragma GCC unroll 8
        for (int q = 0; q < STEPS; ++q) t = t - f[q] * pivot[q][0];
        row[0] = t;
    }
}

// The factors of a group of rows as the blocks of rows read them: row g's factor of step q
// repeated in every lane of the vector at fb[(g·ROW_PANEL + q)·LANES].
template <int LANES>
constexpr std::size_t BROADCAST_STEP = std::size_t{ROW_PANEL} * std::size_t{LANES};

// How many of a block's factors stay in registers through its pass: those left over once the
// rows' partial results, the pivot-row vector and one product have theirs.
template <int LANES, int ROWS>
constexpr int REGISTER_FACTORS = VECTOR_REGISTERS<LANES> - 2 - ROWS;

// All STEPS steps in one pass over ROWS consecutive rows, row r at row0 + r·row_stride, pivot row
// q at pivot0 + q·row_stride (the stride known when compiled unless STRIDE is 0): each row's
// elements in [from, to) lose f(0)·pivots[0][j], then f(1)·pivots[1][j], … in order, and when
// `zero` its column-0 element becomes column0[r] (the same steps, taken with the factors), row r's
// factors read from the broadcast array fb (each product takes its factor straight from memory, but
// for the first few). The registers hold the rows' partial results, one pivot-row vector and those
// few factors, so every row is loaded and stored once for the whole panel.
template <int LANES, int STEPS, int ROWS, Index STRIDE>
inline __attribute__((always_inline)) void Apply_Block(double* row0, const double* pivot0,
                                                       Index row_stride, const double* fb,
                                                       const double* column0, Index from, Index to,
                                                       bool zero) {
    using Ops = Lanes<LANES>;
    using Vector = typename Ops::Vector;
    using Pair = Lanes<2>;
    constexpr Index F_ROW = Index{BROADCAST_STEP<LANES>};
    const Index stride = STRIDE != 0 ? STRIDE : row_stride;
    // The first HELD factors (row by row, step by step) in registers, the others read from fb.
    constexpr int HELD =
        REGISTER_FACTORS<LANES, ROWS> < ROWS * STEPS ? REGISTER_FACTORS<LANES, ROWS> : ROWS * STEPS;
    Vector held[std::size_t{HELD > 0 ? HELD : 1}];
#pragma GCC unroll 16
    for (int h = 0; h < HELD; ++h)
        held[h] = Ops::Load(fb + (h / STEPS) * F_ROW + (h % STEPS) * LANES);
    const double* f = fb;
    Index j = from;
    for (; j + LANES <= to; j += LANES) {
        // Opaque to the compiler: the factors are read from memory in every iteration instead
        // of being hoisted into more registers than there are and spilled.
        __asm__("" : "+r"(f));
        Vector t[std::size_t{ROWS}];
#pragma GCC unroll 16
        for (int r = 0; r < ROWS; ++r) t[r] = Ops::Load(row0 + r * stride + j);
#pragma GCC unroll 16
        for (int q = 0; q < STEPS; ++q) {
            const double* pq = pivot0 + q * stride + j;
            // The pivot row's vector read after every row has had the step before: the
            // compiler would otherwise read all the pivot rows' vectors first, keep them in
            // registers and spill the factors instead.
            // (WebAssembly has no vector-register constraint: there the pointer alone is opaque.)
            if (q > 0)
#ifdef __SSE2__
#  pragma GCC unroll 16
                for (int r = 0; r < ROWS; ++r) __asm__("" : "+r"(pq) : "v"(t[r]));
#else
                __asm__("" : "+r"(pq));
#endif
            const Vector a = Ops::Load(pq);
#pragma GCC unroll 16
            for (int r = 0; r < ROWS; ++r) {
                const int h = r * STEPS + q;
                const Vector factor =
                    h < HELD ? held[h < HELD ? h : 0] : Ops::Load(f + r * F_ROW + q * LANES);
                t[r] = t[r] - factor * a;
            }
        }
#pragma GCC unroll 16
        for (int r = 0; r < ROWS; ++r) Ops::Store(row0 + r * stride + j, t[r]);
    }
    if (LANES > 2 && j + 2 <= to) {
        // Two more elements in a half-width vector.
#pragma GCC unroll 16
        for (int r = 0; r < ROWS; ++r) {
            auto t = Pair::Load(row0 + r * stride + j);
#pragma GCC unroll 16
            for (int q = 0; q < STEPS; ++q)
                t = t -
                    Pair::Load(fb + r * F_ROW + q * LANES) * Pair::Load(pivot0 + q * stride + j);
            Pair::Store(row0 + r * stride + j, t);
        }
        j += 2;
    }
#pragma GCC unroll 16
    for (int r = 0; r < ROWS; ++r) {
        double* const row = row0 + r * stride;
        for (Index k = j; k < to; ++k) {
            double t = row[k];
#pragma GCC unroll 16
            for (int q = 0; q < STEPS; ++q)
                t = t - fb[r * F_ROW + q * LANES] * pivot0[q * stride + k];
            row[k] = t;
        }
        if (zero) row[0] = column0[r];
    }
}

// One row gets STEPS steps in one pass, the first of them at column `first`, their pivot rows
// pivots[0 … STEPS − 1]: first its factors (Row_Factors), then its elements in [from, to), and
// its column-0 element when `zero` (Apply_Pass). With `checked`, a non-finite factor stops it
// before anything is written: false.
template <int LANES, int STEPS>
inline __attribute__((always_inline)) bool Reduce_Row(double* row, double* const* pivots,
                                                      Index first, Index from, Index to, bool zero,
                                                      bool checked) {
    double f[std::size_t{STEPS}];
    Row_Factors<STEPS>(row, pivots, first, f);
    if (checked && !Factors_Finite<STEPS>(f)) return false;
    Apply_Pass<LANES, STEPS>(row, pivots, f, 1, from, to, zero);
    return true;
}

// Calls body(std::integral_constant<int, STEPS>()) for STEPS = steps (1 … ROW_PANEL), nothing
// for none: the kernels are compiled for each number of steps, their factors held in registers.
template <class Body>
inline __attribute__((always_inline)) void With_Steps(Index steps, Body body) {
    static_assert(ROW_PANEL == 8, "a case for every number of steps, 0 … ROW_PANEL");
    switch (steps) {
        case 8:
            return body(std::integral_constant<int, 8>());
        case 7:
            return body(std::integral_constant<int, 7>());
        case 6:
            return body(std::integral_constant<int, 6>());
        case 5:
            return body(std::integral_constant<int, 5>());
        case 4:
            return body(std::integral_constant<int, 4>());
        case 3:
            return body(std::integral_constant<int, 3>());
        case 2:
            return body(std::integral_constant<int, 2>());
        case 1:
            return body(std::integral_constant<int, 1>());
        case 0:
            return;  // the first pivot row of a panel has no steps before it
        default:
            // Never reached: a panel takes at most ROW_PANEL steps.
            __builtin_trap();
    }
}

// Each number of steps compiled on its own, out of line: one frame a call, whatever the number
// (the instrumented build gives every array of every inlined copy a slot of its own).
template <int LANES, int STEPS>
__attribute__((noinline)) bool Reduce_Row_Of(double* row, double* const* pivots, Index first,
                                             Index from, Index to, bool zero, bool checked) {
    return Reduce_Row<LANES, STEPS>(row, pivots, first, from, to, zero, checked);
}

// How a row operation treats the columns left of the panel: while every pivot and factor is
// finite they are skipped (written at the end from column 0, which each row computes apart, and
// every row's factors are checked first); from the first that is not, every column is computed.
enum class Left_Columns { SKIPPED, COMPUTED };

// `steps` steps over one row (Reduce_Row): with the left columns skipped, its column-0 element
// too and its factors checked; false when a factor is not finite, before anything is written.
template <int LANES>
bool Reduce_Row(Index steps, double* row, double* const* pivots, Index first, Index from, Index to,
                Left_Columns left) {
    const bool skipped = left == Left_Columns::SKIPPED;
    bool done = true;
    With_Steps(steps, [&](auto count) {
        done = Reduce_Row_Of<LANES, decltype(count)::value>(row, pivots, first, from, to, skipped,
                                                            skipped);
    });
    return done;
}

// The rows whose factors are worked out side by side: two vectors' worth, so that two chains of
// dependent operations overlap in each step; with eight lanes one vector's worth, which keeps
// their broadcast factors (BROADCAST_STEP a row) within the solve's stack.
template <int LANES>
constexpr std::size_t FACTOR_ROWS = LANES == 8 ? 8 : 2 * LANES;

inline bool All_Finite(const bool* finite, Index n) {
    for (Index k = 0; k < n; ++k)
        if (!finite[k]) return false;
    return true;
}

// Columns first … first + STEPS − 1 of LANES rows, lane l from rows[l]: with four lanes, four
// columns at a time by loading each row's four and transposing them in registers (fewer loads
// than one element at a time), the columns left over one element at a time (a vector past them
// could reach beyond the last row).
template <int LANES, int STEPS>
inline __attribute__((always_inline)) void Gather_Columns(double* const* rows, Index first,
                                                          typename Lanes<LANES>::Vector* column) {
    using Ops = Lanes<LANES>;
    int s = 0;
    if constexpr (LANES == 4) {
#pragma GCC unroll 4
        for (; s + 4 <= STEPS; s += 4) {
            Transpose_Four(Ops::Load(rows[0] + first + s), Ops::Load(rows[1] + first + s),
                           Ops::Load(rows[2] + first + s), Ops::Load(rows[3] + first + s),
                           column + s);
        }
    }
#pragma GCC unroll 16
    for (; s < STEPS; ++s) column[s] = Ops::Gather(rows, first + s);
}

// The factors of LANES rows side by side, one in each lane (Row_Factors), written straight
// from the registers to the broadcast array: lane l's factor of step s repeated in every lane of
// fb[(l·ROW_PANEL + s)·LANES]. finite[l]: whether lane l's factors are all finite.
template <int LANES, int STEPS>
inline __attribute__((always_inline)) void Broadcast_Factors(double* const* rows,
                                                             const double* const* pivots,
                                                             Index first, double* fb,
                                                             double* column0, bool* finite) {
    using Ops = Lanes<LANES>;
    using Vector = typename Ops::Vector;
    constexpr Index F_ROW = Index{BROADCAST_STEP<LANES>};
    Vector factor[std::size_t{STEPS}];
    Vector column[std::size_t{STEPS}];
    Gather_Columns<LANES, STEPS>(rows, first, column);
    Vector probe = Ops::Splat(0.0);
#pragma GCC unroll 16
    for (int s = 0; s < STEPS; ++s) {
        Vector t = column[s];
#pragma GCC unroll 16
        for (int m = 0; m < s; ++m) t = t - factor[m] * Ops::Splat(pivots[m][first + s]);
        factor[s] = t;
        probe = probe + t * Ops::Splat(0.0);
#pragma GCC unroll 16
        for (int l = 0; l < LANES; ++l) Ops::Store(fb + l * F_ROW + s * LANES, Ops::Splat(t[l]));
    }
#pragma GCC unroll 16
    for (int l = 0; l < LANES; ++l) finite[l] = probe[l] == 0.0;
    Vector zero = Ops::Gather(rows, 0);
#pragma GCC unroll 16
    for (int s = 0; s < STEPS; ++s) zero = zero - factor[s] * Ops::Splat(pivots[s][0]);
    Ops::Store(column0, zero);
}

// The factors of rows[0 … FACTOR_ROWS − 1] for `steps` steps, broadcast at fb (BROADCAST_STEP,
// row g's factor of step s also at fb[(g·ROW_PANEL + s)·LANES] alone), and whether each row's
// factors are all finite. Nothing is written to the rows.
template <int LANES>
void Group_Factors(Index steps, double* const* rows, double* const* pivots, Index first, double* fb,
                   double* column0, bool* finite) {
    constexpr Index F_ROW = Index{BROADCAST_STEP<LANES>};
    With_Steps(steps, [&](auto count) {
        constexpr int STEPS = decltype(count)::value;
#pragma GCC unroll 2
        for (Index l = 0; l < Index{FACTOR_ROWS<LANES>}; l += LANES)
            Broadcast_Factors<LANES, STEPS>(rows + l, pivots, first, fb + l * F_ROW, column0 + l,
                                            finite + l);
    });
}

// The most rows one block of the other rows' update takes: their partial results, a pivot-row
// vector and a product fill the vector registers every unit has (SSE2's: 16 on x86-64, 8 on
// 32-bit x86).
constexpr Index BLOCK_ROWS = VECTOR_REGISTERS<2> / 2;

// `steps` steps over ROWS consecutive rows in one pass (Apply_Block), the rows' stride that of
// the work matrix compiled in where it is one.
template <int LANES, int ROWS>
void Apply_Block(Index steps, double* row0, const double* pivot0, Index row_stride,
                 const double* fb, const double* column0, Index from, Index to, bool zero) {
    With_Steps(steps, [&](auto count) {
        constexpr int STEPS = decltype(count)::value;
        if (row_stride == WORK_DIM)
            Apply_Block<LANES, STEPS, ROWS, Index{WORK_DIM}>(row0, pivot0, row_stride, fb, column0,
                                                             from, to, zero);
        else
            Apply_Block<LANES, STEPS, ROWS, 0>(row0, pivot0, row_stride, fb, column0, from, to,
                                               zero);
    });
}

// How many of the n rows from a group's row g (finite[0 …] theirs) go in one block: the largest
// of BLOCK_ROWS, 4 and 2 that fits and, while the columns left of the panel are skipped, whose
// rows after the first all have finite factors (the first is checked on its own); else 1.
template <int LANES>
Index Block_Size(Index n, const bool* finite, bool in_full) {
    constexpr Index GROUP = Index{FACTOR_ROWS<LANES>};
    for (Index size = Min_Of(BLOCK_ROWS, GROUP); size >= 2; size /= 2)
        if (size <= n && (in_full || All_Finite(finite + 1, size - 1))) return size;
    return 1;
}

// `steps` steps over one row in one pass, its factors f[s·f_step] held in registers; each
// number of steps out of line, as Reduce_Row_Of.
template <int LANES, int STEPS>
__attribute__((noinline)) void Apply_Row_Of(double* row, double* const* pivots, const double* f,
                                            Index f_step, Index from, Index to, bool zero) {
    Apply_Pass<LANES, STEPS>(row, pivots, f, f_step, from, to, zero);
}

template <int LANES>
void Apply_Row(Index steps, double* row, double* const* pivots, const double* f, Index f_step,
               Index from, Index to, bool zero) {
    With_Steps(steps, [&](auto count) {
        Apply_Row_Of<LANES, decltype(count)::value>(row, pivots, f, f_step, from, to, zero);
    });
}

// A pivot row's elements in [from, to), and its column-0 element when `zero`, divided by piv.
template <int LANES>
void Divide_Row(double* row, double piv, Index from, Index to, bool zero) {
    using Ops = Lanes<LANES>;
    const auto divisor = Ops::Splat(piv);
    Index j = from;
    for (; j + LANES <= to; j += LANES) Ops::Store(row + j, Ops::Load(row + j) / divisor);
    for (; j < to; ++j) row[j] = row[j] / piv;
    if (zero) row[0] = row[0] / piv;
}

// Where a panel from row i stands when a non-finite pivot or factor turns up: `built` pivot rows
// brought to their state as pivot rows, the first `finished` of them also given the panel's
// later steps; `stopped` a row past them that has had those `built` steps but is no pivot row
// (or −1); and the first `others_done` of the other rows (those above the pivot rows, then those
// below) given all of them.
struct Panel_Progress {
    Index i;
    Index built;
    Index finished;
    Index stopped;
    Index others_done;
};

// Row k's columns [from, done) as Fill_Reduced_Columns has them.
inline void Write_Reduced_Row(const View& w, Index k, Index from, Index done) {
    for (Index j = from < 1 ? 1 : from; j < done; ++j)
        w(k, j) = j < k ? w(k, 0) : (j == k ? 1.0 : 0.0);
}

// Every row's columns that the steps taken so far have reduced, left of the panel and in it as
// far as that row has come, written as those steps leave them: from here on every column is
// computed.
// Out of line: it runs once at most, and kept out of the panel's code it leaves that code as
// compact as the update needs.
__attribute__((noinline)) inline void Write_Reduced_Columns(const View& w, Index N,
                                                            const Panel_Progress& at) {
    const Index i = at.i, steps_done = i + at.built;
    Fill_Reduced_Columns(w, N, i);
    for (Index q = 0; q < at.built; ++q)
        Write_Reduced_Row(w, i + q, i, q < at.finished ? steps_done : i + q + 1);
    if (at.stopped >= 0) Write_Reduced_Row(w, at.stopped, i, steps_done);
    const Index above = Min_Of(at.others_done, i);
    for (Index k = 0; k < above; ++k) Write_Reduced_Row(w, k, i, steps_done);
    const Index below = steps_done + (at.stopped >= 0 ? 1 : 0);
    for (Index k = below; k < below + at.others_done - above; ++k)
        Write_Reduced_Row(w, k, i, steps_done);
}

// Where the other rows' update and the pivot rows' later steps start while the columns left of
// the panel's end are skipped: the panel's end `end`, moved left to the nearest column at which
// every row's vectors start on a vector boundary, so that no vector load or store straddles two
// cache lines (after a panel cut short by a row exchange, the panels that follow start off the
// boundaries; straddling loads and stores cost a seventh of the time). The columns that adds are
// among those Fill_Reduced_Columns or Write_Reduced_Columns write over (1 … end − 1): whatever
// they are given in between is never read, since a row's factors are read before the row is
// reduced. Column 0 is never one of them (each row computes it once, apart), and where the rows
// do not all share one alignment the start stays at `end`.
template <int LANES>
Index Aligned_Start(const View& w, Index end) {
    const auto address = reinterpret_cast<std::uintptr_t>(w.base);
    constexpr std::uintptr_t BYTES = sizeof(double) * LANES;
    if (LANES < 2 || w.row_step % LANES != 0 || address % sizeof(double) != 0) return end;
    const auto past = static_cast<Index>((address + sizeof(double) * std::uintptr_t(end)) % BYTES /
                                         sizeof(double));
    return end - past >= 1 ? end - past : end;
}

// One panel of at most `most` steps from row i (whose diagonal element is not zero): returns the
// steps taken. `in_full` says whether every row operation covers every column; it becomes true
// at the first non-finite pivot or factor.
template <int LANES>
Index Take_Row_Panel(const View& w, Index N, Index i, bool& in_full, Index most = ROW_PANEL) {
    const Index M = N + 1;
    double* pivots[ROW_PANEL];
    Index count = 0;
    Index stopped = -1;
    auto go_full = [&](Index finished, Index others_done) {
        Write_Reduced_Columns(w, N, Panel_Progress{i, count, finished, stopped, others_done});
        in_full = true;
    };
    // Steps over the columns from `from` on (and column 0), or over all of them once in full.
    auto reduce = [&](Index steps, double* row, double* const* from_pivots, Index first, Index from,
                      Index finished, Index others_done) {
        const Left_Columns left = in_full ? Left_Columns::COMPUTED : Left_Columns::SKIPPED;
        if (Reduce_Row<LANES>(steps, row, from_pivots, first, in_full ? 0 : from, M, left)) return;
        go_full(finished, others_done);
        Reduce_Row<LANES>(steps, row, from_pivots, first, 0, M, Left_Columns::COMPUTED);
    };
    // The pivot rows, each with the earlier steps over the columns from its pivot on, then
    // divided by its pivot.
    for (;;) {
        const Index p = i + count;
        double* const row = &w(p, 0);
        reduce(count, row, pivots, i, p, 0, 0);
        const double piv = row[p];
        if (count > 0 && piv == 0.0) {
            stopped = p;  // has had the panel's steps; its own pivot needs a search
            break;
        }
        if (!in_full && !Is_Finite(piv)) {
            stopped = p;  // reduced so far like the other rows that have had the steps
            go_full(0, 0);
            stopped = -1;
        }
        Divide_Row<LANES>(row, piv, in_full ? 0 : p + 1, M, !in_full);
        pivots[count++] = row;
        if (count == most || i + count == N) break;
    }
    // Every other row, all the panel's steps over the columns right of the panel: those above
    // the pivot rows, then those below (the stopped row aside). Their factors are worked out a
    // group of rows at a time before any of them is reduced: they depend only on the rows' own
    // elements in the panel's columns and on the pivot rows.
    const Index below = i + count + (stopped >= 0 ? 1 : 0);
    const Index others = i + N - below;
    constexpr std::size_t GROUP_SIZE = FACTOR_ROWS<LANES>;
    constexpr Index GROUP = Index{GROUP_SIZE};
    alignas(64) double broadcast[GROUP_SIZE * BROADCAST_STEP<LANES>];
    alignas(64) double column0[GROUP_SIZE];
    bool finite[GROUP_SIZE];
    double* rows[GROUP_SIZE];
    const Index aligned_start = Aligned_Start<LANES>(w, i + count);
    // A group never spans both sides of the pivot rows: its rows are consecutive.
    for (Index t = 0; t < others;) {
        const Index n = Min_Of(GROUP, (t < i ? i : others) - t);
        for (Index g = 0; g < GROUP; ++g) {
            const Index u = t + Min_Of(g, n - 1);  // a short group repeats its last row
            rows[g] = &w(u < i ? u : below + u - i, 0);
        }
        Group_Factors<LANES>(count, rows, pivots, i, broadcast, column0, finite);
        for (Index g = 0; g < n;) {
            if (!in_full && !finite[g]) go_full(0, t + g);
            const Index from = in_full ? 0 : aligned_start;
            const Index size = Block_Size<LANES>(n - g, finite + g, in_full);
            const double* const fb = broadcast + g * Index{BROADCAST_STEP<LANES>};
            static_assert(BLOCK_ROWS == 8 || BLOCK_ROWS == 4, "a case for every block size");
            switch (size) {
                case 8:
                    Apply_Block<LANES, 8>(count, rows[g], pivots[0], w.row_step, fb, column0 + g,
                                          from, M, !in_full);
                    break;
                case 4:
                    Apply_Block<LANES, 4>(count, rows[g], pivots[0], w.row_step, fb, column0 + g,
                                          from, M, !in_full);
                    break;
                case 2:
                    Apply_Block<LANES, 2>(count, rows[g], pivots[0], w.row_step, fb, column0 + g,
                                          from, M, !in_full);
                    break;
                default:
                    Apply_Row<LANES>(count, rows[g], pivots, fb, LANES, from, M, !in_full);
                    break;
            }
            g += size;
        }
        t += n;
    }
    // The pivot rows, the panel's later steps from each other.
    for (Index q = 0; q + 1 < count; ++q)
        reduce(count - q - 1, pivots[q], pivots + q + 1, i + q + 1, aligned_start, q, others);
    return count;
}

// The steps of a small system whose rows are VECS vectors long: the vectors of a row start at
// 0, LANES, 2·LANES, … and the last one ends at the row's last column M − 1 (it may overlap the
// one before it). Each row operation loads the whole row first, computes every vector from those
// values and then stores them, so an element in two vectors is computed twice from the same
// operands and written twice with the same value: every element gets its operation once, as in
// the plain elimination. Each step's factors are the rows' elements in the pivot column, read
// before the row changes; the divided pivot row stays in registers for the step.
template <int LANES, int VECS, class Pivot = Textbook_Pivot>
void Eliminate_Short_Rows(const View& w, Index N) {
    using Ops = Lanes<LANES>;
    using Vector = typename Ops::Vector;
    const Index M = N + 1;
    Index at[std::size_t{VECS}];
#pragma GCC unroll 16
    for (int v = 0; v < VECS; ++v) at[v] = v + 1 < VECS ? Index{v} * LANES : M - LANES;
    for (Index i = 0; i < N; ++i) {
        if (!Bring_Pivot_Row<Pivot>(w, i, N)) return Fill_No_Solution(w, N);
        double* const pivot = &w(i, 0);
        const Vector divisor = Ops::Splat(pivot[i]);
        Vector a[std::size_t{VECS}];
#pragma GCC unroll 16
        for (int v = 0; v < VECS; ++v) a[v] = Ops::Load(pivot + at[v]) / divisor;
#pragma GCC unroll 16
        for (int v = 0; v < VECS; ++v) Ops::Store(pivot + at[v], a[v]);
        auto reduce = [&](Index k) {
            double* const row = &w(k, 0);
            const Vector f = Ops::Splat(row[i]);
            Vector t[std::size_t{VECS}];
#pragma GCC unroll 16
            for (int v = 0; v < VECS; ++v) t[v] = Ops::Load(row + at[v]) - f * a[v];
#pragma GCC unroll 16
            for (int v = 0; v < VECS; ++v) Ops::Store(row + at[v], t[v]);
        };
        for (Index k = 0; k < i; ++k) reduce(k);
        for (Index k = i + 1; k < N; ++k) reduce(k);
    }
}

// A small system one step at a time, every row operation over every column: its rows are a few
// vectors long, too short for a panel's bookkeeping to pay. Rows shorter than one vector (where
// the unit's vectors are long) take half-width vectors.
template <int LANES, class Pivot = Textbook_Pivot>
void Eliminate_By_Steps(const View& w, Index N) {
    const Index M = N + 1;
    if constexpr (LANES > 2)
        if (M < LANES) return Eliminate_By_Steps<LANES / 2, Pivot>(w, N);
    static_assert(ROW_SYSTEMS_BY_STEPS <= 16 * 2, "a row of a small system is at most 16 vectors");
    switch ((M + LANES - 1) / LANES) {
        case 1:
            return Eliminate_Short_Rows<LANES, 1, Pivot>(w, N);
        case 2:
            return Eliminate_Short_Rows<LANES, 2, Pivot>(w, N);
        case 3:
            return Eliminate_Short_Rows<LANES, 3, Pivot>(w, N);
        case 4:
            return Eliminate_Short_Rows<LANES, 4, Pivot>(w, N);
        case 5:
            return Eliminate_Short_Rows<LANES, 5, Pivot>(w, N);
        case 6:
            return Eliminate_Short_Rows<LANES, 6, Pivot>(w, N);
        case 7:
            return Eliminate_Short_Rows<LANES, 7, Pivot>(w, N);
        case 8:
            return Eliminate_Short_Rows<LANES, 8, Pivot>(w, N);
        case 9:
            return Eliminate_Short_Rows<LANES, 9, Pivot>(w, N);
        case 10:
            return Eliminate_Short_Rows<LANES, 10, Pivot>(w, N);
        case 11:
            return Eliminate_Short_Rows<LANES, 11, Pivot>(w, N);
        case 12:
            return Eliminate_Short_Rows<LANES, 12, Pivot>(w, N);
        case 13:
            return Eliminate_Short_Rows<LANES, 13, Pivot>(w, N);
        case 14:
            return Eliminate_Short_Rows<LANES, 14, Pivot>(w, N);
        case 15:
            return Eliminate_Short_Rows<LANES, 15, Pivot>(w, N);
        default:
            return Eliminate_Short_Rows<LANES, 16, Pivot>(w, N);
    }
}

// N equations in the row-major W (row length L). Returns how far the unit columns reach that
// the elimination has left unwritten: columns 1 … returned − 1 are to be written as
// Fill_Reduced_Columns writes them (none when it returns 0 or 1), in W or wherever the matrix is
// copied to, from column 0.
template <int LANES>
Index Eliminate_Rows_Leaving_Unit_Columns(double* W, Index N, Index L) {
    if (N < 1) return 0;
    const View w{W, L, 1};
    if (N < ROW_SYSTEMS_BY_STEPS) {
        Eliminate_By_Steps<LANES>(w, N);
        return 0;
    }
    bool in_full = false;
    for (Index i = 0; i < N;) {
        if (!Bring_Pivot_Row(w, i, N)) {
            Fill_No_Solution(w, N);
            return in_full ? 0 : i;
        }
        i += Take_Row_Panel<LANES>(w, N, i, in_full);
    }
    return in_full ? 0 : N;
}

}  // namespace
}  // namespace elimination
}  // namespace cellkits

#endif
