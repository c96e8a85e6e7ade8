// Vectors of doubles for the elimination kernels, as wide as the vector unit a translation unit
// is compiled for (GCC's vector extensions: element-wise IEEE operations, each rounded to double
// as the scalar operation is). Internal linkage, as everything the kernels share.
#ifndef CELLKITS_CORE_SOLVE_KERNELS_VECTOR_LANES_H
#define CELLKITS_CORE_SOLVE_KERNELS_VECTOR_LANES_H

#include <cstddef>
#include <cstring>

namespace cellkits {
namespace elimination {
namespace {

// Every operation is forced inline: the kernels are large enough that the compiler would
// otherwise call some of them, a call per vector.
#define CK_LANE_OP static inline __attribute__((always_inline))

// LANES doubles (LANES = 1: a plain double). The wider vectors exist where the unit compiled for
// has them.
template <int LANES>
struct Vector_Of;
template <>
struct Vector_Of<2> {
    typedef double Type __attribute__((vector_size(16)));
    CK_LANE_OP Type Splat(double x) { return Type{x, x}; }
};
#ifdef __AVX__
template <>
struct Vector_Of<4> {
    typedef double Type __attribute__((vector_size(32)));
    CK_LANE_OP Type Splat(double x) { return Type{x, x, x, x}; }
};
#endif
#ifdef __AVX512F__
template <>
struct Vector_Of<8> {
    typedef double Type __attribute__((vector_size(64)));
    CK_LANE_OP Type Splat(double x) { return Type{x, x, x, x, x, x, x, x}; }
};
#endif

template <int LANES>
struct Lanes {
    using Vector = typename Vector_Of<LANES>::Type;

    CK_LANE_OP Vector Load(const double* p) {
        Vector v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    CK_LANE_OP void Store(double* p, const Vector& v) { std::memcpy(p, &v, sizeof v); }
    CK_LANE_OP Vector Splat(double x) { return Vector_Of<LANES>::Splat(x); }
    // Lane l from rows[l][c]: one element of each of LANES rows.
    CK_LANE_OP Vector Gather(const double* const* rows, std::ptrdiff_t c) {
        Vector v = Splat(rows[0][c]);
#pragma GCC unroll 16
        for (int l = 1; l < LANES; ++l) v[l] = rows[l][c];
        return v;
    }
};

template <>
struct Lanes<1> {
    typedef double Vector;

    CK_LANE_OP double Load(const double* p) { return *p; }
    CK_LANE_OP void Store(double* p, double v) { *p = v; }
    CK_LANE_OP double Splat(double x) { return x; }
    CK_LANE_OP double Gather(const double* const* rows, std::ptrdiff_t c) { return rows[0][c]; }
};

#ifdef __AVX__
// Four vectors of four doubles transposed into out[0 … 3]: lane j of vector i to lane i of
// out[j]. Moves bits only. (__builtin_shufflevector is understood by GCC and Clang alike.) The
// vectors come by value and leave through `out`, so that an instrumented build gives them no
// place in the frame.
CK_LANE_OP void Transpose_Four(Vector_Of<4>::Type v0, Vector_Of<4>::Type v1, Vector_Of<4>::Type v2,
                               Vector_Of<4>::Type v3, Vector_Of<4>::Type* out) {
    const auto t0 = __builtin_shufflevector(v0, v1, 0, 4, 2, 6);
    const auto t1 = __builtin_shufflevector(v0, v1, 1, 5, 3, 7);
    const auto t2 = __builtin_shufflevector(v2, v3, 0, 4, 2, 6);
    const auto t3 = __builtin_shufflevector(v2, v3, 1, 5, 3, 7);
    out[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    out[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    out[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    out[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}
#endif

#undef CK_LANE_OP

}  // namespace
}  // namespace elimination
}  // namespace cellkits

#endif
