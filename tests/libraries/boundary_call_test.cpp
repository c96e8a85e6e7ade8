// The 32-bit Windows call boundary as a spreadsheet host sees it. The stack probe must accept
// stdcall, reject cdecl, and really call with a stack that is only 4-byte aligned: without
// these, a passing export test would prove nothing. And programs start at the x87 precision
// a host runs its DLLs at.

#include <float.h>

#include <cstdint>

#include "boundary_call.h"

namespace {

std::uintptr_t first_argument_address = 0;

double CK_CALL Stdcall_Sum(double a, double b) {
    first_argument_address = reinterpret_cast<std::uintptr_t>(&a);
    return a + b;
}

double __cdecl Cdecl_Sum(double a, double b) { return a + b; }

void CK_CALL Stdcall_Store(double* out, std::int32_t n, double x) { *out = n * x; }

}  // namespace

TEST(StackProbe, StdcallRoutineLeavesTheStackWhereItWas) {
    double result = 0.0;
    EXPECT_EQ(ck_test::Probe(&Stdcall_Sum, &result, 5.0, 3.0), 0);
    EXPECT_EQ(result, 8.0);

    double stored = 0.0;
    EXPECT_EQ(ck_test::Probe(&Stdcall_Store, &result, &stored, 3, 2.5), 0);
    EXPECT_EQ(stored, 7.5);
}

TEST(StackProbe, CdeclRoutineIsCaught) {
    // Declared stdcall, as a Declare takes it, but built cdecl: the caller would have to
    // remove the two doubles itself, so 16 bytes are left on the stack.
    const auto declared = reinterpret_cast<double(CK_CALL*)(double, double)>(&Cdecl_Sum);
    double result = 0.0;
    EXPECT_EQ(ck_test::Probe(declared, &result, 5.0, 3.0), -16);
    EXPECT_EQ(result, 8.0);
}

TEST(StackProbe, CallsWithAStackAlignedToFourBytesOnly) {
    double result = 0.0;
    ck_test::Probe(&Stdcall_Sum, &result, 1.0, 2.0);
    EXPECT_EQ(first_argument_address % 16, 4u);
}

// A spreadsheet host runs its DLLs with the x87 unit at 53-bit precision, and so do the
// programs and tests built here (the C library's x87 code rounds by it).
TEST(StartUp, X87UnitRunsAt53BitPrecision) {
    EXPECT_EQ(_controlfp(0, 0) & _MCW_PC, static_cast<unsigned int>(_PC_53));
}
