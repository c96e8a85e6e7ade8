// The lanes of SSE2, which every x86 target has (32-bit Windows included, where the tree is built
// with -msse2 -mfpmath=sse): vectors of two doubles, their register count, and the unit's
// processor test. Included by lanes/lanes.h. A processor without SSE2 (WebAssembly, whose 128-bit
// vectors hold two doubles too) has the same two-lane vectors, as the one unit of its build, with
// the generic shuffle in place of SSE2's unpack instructions.
#ifndef CELLKITS_CORE_LANES_LANES_SSE2_H
#define CELLKITS_CORE_LANES_LANES_SSE2_H

#ifdef __SSE2__
#  include <emmintrin.h>
#endif

namespace cellkits {
namespace lanes {

namespace sse2 {
namespace {
// Every processor of every target runs the two-lane vectors (SSE2 on x86).
inline bool Processor_Runs() { return true; }
}  // namespace
}  // namespace sse2

namespace {

template <>
struct Vector_Of<2> {
    typedef double Type __attribute__((vector_size(16)));
    typedef unsigned long long Bits __attribute__((vector_size(16)));
    // xmm0–xmm15 on x86-64, xmm0–xmm7 on 32-bit x86.
    static constexpr int REGISTERS = sizeof(void*) == 8 ? 16 : 8;
    static inline __attribute__((always_inline)) Type Splat(double x) { return Type{x, x}; }
};

// Two vectors of two doubles, a and b, as their first lanes {a0, b0} and their second lanes
// {a1, b1}: two elements of two columns brought across into two rows. Moves bits only. SSE2's
// own unpack instructions, which GCC schedules without the register copy it gives a generic
// shuffle of two lanes (a few nanoseconds on the work-matrix copies of a small solve).
#ifdef __SSE2__
CK_LANE_OP Vector_Of<2>::Type First_Lanes(Vector_Of<2>::Type a, Vector_Of<2>::Type b) {
    return Vector_Of<2>::Type(_mm_unpacklo_pd(__m128d(a), __m128d(b)));
}
CK_LANE_OP Vector_Of<2>::Type Second_Lanes(Vector_Of<2>::Type a, Vector_Of<2>::Type b) {
    return Vector_Of<2>::Type(_mm_unpackhi_pd(__m128d(a), __m128d(b)));
}
#else
CK_LANE_OP Vector_Of<2>::Type First_Lanes(Vector_Of<2>::Type a, Vector_Of<2>::Type b) {
    return __builtin_shufflevector(a, b, 0, 2);
}
CK_LANE_OP Vector_Of<2>::Type Second_Lanes(Vector_Of<2>::Type a, Vector_Of<2>::Type b) {
    return __builtin_shufflevector(a, b, 1, 3);
}
#endif

}  // namespace
}  // namespace lanes
}  // namespace cellkits

#endif
