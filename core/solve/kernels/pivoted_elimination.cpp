// Which kernel of the elimination that chooses its pivots runs: the unrolled kernel of small
// systems, and the kernels of each unit (compiled in pivoted_elimination_<unit>.cpp).

#include "pivoted_elimination.h"

#include "elimination_steps.h"
#include "pivot_choice.h"

namespace cellkits {
namespace elimination {

namespace {

// Each size and layout out of line, as the textbook elimination's small kernels are.
template <Index N, class Matrix>
__attribute__((noinline)) void Eliminate_Small_Pivoted_Out_Of_Line(const Matrix& m) {
    // Naming Largest_Pivot replaces the default Textbook_Pivot, which would keep row i whenever
    // its element is not zero. A first column of 1, −3, 3 thus takes row 1: −3 and 3 tie in
    // magnitude and the earlier row wins.
    Eliminate_Unrolled<N, Largest_Pivot>(m);
}

template <Index N>
void Eliminate_Small_Pivoted_Of_Size(double* A, Index row_step, Index column_step) {
    // With these steps the stride is a compile-time constant: for N = 3, element (1, 2) is base[1
    // + 2·4] = base[9]. Other layouts multiply by both steps at run time.
    if (row_step == 1 && column_step == N + 1)
        Eliminate_Small_Pivoted_Out_Of_Line<N>(Fixed_Columns<N>{A});
    else
        Eliminate_Small_Pivoted_Out_Of_Line<N>(View{A, row_step, column_step});
}

}  // namespace

Vector_Unit Pivoted_Vector_Unit(Vector_Unit widest) {
    return widest == Vector_Unit::SSE2 ? Vector_Unit::SSE2 : Vector_Unit::AVX2;
}

void Eliminate_Small_Pivoted(double* A, std::int32_t N, std::ptrdiff_t row_step,
                             std::ptrdiff_t column_step) {
    // Turns the run-time N into the template argument that the unrolling needs.
    switch (N) {
        case 1:
            return Eliminate_Small_Pivoted_Of_Size<1>(A, row_step, column_step);
        case 2:
            return Eliminate_Small_Pivoted_Of_Size<2>(A, row_step, column_step);
        case 3:
            return Eliminate_Small_Pivoted_Of_Size<3>(A, row_step, column_step);
        case 4:
            return Eliminate_Small_Pivoted_Of_Size<4>(A, row_step, column_step);
        case 5:
            return Eliminate_Small_Pivoted_Of_Size<5>(A, row_step, column_step);
        case 6:
            return Eliminate_Small_Pivoted_Of_Size<6>(A, row_step, column_step);
        // An N outside 1 … 6 leaves the matrix untouched, and the caller is not told.
        default:
            return;
    }
}

Index Eliminate_Rows_Pivoted_Leaving_Unit_Columns(Vector_Unit unit, double* W, std::int32_t N,
                                                  std::ptrdiff_t L) {
    if (Pivoted_Vector_Unit(unit) == Vector_Unit::AVX2)
        return Eliminate_Rows_Pivoted_Leaving_Unit_Columns_AVX2(W, N, L);
    return Eliminate_Rows_Pivoted_Leaving_Unit_Columns_SSE2(W, N, L);
}

void Eliminate_Rows_Pivoted(Vector_Unit unit, double* W, std::int32_t N, std::ptrdiff_t L) {
    // The elimination is an argument, so it has finished before the fill reads column 0. The fill
    // stops short of column N, which keeps the solutions or their NaNs.
    Fill_Reduced_Columns(View{W, L, 1}, N,
                         Eliminate_Rows_Pivoted_Leaving_Unit_Columns(unit, W, N, L));
}

void Eliminate_Columns_Pivoted(Vector_Unit unit, double* M, std::int32_t N, std::ptrdiff_t S) {
    // Without this return the SSE2 kernel would run again on the reduced matrix.
    if (Pivoted_Vector_Unit(unit) == Vector_Unit::AVX2)
        return Eliminate_Columns_Pivoted_AVX2(M, N, S);
    Eliminate_Columns_Pivoted_SSE2(M, N, S);
}

}  // namespace elimination
}  // namespace cellkits
