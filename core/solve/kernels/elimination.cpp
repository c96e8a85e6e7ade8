// Which elimination kernel runs, for the textbook elimination and the one that chooses its
// pivots: the vector unit found once per process, the unrolled kernels of small systems, and the
// table of the blocked kernels of each unit (compiled in elimination_<unit>.cpp and
// pivoted_elimination_<unit>.cpp).

#include "elimination.h"

// Only x86 has units beyond the two-lane one; elsewhere (WebAssembly) the two-lane kernels,
// named SSE2's, are the only ones built.
#if defined(__i386__) || defined(__x86_64__)
#  define CK_WIDER_UNITS 1
#  include <cpuid.h>
#else
#  define CK_WIDER_UNITS 0
#endif

#include <atomic>
#include <cstdint>

#include "elimination_steps.h"
#include "pivot_choice.h"
#include "pivoted_elimination.h"
#include "solve/work_matrix.h"

namespace cellkits {
namespace elimination {

namespace {

#if CK_WIDER_UNITS
// The register state the operating system saves for every thread (XCR0): vector registers a
// processor has are usable only if it does.
std::uint64_t Saved_Register_State() {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (std::uint64_t{high} << 32) | low;
}

constexpr std::uint64_t XMM_YMM_STATE = 0x6;  // SSE and AVX registers
constexpr std::uint64_t ZMM_STATE = 0xe6;     // … and AVX-512's opmask and upper registers

// Asks the processor itself (CPUID), so that nothing is set up at library load.
bool Processor_Runs(Vector_Unit unit) {
    if (unit == Vector_Unit::SSE2) return true;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    if (!(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
    const std::uint64_t state = Saved_Register_State();
    if ((state & XMM_YMM_STATE) != XMM_YMM_STATE) return false;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    if (unit == Vector_Unit::AVX2) return (b & bit_AVX2) != 0;
    return (b & bit_AVX2) != 0 && (b & bit_AVX512F) != 0 && (state & ZMM_STATE) == ZMM_STATE;
}
#else
bool Processor_Runs(Vector_Unit unit) { return unit == Vector_Unit::SSE2; }
#endif

Vector_Unit Find_Widest_Vector_Unit() {
    if (AVX512_KERNELS_BUILT && Processor_Runs(Vector_Unit::AVX512)) return Vector_Unit::AVX512;
    if (Processor_Runs(Vector_Unit::AVX2)) return Vector_Unit::AVX2;
    return Vector_Unit::SSE2;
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
            return;
    }
}

// The SSE2 copy into a work area: the work matrix's own, with the same signature as the units'.
void Load_Rows_SSE2(const double* M, Index R, Index C, double* W, Index L) {
    cellkits::Load_Rows(M, static_cast<std::int32_t>(R), static_cast<std::int32_t>(C), W, L);
}

// The kernels of each vector unit, in the order of Vector_Unit: the one place that names them.
// Without CK_AVX512 the AVX-512 kernels are not built (no test here can run them), and the AVX2
// kernels serve the processors that have AVX-512.
// The pivoted elimination has no AVX-512 kernels: AVX2's serve those processors.
#if CK_WIDER_UNITS
const Unit_Kernels KERNELS[] = {
    {Eliminate_Rows_Leaving_Unit_Columns_SSE2, Eliminate_Columns_SSE2, Load_Rows_SSE2,
     Eliminate_Rows_Pivoted_Leaving_Unit_Columns_SSE2, Eliminate_Columns_Pivoted_SSE2},
    {Eliminate_Rows_Leaving_Unit_Columns_AVX2, Eliminate_Columns_AVX2, Load_Rows_AVX2,
     Eliminate_Rows_Pivoted_Leaving_Unit_Columns_AVX2, Eliminate_Columns_Pivoted_AVX2},
#  ifdef CK_AVX512
    {Eliminate_Rows_Leaving_Unit_Columns_AVX512, Eliminate_Columns_AVX512, Load_Rows_AVX512,
     Eliminate_Rows_Pivoted_Leaving_Unit_Columns_AVX2, Eliminate_Columns_Pivoted_AVX2},
#  else
    {Eliminate_Rows_Leaving_Unit_Columns_AVX2, Eliminate_Columns_AVX2, Load_Rows_AVX2,
     Eliminate_Rows_Pivoted_Leaving_Unit_Columns_AVX2, Eliminate_Columns_Pivoted_AVX2},
#  endif
};
#else
const Unit_Kernels TWO_LANES = {Eliminate_Rows_Leaving_Unit_Columns_SSE2, Eliminate_Columns_SSE2,
                                Load_Rows_SSE2, Eliminate_Rows_Pivoted_Leaving_Unit_Columns_SSE2,
                                Eliminate_Columns_Pivoted_SSE2};
const Unit_Kernels KERNELS[] = {TWO_LANES, TWO_LANES, TWO_LANES};
#endif

}  // namespace

const Unit_Kernels& Kernels_Of(Vector_Unit unit) { return KERNELS[static_cast<int>(unit)]; }

bool Vector_Unit_Available(Vector_Unit unit) {
    return (unit != Vector_Unit::AVX512 || AVX512_KERNELS_BUILT) && Processor_Runs(unit);
}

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

void Eliminate_Small(double* A, std::int32_t N, Index row_step, Index column_step) {
    Eliminate_Small_With<Textbook_Pivot>(A, N, row_step, column_step);
}

void Eliminate_Small_Pivoted(double* A, std::int32_t N, Index row_step, Index column_step) {
    Eliminate_Small_With<Largest_Pivot>(A, N, row_step, column_step);
}

Index Eliminate_Rows_Leaving_Unit_Columns(Vector_Unit unit, double* W, std::int32_t N, Index L) {
    return Kernels_Of(unit).eliminate_rows_leaving_unit_columns(W, N, L);
}

void Eliminate_Rows(Vector_Unit unit, double* W, std::int32_t N, Index L) {
    Fill_Reduced_Columns(View{W, L, 1}, N, Eliminate_Rows_Leaving_Unit_Columns(unit, W, N, L));
}

void Load_Rows_For_Unit(Vector_Unit unit, const double* M, std::int32_t R, std::int32_t C,
                        double* W, Index L) {
    Kernels_Of(unit).load_rows(M, R, C, W, L);
}

void Fill_Unit_Columns(double* M, std::int32_t N, Index S, Index done) {
    Fill_Reduced_Columns(View{M, 1, S}, N, done);
}

void Eliminate_Columns(Vector_Unit unit, double* M, std::int32_t N, Index S) {
    Kernels_Of(unit).eliminate_columns(M, N, S);
}

Index Eliminate_Rows_Pivoted_Leaving_Unit_Columns(Vector_Unit unit, double* W, std::int32_t N,
                                                  Index L) {
    return Kernels_Of(unit).eliminate_rows_pivoted_leaving_unit_columns(W, N, L);
}

void Eliminate_Rows_Pivoted(Vector_Unit unit, double* W, std::int32_t N, Index L) {
    Fill_Reduced_Columns(View{W, L, 1}, N,
                         Eliminate_Rows_Pivoted_Leaving_Unit_Columns(unit, W, N, L));
}

void Eliminate_Columns_Pivoted(Vector_Unit unit, double* M, std::int32_t N, Index S) {
    Kernels_Of(unit).eliminate_columns_pivoted(M, N, S);
}

}  // namespace elimination
}  // namespace cellkits
