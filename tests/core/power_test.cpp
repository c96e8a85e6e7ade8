// cellkits::Power against the committed hex table of correctly rounded cases, on every target,
// at 53- and 64-bit x87 precision, and (on Windows) in a thread made by CreateThread, which
// starts with the x87 unit as the system sets it rather than as the program's start-up did.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "power/power.h"

#include "bits.h"
#include "x87_precision.h"

#if defined(_WIN32)
#  include <windows.h>
#endif

namespace {

struct Power_Case {
    std::uint64_t x, y, expected;
};

const Power_Case CASES[] = {
#include "power_cases.inc"
};

using ck_test::Bits_Of;

double Double_Of(std::uint64_t b) { return ck_test::From_Bits(b); }

bool Is_Nan_Bits(std::uint64_t b) { return (b & 0x7FFFFFFFFFFFFFFFULL) > 0x7FF0000000000000ULL; }

bool Is_Quiet_Nan_Bits(std::uint64_t b) { return Is_Nan_Bits(b) && (b & (1ULL << 51)) != 0; }

// Whether Power gives every case of the table: exactly the expected bits, or for a NaN a
// quiet NaN. Returns the number of cases that differ and describes the first in *first.
int Failures(std::string* first) {
    int failures = 0;
    for (const Power_Case& c : CASES) {
        const std::uint64_t got = Bits_Of(cellkits::Power(Double_Of(c.x), Double_Of(c.y)));
        const bool ok = Is_Nan_Bits(c.expected) ? Is_Quiet_Nan_Bits(got) : got == c.expected;
        if (!ok) {
            if (failures == 0 && first) {
                char text[160];
                std::snprintf(text, sizeof text, "Power(%a, %a) = %a, expected %a", Double_Of(c.x),
                              Double_Of(c.y), Double_Of(got), Double_Of(c.expected));
                *first = text;
            }
            ++failures;
        }
    }
    return failures;
}

}  // namespace

TEST(Power, TableHoldsEveryClass) {
    // The table covers the special values, exact results and midpoints, the boundaries and a
    // few hundred hard cases (tests/power_case_search.cpp).
    EXPECT_GT(sizeof CASES / sizeof CASES[0], 900u);
}

TEST(Power, EveryCaseOfTheTable) {
    std::string first;
    EXPECT_EQ(Failures(&first), 0) << first;
}

TEST(Power, EveryCaseAt53BitX87Precision) {
    ck_test::X87_Precision precision(53);
    if (ck_test::X87_Precision::Current() != 0) {
        ASSERT_EQ(ck_test::X87_Precision::Current(), 53);
    }
    std::string first;
    EXPECT_EQ(Failures(&first), 0) << first;
}

TEST(Power, EveryCaseAt64BitX87Precision) {
    ck_test::X87_Precision precision(64);
    if (ck_test::X87_Precision::Current() != 0) {
        ASSERT_EQ(ck_test::X87_Precision::Current(), 64);
    }
    std::string first;
    EXPECT_EQ(Failures(&first), 0) << first;
}

#if defined(_WIN32)
namespace {
DWORD WINAPI Run_Table(LPVOID failures) {
    *static_cast<int*>(failures) = Failures(nullptr);
    return 0;
}
}  // namespace

TEST(Power, EveryCaseInAThreadFromCreateThread) {
    int failures = -1;
    HANDLE thread = CreateThread(nullptr, 0, Run_Table, &failures, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(failures, 0);
}
#endif

TEST(Power, SignallingNaNsComeBackQuiet) {
    const double snan = Double_Of(0x7FF4000000000000ULL);
    for (double other : {0.0, 1.0, 2.0, -0.0, HUGE_VAL}) {
        EXPECT_TRUE(Is_Quiet_Nan_Bits(Bits_Of(cellkits::Power(snan, other)))) << other;
        EXPECT_TRUE(Is_Quiet_Nan_Bits(Bits_Of(cellkits::Power(other, snan)))) << other;
    }
    // Quiet NaNs: x^0 = 1 and 1^y = 1.
    EXPECT_EQ(cellkits::Power(std::nan(""), 0.0), 1.0);
    EXPECT_EQ(cellkits::Power(std::nan(""), -0.0), 1.0);
    EXPECT_EQ(cellkits::Power(1.0, std::nan("")), 1.0);
    // The NaN that comes back is the argument's, quieted: the same bits on every target.
    EXPECT_EQ(Bits_Of(cellkits::Power(snan, 2.0)), 0x7FFC000000000000ULL);
}

TEST(Power, TheIssuesExamples) {
    // At a spreadsheet host's precision the Windows run-time gave 100.0 and 83 ulps off.
    EXPECT_EQ(cellkits::Power(0.1, -2.0), 0x1.8ffffffffffffp+6);
    EXPECT_TRUE(std::isnan(cellkits::Power(-8.0, 1.0 / 3)));
    EXPECT_EQ(cellkits::Power(2.0, 0.5), 0x1.6a09e667f3bcdp+0);
    EXPECT_EQ(cellkits::Power(10.0, 3.0), 1000.0);
}
