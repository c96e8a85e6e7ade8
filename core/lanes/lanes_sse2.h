// The lanes of SSE2, which every target has (32-bit Windows included, where the tree is built
// with -msse2 -mfpmath=sse): vectors of two doubles. Included by lanes/lanes.h.
#ifndef CELLKITS_CORE_LANES_LANES_SSE2_H
#define CELLKITS_CORE_LANES_LANES_SSE2_H

namespace cellkits {
namespace lanes {
namespace {

template <>
struct Vector_Of<2> {
    typedef double Type __attribute__((vector_size(16)));
    // xmm0–xmm15 on x86-64, xmm0–xmm7 on 32-bit x86.
    static constexpr int REGISTERS = sizeof(void*) == 8 ? 16 : 8;
    static inline __attribute__((always_inline)) Type Splat(double x) { return Type{x, x}; }
};

}  // namespace
}  // namespace lanes
}  // namespace cellkits

#endif
