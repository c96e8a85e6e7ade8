// Gauss-Jordan elimination, its printed form, and the solve of a worksheet's system.

#include "solve/gauss_jordan.h"
#include "solve/solve.h"
#include "solve/work_matrix.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

#include "elimination.h"

namespace cellkits {

namespace {

// Prints N rows of N + 1 values, element (r, c) at A[r·row_step + c·column_step]. A NaN is
// printed without its sign bit: the C libraries of the targets disagree on whether a NaN with
// the sign bit set reads "-nan" or "nan", and the text must be the same everywhere.
// Out of line, so that a silent call does not save the registers its loops use.
__attribute__((noinline)) void Print_Block(const double* A, std::int32_t N, Index row_step,
                                           Index column_step) {
    std::printf("Solution is \n");
    for (Index r = 0; r < N; ++r) {
        for (Index c = 0; c <= N; ++c) {
            const double v = A[r * row_step + c * column_step];
            std::printf("%8.3f\t", std::isnan(v) ? std::fabs(v) : v);
        }
        std::printf("\n");
    }
}

// The vector unit whose kernels serve a system of N equations on this processor.
elimination::Vector_Unit Serving_Unit(Index N) {
    return elimination::Unit_For(elimination::Widest_Vector_Unit(), N);
}

// Systems of fewer than L equations in a work area of L × L doubles in the call's automatic
// storage, row-major with row length L: the R + 1 columns the elimination works on travel there
// and back (any further columns would be copied out and back unchanged). The work matrix is the
// one of L = WORK_DIM; systems of fewer than SMALL_AREA equations take a smaller area, with the
// same copies and the same arithmetic. Each size is a function of its own, so that only the
// frame a call needs is set up: Windows probes a frame page by page on every call, 20 pages for
// the work matrix.
constexpr std::int32_t SMALL_AREA = 32;

// The unit columns the elimination leaves to be written from column 0 are not copied back: they
// are written straight into M from its column 0 once that is back, contiguous stores in place of
// a transposing copy of nearly the whole block.
template <std::int32_t L, elimination::Pivoting PIVOTING>
__attribute__((noinline)) void Solve_In_Work_Area(double* M, std::int32_t R) {
    alignas(64) double W[std::size_t{L} * std::size_t{L}];
    const elimination::Vector_Unit unit = Serving_Unit(R);
    elimination::Load_Rows_For_Unit(unit, M, R, R + 1, W, L);
    const Index done = elimination::Eliminate_Rows_Leaving_Unit_Columns(unit, PIVOTING, W, R, L);
    if (done > 1) {
        const Index S = Column_Stride(R);
        Store_Rows(W, L, R, 1, M);
        Store_Rows(W + done, L, R, static_cast<std::int32_t>(R + 1 - done), M + done * S);
        elimination::Fill_Unit_Columns(M, R, S, done);
    } else {
        Store_Rows(W, L, R, R + 1, M);
    }
}

// The solve of R equations in the spreadsheet matrix M, each size where it is served best, for
// either choice of pivot: where they stand up to SMALL_SYSTEM equations, by code unrolled for
// their size (no work area to set up for a dozen elements); in a work area below WORK_DIM; in
// the caller's array beyond (too large for a work-matrix row).
template <elimination::Pivoting PIVOTING>
void Solve(double* M, std::int32_t R, Solution_Echo echo) {
    const Index S = Column_Stride(R);
    if (R <= elimination::SMALL_SYSTEM) {
        elimination::Eliminate_Small<PIVOTING>(M, R, 1, S);
    } else if (R < SMALL_AREA) {
        Solve_In_Work_Area<SMALL_AREA, PIVOTING>(M, R);
    } else if (R < WORK_DIM) {
        Solve_In_Work_Area<WORK_DIM, PIVOTING>(M, R);
    } else {
        elimination::Eliminate_Columns(Serving_Unit(R), PIVOTING, M, R, S);
    }
    if (echo == Solution_Echo::PRINTED) {
        Print_Block(M, R, 1, S);
        // The printed matrix has reached the host's standard output when the call returns.
        std::fflush(stdout);
    }
}

}  // namespace

void GJ_Elimination(double* W, std::int32_t N, std::int32_t L) {
    using elimination::Pivoting;
    if (N < 1) return;
    if (N <= elimination::SMALL_SYSTEM)
        return elimination::Eliminate_Small<Pivoting::TEXTBOOK>(W, N, L, 1);
    elimination::Eliminate_Rows(Serving_Unit(N), Pivoting::TEXTBOOK, W, N, L);
}

void GJ_Elimination_In_Columns(double* M, std::int32_t N, std::ptrdiff_t S) {
    using elimination::Pivoting;
    if (N < 1) return;
    if (N <= elimination::SMALL_SYSTEM)
        return elimination::Eliminate_Small<Pivoting::TEXTBOOK>(M, N, 1, S);
    elimination::Eliminate_Columns(Serving_Unit(N), Pivoting::TEXTBOOK, M, N, S);
}

void Print_Solution(const double* W, std::int32_t N, std::int32_t L) { Print_Block(W, N, L, 1); }

void GJ_Elimination_Main(double* M, std::int32_t R, std::int32_t C, Solution_Echo echo) {
    // Column R is the last one the elimination reads; with fewer columns it would work on
    // values the caller never supplied.
    if (R < 1 || C < Column_Stride(R)) return;
    Solve<elimination::Pivoting::TEXTBOOK>(M, R, echo);
}

void GJ_Elimination_Pivoted(double* M, std::int32_t R, std::int32_t C) {
    if (R < 1 || C < Column_Stride(R)) return;
    Solve<elimination::Pivoting::LARGEST>(M, R, Solution_Echo::SILENT);
}

}  // namespace cellkits
