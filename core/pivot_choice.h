// The choice of pivot that GJ_Elimination_Pivoted's kernels share: the largest element of the
// column, and what a NaN or an infinity there does (pivoted_elimination.h says it in full).
// Internal linkage, as everything the kernels share.
#ifndef CELLKITS_CORE_PIVOT_CHOICE_H
#define CELLKITS_CORE_PIVOT_CHOICE_H

#include <cmath>

#include "elimination_steps.h"

namespace cellkits {
namespace elimination {
namespace {

// The pivot row for the step at row i in column c: the first row at or below i whose element
// has the largest magnitude; N when every element there is a zero or a NaN. Only a magnitude
// strictly larger than the largest so far takes over, so the first of equals stays, no zero is
// ever chosen, and a NaN (larger than nothing) never is; an infinity is larger than every
// finite magnitude.
struct Largest_Pivot {
    template <class Matrix>
    static inline Index Row(const Matrix& m, Index c, Index i, Index N) {
        double largest = 0.0;
        Index row = N;
        for (Index k = i; k < N; ++k) {
            const double magnitude = std::fabs(m(k, c));
            if (magnitude > largest) {
                largest = magnitude;
                row = k;
            }
        }
        return row;
    }
};

}  // namespace
}  // namespace elimination
}  // namespace cellkits

#endif
