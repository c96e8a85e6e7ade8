// seqdemo and seqdemotwin (one program under two names): the element-wise sum of
// {1, 2, 3, 4} and {5, 6, 7, 8} and the mean of that sum.

#include <cstdint>
#include <cstdio>

#include "series/series.h"

int main() {
    const double A[] = {1.0, 2.0, 3.0, 4.0};
    const double B[] = {5.0, 6.0, 7.0, 8.0};
    double C[4];
    const std::int32_t n = 4;

    cellkits::Calculate_Vector_Sum(A, B, C, n);
    const double avg = cellkits::Calculate_Vector_Average(C, n);

    std::printf("Col_C[0] = %lf\n", C[0]);
    std::printf("Col_C[1] = %lf\n", C[1]);
    std::printf("Col_C[2] = %lf\n", C[2]);
    std::printf("Col_C[3] = %lf\n", C[3]);
    std::printf("Vector Average = %lf\n", avg);
    return 0;
}
