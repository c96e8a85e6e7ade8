// The choice of pivot that GJ_Elimination_Pivoted's kernels share: the largest element of the
// column, and what a NaN or an infinity there does (elimination.h says it in full).
// Internal linkage, as everything the kernels share.
#ifndef CELLKITS_CORE_SOLVE_KERNELS_PIVOT_CHOICE_H
#define CELLKITS_CORE_SOLVE_KERNELS_PIVOT_CHOICE_H

#include <cmath>
#include <cstring>

#include "elimination_steps.h"
#include "lanes/lanes.h"

namespace cellkits {
namespace elimination {
namespace {

// The pivot row for the step at row i in column c: the first row at or below i whose element
// has the largest magnitude; N when every element there is a zero or a NaN. Only a magnitude
// strictly larger than the largest so far takes over, so the first of equals stays, no zero is
// ever chosen, and a NaN (larger than nothing) never is; an infinity is larger than every
// finite magnitude.
//
// The rows are searched as two interleaved runs (rows i, i + 2, … and i + 1, i + 3, …), each
// keeping its own first largest, so that the comparisons of one run need not wait for those of
// the other; the larger of the two wins, the first row of the two when they are equal. It
// exchanges rows at nearly every step.
struct Largest_Pivot {
    static constexpr bool EXCHANGES_OFTEN = true;

    template <class Matrix>
    static inline Index Row(const Matrix& m, Index c, Index i, Index N) {
        double even = 0.0, odd = 0.0;
        Index even_row = N, odd_row = N;
        Index k = i;
        for (; k + 1 < N; k += 2) {
            const double a = std::fabs(m(k, c));
            const double b = std::fabs(m(k + 1, c));
            if (a > even) {
                even = a;
                even_row = k;
            }
            if (b > odd) {
                odd = b;
                odd_row = k + 1;
            }
        }
        if (k < N && std::fabs(m(k, c)) > even) {
            even = std::fabs(m(k, c));
            even_row = k;
        }
        return odd > even || (odd == even && odd > 0.0 && odd_row < even_row) ? odd_row : even_row;
    }
};

// The search of Largest_Magnitude_Row in LANES-wide vectors: each lane keeps the first of its
// own largest magnitudes (strictly larger takes over; a NaN compares false) and its row. Made
// for the loops that search a column a vector at a time while they compute it: Take(v) searches
// the next vector's rows, from the row given to the constructor on.
template <int LANES>
struct Lane_Search {
    using Ops = Lanes<LANES>;
    using Vector = typename Ops::Vector;
    using Bits = typename Ops::Bits;

    explicit Lane_Search(Index first_row) {
        Vector lane = Ops::Splat(0.0);
#pragma GCC unroll 8
        for (int l = 0; l < LANES; ++l) lane[l] = l;
        rows = lane + Ops::Splat(static_cast<double>(first_row));
    }

    // The magnitude as fabs gives it, its sign bit cleared: one operation, where a compare and
    // a choice of v or −v take three.
    static inline __attribute__((always_inline)) Vector Magnitude(const Vector& v) {
        Bits bits;
        std::memcpy(&bits, &v, sizeof bits);
        bits = bits & (Bits{} + 0x7fffffffffffffffULL);
        Vector magnitude;
        std::memcpy(&magnitude, &bits, sizeof magnitude);
        return magnitude;
    }

    inline __attribute__((always_inline)) void Take(const Vector& v) {
        const Vector magnitude = Magnitude(v);
        const auto larger = magnitude > best;
        best = larger ? magnitude : best;
        at = larger ? rows : at;
        rows = rows + Ops::Splat(static_cast<double>(LANES));
    }

    // The largest of the lanes into (largest, row), the first row among equals, where it beats
    // what they hold already. Chosen without branches: which lane wins is data, and a
    // mispredicted branch costs more than the few selections.
    inline void Merge_Into(double& largest, Index& row) const {
#pragma GCC unroll 8
        for (int l = 0; l < LANES; ++l) {
            const Index lane_row = static_cast<Index>(at[l]);
            const bool take =
                (best[l] > largest) | ((best[l] == largest) & (largest > 0.0) & (lane_row < row));
            largest = take ? best[l] : largest;
            row = take ? lane_row : row;
        }
    }

    Vector best = Ops::Splat(0.0), at = Ops::Splat(0.0), rows = Ops::Splat(0.0);
};

// The first r in [from, n) at which x[r] has the largest magnitude, or n when every one is a zero
// or a NaN: Largest_Pivot's choice in a contiguous column, LANES elements at a time. Each lane
// keeps the first of its own largest magnitudes (Lane_Search), then the largest of the lanes
// wins, the first row among equals; the elements after the last whole vector go on from there
// one at a time.
template <int LANES>
inline Index Largest_Magnitude_Row(const double* x, Index from, Index n) {
    double largest = 0.0;
    Index row = n;
    Index r = from;
    if (n - from >= 2 * LANES) {
        Lane_Search<LANES> search(r);
        for (; r + LANES <= n; r += LANES) search.Take(Lanes<LANES>::Load(x + r));
        search.Merge_Into(largest, row);
    }
    for (; r < n; ++r) {
        const double magnitude = std::fabs(x[r]);
        if (magnitude > largest) {
            largest = magnitude;
            row = r;
        }
    }
    return row;
}

// Largest_Pivot for kernels of LANES-wide vectors: a column whose elements are contiguous is
// searched a vector at a time (Largest_Magnitude_Row), with the same choice.
template <int LANES>
struct Largest_Pivot_In {
    static constexpr bool EXCHANGES_OFTEN = Largest_Pivot::EXCHANGES_OFTEN;
    template <class Matrix>
    static inline Index Row(const Matrix& m, Index c, Index i, Index N) {
        return Largest_Pivot::Row(m, c, i, N);
    }
    static inline Index Row(const View& m, Index c, Index i, Index N) {
        if (m.row_step != 1) return Largest_Pivot::Row(m, c, i, N);
        return Largest_Magnitude_Row<LANES>(&m(0, c), i, N);
    }
};

}  // namespace
}  // namespace elimination
}  // namespace cellkits

#endif
