// Which elimination kernel runs, for either choice of pivot: the vector unit found once per
// process, the size from which each unit's kernels serve, the unrolled kernels of small systems,
// and the table of the blocked kernels of each unit (each unit's row compiled in unit_kernels.cpp
// for that unit alone). Every list here is written from the one list of units
// (lanes/vector_units.h).

#include "elimination.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "elimination_steps.h"
#include "kernel_table.h"
#include "lanes/lanes.h"
#include "pivot_choice.h"

namespace cellkits {
namespace elimination {

namespace {

// A unit's entry in the lists below, in the order of Vector_Unit.
struct Unit_Entry {
    const Unit_Kernels* kernels;
    const char* name;
    bool (*processor_runs)();
    Vector_Unit narrower;  // whose kernels serve systems of fewer than `below` equations
    Index below;
};

const Unit_Entry UNITS[] = {
#define CK_UNIT_ENTRY(NAME, name, LANES, NARROWER, BELOW) \
  {&name::KERNELS, #name, lanes::name::Processor_Runs, Vector_Unit::NARROWER, BELOW},
    CK_VECTOR_UNITS(CK_UNIT_ENTRY)
#undef CK_UNIT_ENTRY
};

constexpr std::size_t UNIT_COUNT = sizeof VECTOR_UNITS / sizeof VECTOR_UNITS[0];
static_assert(sizeof UNITS / sizeof UNITS[0] == UNIT_COUNT, "the table has a row per vector unit");
static_assert(static_cast<int>(Pivoting::TEXTBOOK) == 0 && static_cast<int>(Pivoting::LARGEST) == 1,
              "a row holds each choice of pivot's kernels in the order of Pivoting");

const Unit_Entry& Entry_Of(Vector_Unit unit) { return UNITS[static_cast<std::size_t>(unit)]; }

const Pivot_Kernels& Kernels_Of(Vector_Unit unit, Pivoting pivoting) {
    return Entry_Of(unit).kernels->of[static_cast<int>(pivoting)];
}

// The widest unit whose processor test passes; SSE2, the first, always does.
Vector_Unit Find_Widest_Vector_Unit() {
    Vector_Unit widest = VECTOR_UNITS[0];
    for (Vector_Unit unit : VECTOR_UNITS)
        if (Entry_Of(unit).processor_runs()) widest = unit;
    return widest;
}

// Each size and layout out of line, a function of its own: inlined into one switch they made
// every call save and restore every register the largest of them uses (on 64-bit Windows, where
// xmm6–xmm15 are the callee's to keep, ten vector registers for a 3 × 4 system).
template <Index N, class Pivot, class Matrix>
__attribute__((noinline)) void Eliminate_Small_Out_Of_Line(const Matrix& m) {
    Eliminate_Unrolled<N, Pivot>(m);
}

template <Index N, class Pivot>
void Eliminate_Small_Of_Size(double* A, Index row_step, Index column_step) {
    if (row_step == 1 && column_step == N + 1)
        Eliminate_Small_Out_Of_Line<N, Pivot>(Fixed_Columns<N>{A});
    else
        Eliminate_Small_Out_Of_Line<N, Pivot>(View{A, row_step, column_step});
}

// The unrolled kernel of N equations (1 ≤ N ≤ SMALL_SYSTEM) with the pivot choice Pivot.
template <class Pivot>
void Eliminate_Small_With(double* A, std::int32_t N, Index row_step, Index column_step) {
    static_assert(SMALL_SYSTEM == 6, "a case for every size of small system, 1 … SMALL_SYSTEM");
    switch (N) {
        case 1:
            return Eliminate_Small_Of_Size<1, Pivot>(A, row_step, column_step);
        case 2:
            return Eliminate_Small_Of_Size<2, Pivot>(A, row_step, column_step);
        case 3:
            return Eliminate_Small_Of_Size<3, Pivot>(A, row_step, column_step);
        case 4:
            return Eliminate_Small_Of_Size<4, Pivot>(A, row_step, column_step);
        case 5:
            return Eliminate_Small_Of_Size<5, Pivot>(A, row_step, column_step);
        case 6:
            return Eliminate_Small_Of_Size<6, Pivot>(A, row_step, column_step);
        default:
            // Never reached: every caller serves only 1 … SMALL_SYSTEM equations here.
            __builtin_trap();
    }
}

}  // namespace

const char* Unit_Name(Vector_Unit unit) { return Entry_Of(unit).name; }

bool Vector_Unit_Available(Vector_Unit unit) { return Entry_Of(unit).processor_runs(); }

Vector_Unit Widest_Vector_Unit() {
    // 0 until the first call has looked; then 1 + the unit. Constant-initialised, so nothing
    // runs when the library is loaded.
    static std::atomic<int> known{0};
    int unit = known.load(std::memory_order_relaxed);
    if (unit == 0) {
        unit = 1 + static_cast<int>(Find_Widest_Vector_Unit());
        known.store(unit, std::memory_order_relaxed);
    }
    return static_cast<Vector_Unit>(unit - 1);
}

Vector_Unit Unit_For(Vector_Unit widest, Index N) {
    Vector_Unit unit = widest;
    while (N < Entry_Of(unit).below) unit = Entry_Of(unit).narrower;
    return unit;
}

template <Pivoting PIVOTING>
void Eliminate_Small(double* A, std::int32_t N, Index row_step, Index column_step) {
    using Pivot = std::conditional_t<PIVOTING == Pivoting::LARGEST, Largest_Pivot, Textbook_Pivot>;
    Eliminate_Small_With<Pivot>(A, N, row_step, column_step);
}

template void Eliminate_Small<Pivoting::TEXTBOOK>(double*, std::int32_t, Index, Index);
template void Eliminate_Small<Pivoting::LARGEST>(double*, std::int32_t, Index, Index);

Index Eliminate_Rows_Leaving_Unit_Columns(Vector_Unit unit, Pivoting pivoting, double* W,
                                          std::int32_t N, Index L) {
    return Kernels_Of(unit, pivoting).eliminate_rows_leaving_unit_columns(W, N, L);
}

void Eliminate_Rows(Vector_Unit unit, Pivoting pivoting, double* W, std::int32_t N, Index L) {
    Fill_Reduced_Columns(View{W, L, 1}, N,
                         Eliminate_Rows_Leaving_Unit_Columns(unit, pivoting, W, N, L));
}

void Load_Rows_For_Unit(Vector_Unit unit, const double* M, std::int32_t R, std::int32_t C,
                        double* W, Index L) {
    Entry_Of(unit).kernels->load_rows(M, R, C, W, L);
}

void Fill_Unit_Columns(double* M, std::int32_t N, Index S, Index done) {
    Fill_Reduced_Columns(View{M, 1, S}, N, done);
}

void Eliminate_Columns(Vector_Unit unit, Pivoting pivoting, double* M, std::int32_t N, Index S) {
    Kernels_Of(unit, pivoting).eliminate_columns(M, N, S);
}

}  // namespace elimination
}  // namespace cellkits
