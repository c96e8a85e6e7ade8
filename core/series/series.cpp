// Series routines: element-wise sum, mean, and the staged and mixed forms built on them.

#include "series/series.h"

#include <cstddef>
#include <cstring>

#include "series/mean_of_sum.h"
#include "storage/work_storage.h"

namespace cellkits {

namespace {

// s + x[0] + x[1] + … + x[n − 1], added one element at a time in increasing index order.
// The order is part of the result: regrouping the additions (pairwise, or in several vector
// lanes) rounds differently, so this loop is kept strictly sequential. Without -ffast-math the
// compiler may not reassociate floating-point additions, so a plain loop is exactly that.
double Add_In_Order(double s, const double* x, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) s = s + x[i];
    return s;
}

// Copies of at most this many doubles go element by element (vectorised): the compiler makes a
// longer one a string move, which is faster there but whose start-up costs more than a short
// series' whole arithmetic.
constexpr std::int32_t SHORT_COPY = 32;

}  // namespace

void Calculate_Vector_Sum(const double* a, const double* b, double* c, std::int32_t n) {
    // Each c[i] depends only on a[i] and b[i], so this loop may be vectorised; the compiler
    // checks at run time whether c overlaps a or b and keeps the element order when it does.
    for (std::int32_t i = 0; i < n; ++i) c[i] = a[i] + b[i];
}

double Calculate_Vector_Average(const double* x, std::int32_t n) {
    return Mean_Of_Sum(Add_In_Order(0.0, x, n), n);
}

void Copy_Vector(const double* source, double* destination, std::int32_t n) {
    if (n <= SHORT_COPY) {
        for (std::int32_t i = 0; i < n; ++i) destination[i] = source[i];
    } else {
        std::memcpy(destination, source, sizeof(double) * static_cast<std::size_t>(n));
    }
}

double C_Vector_Main(const double* a, const double* b, double* c, std::int32_t n) {
    double A[WORK_DIM];
    double B[WORK_DIM];
    double S[WORK_DIM];
    // One block of at most WORK_DIM elements at a time. Both inputs of a block are copied in
    // before its sums are copied out, and later blocks only read indices beyond those written,
    // so c may be the same storage as a or b. The running sum of the mean is carried from
    // block to block, so it is the same in-order sum as over the whole series.
    double s = 0.0;
    // (done + m never exceeds n, so the index cannot overflow even for the largest count.)
    for (std::int32_t done = 0, m = 0; done < n; done += m) {
        m = n - done < WORK_DIM ? n - done : WORK_DIM;
        Copy_Vector(a + done, A, m);
        Copy_Vector(b + done, B, m);
        Calculate_Vector_Sum(A, B, S, m);
        Copy_Vector(S, c + done, m);
        s = Add_In_Order(s, S, m);
    }
    return Mean_Of_Sum(s, n);
}

void Calculations_with_Columns(const std::int32_t* k, const double* x, std::int32_t n, double* c,
                               double* mean) {
    // Every 32-bit integer is exactly representable as a double: the conversion never rounds.
    for (std::int32_t i = 0; i < n; ++i) c[i] = static_cast<double>(k[i]) + x[i];
    *mean = Calculate_Vector_Average(c, n);
}

}  // namespace cellkits
