// The lanes of AVX-512 (-mavx512f): vectors of eight doubles. Included by lanes/lanes.h; outside
// a translation unit compiled for AVX-512 it defines nothing but CK_LANES_OF_EIGHT = 0.
#ifndef CELLKITS_CORE_LANES_LANES_AVX512_H
#define CELLKITS_CORE_LANES_LANES_AVX512_H

#ifdef __AVX512F__
#  define CK_LANES_OF_EIGHT 1

namespace cellkits {
namespace lanes {
namespace {

template <>
struct Vector_Of<8> {
    typedef double Type __attribute__((vector_size(64)));
    // zmm0–zmm31 on x86-64; 32-bit x86 has zmm0–zmm7 only.
    static constexpr int REGISTERS = sizeof(void*) == 8 ? 32 : 8;
    static inline __attribute__((always_inline)) Type Splat(double x) {
        return Type{x, x, x, x, x, x, x, x};
    }
};

}  // namespace
}  // namespace lanes
}  // namespace cellkits

#else
#  define CK_LANES_OF_EIGHT 0
#endif

#endif
