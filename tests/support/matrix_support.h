// Test helpers for the matrix routines: spreadsheet arrays filled (Sheet_Of), random systems,
// and the elimination written out plainly, one element at a time in the order it is defined,
// as the reference every faster path must match bit for bit.
#ifndef CELLKITS_TESTS_MATRIX_SUPPORT_H
#define CELLKITS_TESTS_MATRIX_SUPPORT_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "bits.h"
#include "counted.h"
#include "guarded_cells.h"

namespace ck_test {

// A sheet holding `rows` (R × C values, row-major) in its block.
inline Sheet Sheet_Of(std::int32_t R, std::int32_t C, const std::vector<double>& rows) {
    Sheet sheet(R, C);
    for (std::int32_t i = 0; i < R; ++i)
        for (std::int32_t j = 0; j < C; ++j)
            sheet.At(i, j) = rows[static_cast<std::size_t>(i) * static_cast<std::size_t>(C) +
                                  static_cast<std::size_t>(j)];
    return sheet;
}

// Gauss-Jordan elimination of N rows of N + 1 columns, row-major with row length L: for each
// column the diagonal pivot, or the first non-zero one below exchanged in; the pivot row divided
// by its pivot; every other row k reduced by W[k][j] − f·W[i][j]. No pivot at all: column N of
// every row becomes a quiet NaN and the elimination stops.
inline void Reference_Elimination(double* W, std::int32_t N, std::ptrdiff_t L) {
    auto w = [&](std::ptrdiff_t r, std::ptrdiff_t c) -> double& { return W[r * L + c]; };
    for (std::int32_t i = 0; i < N; ++i) {
        if (w(i, i) == 0.0) {
            std::int32_t p = i + 1;
            while (p < N && w(p, i) == 0.0) ++p;
            if (p == N) {
                for (std::int32_t k = 0; k < N; ++k)
                    w(k, N) = std::numeric_limits<double>::quiet_NaN();
                return;
            }
            for (std::int32_t j = 0; j <= N; ++j) std::swap(w(i, j), w(p, j));
        }
        const double piv = w(i, i);
        for (std::int32_t j = 0; j <= N; ++j) w(i, j) = w(i, j) / piv;
        for (std::int32_t k = 0; k < N; ++k) {
            if (k == i) continue;
            const double f = w(k, i);
            for (std::int32_t j = 0; j <= N; ++j) w(k, j) = w(k, j) - f * w(i, j);
        }
    }
}

// The same elimination choosing its pivots: for each column i the first row at or below i whose
// element has the largest magnitude, exchanged with row i (a NaN is never larger than anything,
// so never chosen); then the division and the elimination as above. A column with nothing but
// zeros and NaNs at and below row i: column N of every row becomes a quiet NaN and the
// elimination stops.
inline void Reference_Pivoted_Elimination(double* W, std::int32_t N, std::ptrdiff_t L) {
    auto w = [&](std::ptrdiff_t r, std::ptrdiff_t c) -> double& { return W[r * L + c]; };
    for (std::int32_t i = 0; i < N; ++i) {
        std::int32_t p = N;
        double largest = 0.0;
        for (std::int32_t k = i; k < N; ++k)
            if (std::fabs(w(k, i)) > largest) {
                largest = std::fabs(w(k, i));
                p = k;
            }
        if (p == N) {
            for (std::int32_t k = 0; k < N; ++k) w(k, N) = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        for (std::int32_t j = 0; j <= N; ++j) std::swap(w(i, j), w(p, j));
        const double piv = w(i, i);
        for (std::int32_t j = 0; j <= N; ++j) w(i, j) = w(i, j) / piv;
        for (std::int32_t k = 0; k < N; ++k) {
            if (k == i) continue;
            const double f = w(k, i);
            for (std::int32_t j = 0; j <= N; ++j) w(k, j) = w(k, j) - f * w(i, j);
        }
    }
}

// A random Gaussian system: every coefficient and right-hand side drawn from the standard
// normal distribution, as N rows of N + 1 values (row-major). Its pivots are seldom on the
// diagonal, and a textbook elimination of it loses digits.
inline std::vector<double> Gaussian_System(std::int32_t N, std::mt19937_64& rng) {
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> a(static_cast<std::size_t>(N) * static_cast<std::size_t>(N + 1));
    for (double& v : a) v = normal(rng);
    return a;
}

// A well-conditioned system: a random matrix made diagonally dominant, and b = A·x for a random
// x, as N rows of N + 1 values (row-major).
inline std::vector<double> Random_System(std::int32_t N, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const std::size_t rows = static_cast<std::size_t>(N);
    const std::size_t columns = rows + 1;
    std::vector<double> a(rows * columns);
    std::vector<double> x(rows);
    for (double& v : x) v = 10.0 * u(rng);
    for (std::int32_t i = 0; i < N; ++i) {
        double b = 0.0;
        for (std::int32_t j = 0; j < N; ++j) {
            double v = u(rng);
            if (i == j) v += v < 0 ? -double(N) : double(N);
            a[static_cast<std::size_t>(i) * columns + static_cast<std::size_t>(j)] = v;
            b += v * x[static_cast<std::size_t>(j)];
        }
        a[static_cast<std::size_t>(i) * columns + rows] = b;
    }
    return a;
}

// Systems that reach every branch of the kernels, as N rows of N + 1 values (row-major):
// flavour 0 is Random_System; 1 sparse small integers, so that pivots are zero, rows are
// exchanged (also in the middle of a panel) and some systems are singular; 2 a random system
// sprinkled with signed zeros, infinities, NaNs, subnormals and huge values; 3 a Gaussian system
// (pivots off the diagonal); 4 a Gaussian system sprinkled as flavour 2.
inline std::vector<double> Varied_System(std::int32_t N, int flavour, std::mt19937_64& rng) {
    std::vector<double> a = flavour >= 3 ? Gaussian_System(N, rng) : Random_System(N, rng);
    std::uniform_int_distribution<int> pick(0, 9);
    const double special[] = {0.0,
                              -0.0,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              4.9e-324,
                              -1e-310,
                              1e300,
                              -1e300};
    for (double& v : a) {
        if (flavour == 1) {
            const int d = pick(rng);
            v = d < 6 ? (d % 2 ? -0.0 : 0.0) : double(d - 7);
        } else if (flavour == 2 || flavour == 4) {
            if (pick(rng) == 0) v = special[pick(rng) % 9];
        }
    }
    return a;
}

// The bit pattern, except that every NaN reads as the default one: where two NaNs of opposite
// sign meet in one product, the sign of the result follows the operand order the compiler
// picked for that instruction, which no path controls. Every other value must match exactly.
inline std::uint64_t Value_Bits(double x) {
    return std::isnan(x) ? 0xfff8000000000000ull : Bits_Of(x);
}

}  // namespace ck_test

#endif
