// Vectors of doubles as wide as the vector unit a translation unit is compiled for (GCC's vector
// extensions: element-wise IEEE operations, each rounded to double as the scalar operation is),
// for the elimination kernels and the table statistics. Internal linkage, as everything the
// kernels share.
//
// What differs between the units lives in one header per unit, and nowhere else: the vector
// types a unit has, its register count, the few operations that need its own instructions and
// its processor test (lanes_<unit>.h, one for each unit of vector_units.cmake). The code above
// them tests the constants they set (CK_LANES_OF_FOUR for code that names the four-lane type).
#ifndef CELLKITS_CORE_LANES_LANES_H
#define CELLKITS_CORE_LANES_LANES_H

#include <cstddef>
#include <cstring>

namespace cellkits {
namespace lanes {
namespace {

// Every operation is forced inline: the kernels are large enough that the compiler would
// otherwise call some of them, a call per vector.
#define CK_LANE_OP static inline __attribute__((always_inline))

// LANES doubles; each unit's header defines the widths it has.
template <int LANES>
struct Vector_Of;

}  // namespace
}  // namespace lanes
}  // namespace cellkits

// Each unit's lane header (the list written by the build from vector_units.cmake).
#include "lanes/unit_headers.h"

// A build without a four-lane unit (WebAssembly's has the two-lane one alone) has no four lanes.
#ifndef CK_LANES_OF_FOUR
#  define CK_LANES_OF_FOUR 0
#endif

namespace cellkits {
namespace lanes {
namespace {

// The vector registers of the unit whose vectors hold LANES doubles, on this processor mode.
template <int LANES>
constexpr int VECTOR_REGISTERS = Vector_Of<LANES>::REGISTERS;

template <int LANES>
struct Lanes {
    using Vector = typename Vector_Of<LANES>::Type;
    // The bits of a vector, as LANES 64-bit integers.
    using Bits = typename Vector_Of<LANES>::Bits;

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

// LANES = 1: a plain double.
template <>
struct Lanes<1> {
    typedef double Vector;

    CK_LANE_OP double Load(const double* p) { return *p; }
    CK_LANE_OP void Store(double* p, double v) { *p = v; }
    CK_LANE_OP double Splat(double x) { return x; }
    CK_LANE_OP double Gather(const double* const* rows, std::ptrdiff_t c) { return rows[0][c]; }
};

#undef CK_LANE_OP

}  // namespace
}  // namespace lanes
}  // namespace cellkits

#endif
