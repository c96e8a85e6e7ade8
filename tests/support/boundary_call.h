// Calls an export through a pointer of its declared type, as a VBA Declare does.
//
// On 32-bit Windows every call goes through a small assembly thunk that copies the arguments
// onto a stack that is only 4-byte aligned (as a caller built by another compiler may leave
// it), calls the routine, and measures how far the stack pointer moved: a stdcall routine
// removes its own arguments, so it must not move at all. VBA raises "Bad DLL calling
// convention" otherwise. Elsewhere the call is a plain call through the pointer.
#ifndef CELLKITS_TESTS_BOUNDARY_CALL_H
#define CELLKITS_TESTS_BOUNDARY_CALL_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "cellkits_export.h"

#if defined(_WIN32) && !defined(_WIN64)
#  define CK_TEST_STACK_PROBE 1
// Copies arg_bytes bytes of arguments onto the stack, calls routine, and stores in *moved the
// stack pointer after the call minus the stack pointer before the arguments were pushed: 0 for
// stdcall, -arg_bytes for cdecl. Returns the routine's st(0), or 0.0 when returns_double is 0.
extern "C" double Stdcall_Probe(const void* routine, const void* args, unsigned arg_bytes,
                                int returns_double, std::int32_t* moved);
#else
#  define CK_TEST_STACK_PROBE 0
#endif

namespace ck_test {

// Keeps the argument types coming from the routine's type alone, so call(f, 1, 2) converts
// the integers to the routine's doubles instead of failing to deduce.
template <class T>
struct Exactly {
    using type = T;
};

// Values that cross the boundary: doubles, 32-bit counts and pointers.
template <class T>
constexpr bool IS_BOUNDARY_VALUE =
    std::is_same_v<T, double> || std::is_same_v<T, std::int32_t> || std::is_pointer_v<T>;

#if CK_TEST_STACK_PROBE
// Runs routine(args…) through the stack probe; returns the displacement and stores the result.
template <class R, class... A>
std::int32_t Probe(R(CK_CALL* routine)(A...), double* result, typename Exactly<A>::type... args) {
    static_assert((IS_BOUNDARY_VALUE<A> && ...), "not a value that crosses the boundary");
    static_assert(std::is_void_v<R> || std::is_same_v<R, double>,
                  "exports return double or nothing");
    // The stack image of the arguments: the first argument at the lowest address, each one
    // taking a whole number of 4-byte slots, exactly as pushing them right to left leaves them.
    alignas(4) unsigned char image[(0 + ... + ((sizeof(A) + 3) / 4 * 4)) + 4] = {};
    unsigned used = 0;
    ((std::memcpy(image + used, &args, sizeof(A)), used += (sizeof(A) + 3) / 4 * 4), ...);
    std::int32_t moved = 0;
    *result = Stdcall_Probe(reinterpret_cast<const void*>(routine), image, used,
                            std::is_void_v<R> ? 0 : 1, &moved);
    return moved;
}
#endif

// routine(args…), with the calling convention checked on 32-bit Windows.
template <class R, class... A>
R Call(R(CK_CALL* routine)(A...), typename Exactly<A>::type... args) {
#if CK_TEST_STACK_PROBE
    double result = 0.0;
    const std::int32_t moved = Probe(routine, &result, args...);
    EXPECT_EQ(moved, 0) << "the routine moved the stack pointer by " << moved
                        << " bytes: a Declare would raise \"Bad DLL calling convention\"";
    if constexpr (!std::is_void_v<R>) return result;
#else
    return routine(args...);
#endif
}

}  // namespace ck_test

#endif
