// Vectors of doubles for the elimination kernels, as wide as the vector unit a translation unit
// is compiled for (GCC's vector extensions: element-wise IEEE operations, each rounded to double
// as the scalar operation is). Internal linkage, as everything the kernels share.
#ifndef CELLKITS_CORE_VECTOR_LANES_H
#define CELLKITS_CORE_VECTOR_LANES_H

#include <cstring>

namespace cellkits {
namespace elimination {
namespace {

// LANES doubles (LANES = 1: a plain double). The wider vectors exist where the unit compiled for
// has them.
template <int LANES>
struct Vector_Of;
template <>
struct Vector_Of<2> {
    typedef double Type __attribute__((vector_size(16)));
    static Type Splat(double x) { return Type{x, x}; }
};
#ifdef __AVX__
template <>
struct Vector_Of<4> {
    typedef double Type __attribute__((vector_size(32)));
    static Type Splat(double x) { return Type{x, x, x, x}; }
};
#endif
#ifdef __AVX512F__
template <>
struct Vector_Of<8> {
    typedef double Type __attribute__((vector_size(64)));
    static Type Splat(double x) { return Type{x, x, x, x, x, x, x, x}; }
};
#endif

template <int LANES>
struct Lanes {
    using Vector = typename Vector_Of<LANES>::Type;

    static Vector Load(const double* p) {
        Vector v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static void Store(double* p, const Vector& v) { std::memcpy(p, &v, sizeof v); }
    static Vector Splat(double x) { return Vector_Of<LANES>::Splat(x); }
};

template <>
struct Lanes<1> {
    typedef double Vector;

    static double Load(const double* p) { return *p; }
    static void Store(double* p, double v) { *p = v; }
    static double Splat(double x) { return x; }
};

}  // namespace
}  // namespace elimination
}  // namespace cellkits

#endif
