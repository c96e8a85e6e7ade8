// The lanes of AVX2 (-mavx2; AVX-512 has them too): the unit's processor test, and in a
// translation unit compiled for AVX: vectors of four doubles, their register count, their
// transposition in registers, and the masked loads and lane-wise stores the caller's-array
// kernel takes the ends of its runs of rows with. Included by lanes/lanes.h; outside a
// translation unit compiled for AVX it defines the processor test and CK_LANES_OF_FOUR = 0.
#ifndef CELLKITS_CORE_LANES_LANES_AVX2_H
#define CELLKITS_CORE_LANES_LANES_AVX2_H

#include "lanes/processor.h"

namespace cellkits {
namespace lanes {
namespace avx2 {
namespace {

// The register state AVX2's vectors need the system to save: SSE's and AVX's registers.
constexpr std::uint64_t SAVED_STATE = 0x6;

// Whether this processor and its operating system run AVX2: AVX and AVX2, and the system saves
// the registers.
inline bool Processor_Runs(const Processor_Features& features) {
    return (features.leaf1_ecx & bit_AVX) && (features.leaf7_ebx & bit_AVX2) &&
           (Saved_Register_State(features) & SAVED_STATE) == SAVED_STATE;
}
inline bool Processor_Runs() { return Processor_Runs(Features()); }

}  // namespace
}  // namespace avx2
}  // namespace lanes
}  // namespace cellkits

#ifdef __AVX__
#  define CK_LANES_OF_FOUR 1

#  include <immintrin.h>

namespace cellkits {
namespace lanes {
namespace {

template <>
struct Vector_Of<4> {
    typedef double Type __attribute__((vector_size(32)));
    typedef unsigned long long Bits __attribute__((vector_size(32)));
    // ymm0–ymm15 on x86-64, ymm0–ymm7 on 32-bit x86.
    static constexpr int REGISTERS = sizeof(void*) == 8 ? 16 : 8;
    static inline __attribute__((always_inline)) Type Splat(double x) { return Type{x, x, x, x}; }
};

using Four = Vector_Of<4>::Type;
using Four_Bits = long long __attribute__((vector_size(32)));

// Four vectors of four doubles transposed into out[0 … 3]: lane j of vector i to lane i of
// out[j]. Moves bits only. (__builtin_shufflevector is understood by GCC and Clang alike.) The
// vectors come by value and leave through `out`, so that an instrumented build gives them no
// place in the frame.
CK_LANE_OP void Transpose_Four(Four v0, Four v1, Four v2, Four v3, Four* out) {
    const auto t0 = __builtin_shufflevector(v0, v1, 0, 4, 2, 6);
    const auto t1 = __builtin_shufflevector(v0, v1, 1, 5, 3, 7);
    const auto t2 = __builtin_shufflevector(v2, v3, 0, 4, 2, 6);
    const auto t3 = __builtin_shufflevector(v2, v3, 1, 5, 3, 7);
    out[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    out[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    out[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    out[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// A lane mask as the masked loads and stores take it: all ones in the lanes given, held as
// plain integers, so that nothing on the stack needs a 32-byte boundary (the Windows ABIs do not
// keep the stack on one).
struct Lane_Mask {
    long long lane[4];
};

inline Lane_Mask Lane_Mask_Of(unsigned lanes) {
    Lane_Mask m{};
    for (unsigned l = 0; l < 4; ++l) m.lane[l] = (lanes >> l) & 1u ? -1 : 0;
    return m;
}

inline __attribute__((always_inline)) __m256i Mask_Bits(const Lane_Mask& m) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m.lane));
}

// The lanes of the mask from p … p + 3, zeros in the others; nothing else is read.
inline __attribute__((always_inline)) Four Masked_Load(const double* p, const Lane_Mask& m) {
    return Four(_mm256_maskload_pd(p, Mask_Bits(m)));
}

// The lanes given of v to p … p + 3, each half of the vector by one store of both its lanes or
// of the one given (a masked store takes many times as long on some processors).
inline __attribute__((always_inline)) void Store_Lanes(double* p, unsigned lanes, Four v) {
    const __m128d low = _mm256_castpd256_pd128(__m256d(v));
    const __m128d high = _mm256_extractf128_pd(__m256d(v), 1);
    if ((lanes & 3u) == 3u)
        _mm_storeu_pd(p, low);
    else if (lanes & 1u)
        _mm_store_sd(p, low);
    else if (lanes & 2u)
        _mm_storeh_pd(p + 1, low);
    if ((lanes & 12u) == 12u)
        _mm_storeu_pd(p + 2, high);
    else if (lanes & 4u)
        _mm_store_sd(p + 2, high);
    else if (lanes & 8u)
        _mm_storeh_pd(p + 3, high);
}

// The lanes of a and b together, where each lane is zero bits in one of them.
inline __attribute__((always_inline)) Four Either(Four a, Four b) {
    return Four(Four_Bits(a) | Four_Bits(b));
}

}  // namespace
}  // namespace lanes
}  // namespace cellkits

#else
#  define CK_LANES_OF_FOUR 0
#endif

#endif
