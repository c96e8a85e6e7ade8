// The elimination of a row-major system (the work matrix), for one vector width: up to eight
// pivot steps per pass over the rows. Included by the translation units that compile it for one
// vector unit each (elimination_<unit>.cpp).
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
// - Columns left of the pivot. While every pivot and factor is finite these columns only ever
//   become unit columns with signed zeros that follow from column 0 (Fill_Reduced_Columns), and
//   the panel's own columns become such columns as soon as the panel is done: only the columns
//   right of the panel and column 0 are computed, the others are written at the end. The first
//   non-finite pivot or factor (an infinity or NaN that would reach those columns) writes them
//   out where the elimination stands, and from then on every row operation covers every column.
//   Small systems compute every column from the start: there the columns saved are too few to
//   pay for the bookkeeping.

#ifndef CELLKITS_CORE_ROW_ELIMINATION_H
#define CELLKITS_CORE_ROW_ELIMINATION_H

#include <cstddef>

#include "elimination_steps.h"
#include "vector_lanes.h"

namespace cellkits {
namespace elimination {
namespace {

// The most steps one pass over the rows takes.
constexpr Index ROW_PANEL = 8;

// Systems of fewer equations compute every column from the start.
constexpr Index ROW_SYSTEMS_IN_FULL = 18;

// One row gets STEPS steps in one pass, the first of them at column `first`, their pivot rows
// pivots[0 … STEPS − 1]: first its factors f[s], each its element in column first + s less the
// factors of the earlier steps times the pivot rows' elements there, in order (what those steps
// leave there); then its elements in [from, to), and its column-0 element when `zero`, each
// lose f[0]·pivots[0][j], then f[1]·pivots[1][j], … in order, the factors held in registers.
// With `checked`, a non-finite factor stops it before anything is written: false.
template <int LANES, int STEPS>
inline __attribute__((always_inline)) bool Reduce_Row(double* row, double* const* pivots,
                                                      Index first, Index from, Index to, bool zero,
                                                      bool checked) {
    using Ops = Lanes<LANES>;
    using Vector = typename Ops::Vector;
    double f[std::size_t{STEPS}];
    const double* pivot[std::size_t{STEPS}];
#pragma GCC unroll 8
    for (int s = 0; s < STEPS; ++s) {
        pivot[s] = pivots[s];
        double t = row[first + s];
#pragma GCC unroll 8
        for (int m = 0; m < s; ++m) t = t - f[m] * pivot[m][first + s];
        f[s] = t;
    }
    if (checked) {
        double probe = 0.0;
#pragma GCC unroll 8
        for (int s = 0; s < STEPS; ++s) probe = probe + f[s] * 0.0;
        if (probe != 0.0) return false;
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
        using Pair = Lanes<2>;
        auto t = Pair::Load(row + j);
#pragma GCC unroll 8
        for (int q = 0; q < STEPS; ++q) t = t - Pair::Splat(f[q]) * Pair::Load(pivot[q] + j);
        Pair::Store(row + j, t);
        j += 2;
    }
    for (; j < to; ++j) {
        double t = row[j];
#pragma GCC unroll 8
        for (int q = 0; q < STEPS; ++q) t = t - f[q] * pivot[q][j];
        row[j] = t;
    }
    if (zero) {
        double t = row[0];
#pragma GCC unroll 8
        for (int q = 0; q < STEPS; ++q) t = t - f[q] * pivot[q][0];
        row[0] = t;
    }
    return true;
}

template <int LANES>
bool Reduce_Row(Index steps, double* row, double* const* pivots, Index first, Index from, Index to,
                bool zero, bool checked) {
    switch (steps) {
        case 8:
            return Reduce_Row<LANES, 8>(row, pivots, first, from, to, zero, checked);
        case 7:
            return Reduce_Row<LANES, 7>(row, pivots, first, from, to, zero, checked);
        case 6:
            return Reduce_Row<LANES, 6>(row, pivots, first, from, to, zero, checked);
        case 5:
            return Reduce_Row<LANES, 5>(row, pivots, first, from, to, zero, checked);
        case 4:
            return Reduce_Row<LANES, 4>(row, pivots, first, from, to, zero, checked);
        case 3:
            return Reduce_Row<LANES, 3>(row, pivots, first, from, to, zero, checked);
        case 2:
            return Reduce_Row<LANES, 2>(row, pivots, first, from, to, zero, checked);
        case 1:
            return Reduce_Row<LANES, 1>(row, pivots, first, from, to, zero, checked);
        default:
            return true;
    }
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
inline void Write_Reduced_Columns(const View& w, Index N, const Panel_Progress& at) {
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

// One panel from row i (whose diagonal element is not zero): returns the steps taken.
// `in_full` says whether every row operation covers every column; it becomes true at the first
// non-finite pivot or factor.
template <int LANES>
Index Take_Row_Panel(const View& w, Index N, Index i, bool& in_full) {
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
        if (Reduce_Row<LANES>(steps, row, from_pivots, first, in_full ? 0 : from, M, !in_full,
                              !in_full))
            return;
        go_full(finished, others_done);
        Reduce_Row<LANES>(steps, row, from_pivots, first, 0, M, false, false);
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
        if (count == ROW_PANEL || i + count == N) break;
    }
    // Every other row, all the panel's steps over the columns right of the panel: those above
    // the pivot rows, then those below (the stopped row aside).
    const Index below = i + count + (stopped >= 0 ? 1 : 0);
    for (Index k = 0; k < i; ++k) reduce(count, &w(k, 0), pivots, i, i + count, 0, k);
    for (Index k = below; k < N; ++k)
        reduce(count, &w(k, 0), pivots, i, i + count, 0, i + k - below);
    // The pivot rows, the panel's later steps from each other.
    const Index others = i + N - below;
    for (Index q = 0; q + 1 < count; ++q)
        reduce(count - q - 1, pivots[q], pivots + q + 1, i + q + 1, i + count, q, others);
    return count;
}

// N equations in the row-major W (row length L).
template <int LANES>
void Eliminate_Rows_With(double* W, Index N, Index L) {
    if (N < 1) return;
    const View w{W, L, 1};
    bool in_full = N < ROW_SYSTEMS_IN_FULL;
    for (Index i = 0; i < N;) {
        if (w(i, i) == 0.0) {
            const Index k = First_Nonzero_Row(w, i, i + 1, N);
            if (k == N) {
                if (!in_full) Fill_Reduced_Columns(w, N, i);
                return Fill_No_Solution(w, N);
            }
            Exchange_Rows(w, i, k, N + 1);
        }
        i += Take_Row_Panel<LANES>(w, N, i, in_full);
    }
    if (!in_full) Fill_Reduced_Columns(w, N, N);
}

}  // namespace
}  // namespace elimination
}  // namespace cellkits

#endif
