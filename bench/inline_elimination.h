// The plain elimination written out in the benchmark itself for one size known where it is
// compiled, on the spreadsheet layout (column stride N + 1): what a caller who writes the loops
// into his own code gets, the peer of GJ_Elimination_Main on small systems.
#ifndef CELLKITS_BENCH_INLINE_ELIMINATION_H
#define CELLKITS_BENCH_INLINE_ELIMINATION_H

#include <limits>
#include <utility>

namespace ck_bench {

template <int N>
inline void Inline_Elimination(double* m) {
    auto w = [m](int r, int c) -> double& { return m[r + c * (N + 1)]; };
    for (int i = 0; i < N; ++i) {
        if (w(i, i) == 0.0) {
            int p = i + 1;
            while (p < N && w(p, i) == 0.0) ++p;
            if (p == N) {
                for (int k = 0; k < N; ++k) w(k, N) = std::numeric_limits<double>::quiet_NaN();
                return;
            }
            for (int j = 0; j <= N; ++j) std::swap(w(i, j), w(p, j));
        }
        const double piv = w(i, i);
        for (int j = 0; j <= N; ++j) w(i, j) = w(i, j) / piv;
        for (int k = 0; k < N; ++k) {
            if (k == i) continue;
            const double f = w(k, i);
            for (int j = 0; j <= N; ++j) w(k, j) = w(k, j) - f * w(i, j);
        }
    }
}

// The worksheet example of three equations (2y = 13, 3x = 20, 3z = 10) in a stride-4 array.
constexpr double WORKSHEET_SYSTEM[16] = {0, 3, 0, 0, 2, 0, 0, 0, 0, 0, 3, 0, 13, 20, 10, 0};

}  // namespace ck_bench

#endif
