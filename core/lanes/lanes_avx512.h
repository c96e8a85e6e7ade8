// The lanes of AVX-512 (-mavx512f): the unit's processor test, and in a translation unit
// compiled for AVX-512 the vectors of eight doubles and their register count. Included by
// lanes/lanes.h; outside a translation unit compiled for AVX-512 it defines the processor test
// and CK_LANES_OF_EIGHT = 0.
#ifndef CELLKITS_CORE_LANES_LANES_AVX512_H
#define CELLKITS_CORE_LANES_LANES_AVX512_H

#include "lanes/lanes_avx2.h"
#include "lanes/processor.h"

namespace cellkits {
namespace lanes {
namespace avx512 {
namespace {

// The register state AVX-512's vectors need the system to save: AVX's, and AVX-512's opmask
// and upper registers.
constexpr std::uint64_t SAVED_STATE = 0xe6;

// Whether this processor and its operating system run AVX-512F (and AVX2, whose lanes the
// AVX-512 kernels use too), the system saving every register of both.
inline bool Processor_Runs() {
    const Processor_Features features = Features();
    return avx2::Processor_Runs(features) && (features.leaf7_ebx & bit_AVX512F) &&
           (Saved_Register_State(features) & SAVED_STATE) == SAVED_STATE;
}

}  // namespace
}  // namespace avx512
}  // namespace lanes
}  // namespace cellkits

#ifdef __AVX512F__
#  define CK_LANES_OF_EIGHT 1

namespace cellkits {
namespace lanes {
namespace {

template <>
struct Vector_Of<8> {
    typedef double Type __attribute__((vector_size(64)));
    typedef unsigned long long Bits __attribute__((vector_size(64)));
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
