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
using ck_test::Is_Quiet_Nan;

double Double_Of(std::uint64_t b) { return ck_test::From_Bits(b); }

// Whether Power gives every case of the table: exactly the expected bits, or for a NaN a
// quiet NaN. Returns the number of cases that differ and describes the first in *first.
int Failures(std::string* first) {
    int failures = 0;
    for (const Power_Case& c : CASES) {
        const double result = cellkits::Power(Double_Of(c.x), Double_Of(c.y));
        const std::uint64_t got = Bits_Of(result);
        const bool ok =
            std::isnan(Double_Of(c.expected)) ? Is_Quiet_Nan(result) : got == c.expected;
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

// A class of cases the table must hold, as a test of one case, and how many it must hold at
// least.
struct Case_Class {
    const char* name;
    bool (*holds)(double x, double y, double expected);
    int at_least;
};

bool Is_Signalling(double v) { return std::isnan(v) && !Is_Quiet_Nan(v); }
bool Is_Whole(double v) { return std::isfinite(v) && v == std::floor(v); }
bool Is_Odd_Whole(double v) { return Is_Whole(v) && std::fabs(std::fmod(v, 2.0)) == 1.0; }
bool Both_Finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// What tools/power_case_search.cpp writes into the table, class by class: the special values of
// either argument, results at the ends of the range, exact results and midpoints, and the hard
// cases of each range the libraries use (the pairs nearest a midpoint it found).
const Case_Class CASE_CLASSES[] = {
    {"x = +0", [](double x, double, double) { return x == 0.0 && !std::signbit(x); }, 1},
    {"x = -0", [](double x, double, double) { return x == 0.0 && std::signbit(x); }, 1},
    {"x = +inf", [](double x, double, double) { return std::isinf(x) && x > 0; }, 1},
    {"x = -inf", [](double x, double, double) { return std::isinf(x) && x < 0; }, 1},
    {"x = -1", [](double x, double, double) { return x == -1.0; }, 1},
    {"x a quiet NaN", [](double x, double, double) { return Is_Quiet_Nan(x); }, 1},
    {"x a signalling NaN", [](double x, double, double) { return Is_Signalling(x); }, 1},
    {"y = ±0", [](double, double y, double) { return y == 0.0; }, 2},
    {"y = ±inf", [](double, double y, double) { return std::isinf(y); }, 2},
    {"y a quiet NaN", [](double, double y, double) { return Is_Quiet_Nan(y); }, 1},
    {"y a signalling NaN", [](double, double y, double) { return Is_Signalling(y); }, 1},
    {"a NaN from a negative x and a non-integer y",
     [](double x, double y, double e) {
         return x < 0 && std::isfinite(x) && std::isfinite(y) && !Is_Whole(y) && std::isnan(e);
     },
     1},
    {"a negative result (negative x, odd whole y)",
     [](double x, double y, double e) { return x < 0 && Is_Odd_Whole(y) && e < 0; }, 1},
    {"overflow: finite x and y, an infinite result",
     [](double x, double y, double e) { return Both_Finite(x, y) && std::isinf(e); }, 1},
    {"underflow: finite nonzero x and finite y, a zero result",
     [](double x, double y, double e) { return Both_Finite(x, y) && x != 0 && e == 0; }, 1},
    {"a subnormal result",
     [](double, double, double e) { return e != 0 && std::fpclassify(e) == FP_SUBNORMAL; }, 1},
    {"a subnormal x",
     [](double x, double, double) { return x != 0 && std::fpclassify(x) == FP_SUBNORMAL; }, 1},
    {"exact: whole x and y > 0, a whole result below 2^53",
     [](double x, double y, double e) {
         return Is_Whole(x) && x > 1 && Is_Whole(y) && y > 0 && Is_Whole(e) && e < 0x1p53;
     },
     5},
    {"midpoints and exact roots: y = 1.25 or 1.5, x a whole number",
     [](double x, double y, double) { return (y == 1.25 || y == 1.5) && Is_Whole(x) && x > 1; }, 5},
    {"hard squares: y = 2, x finite and not whole",
     [](double x, double y, double) { return y == 2.0 && std::isfinite(x) && !Is_Whole(x); }, 100},
    {"finance: x in (1, 1.05], y a whole number of periods in [1, 1200]",
     [](double x, double y, double) {
         return x > 1.0 && x <= 1.05 && Is_Whole(y) && y >= 1 && y <= 1200;
     },
     50},
};

}  // namespace

TEST(Power, TableHoldsEveryClass) {
    for (const Case_Class& c : CASE_CLASSES) {
        int found = 0;
        for (const Power_Case& p : CASES)
            if (c.holds(Double_Of(p.x), Double_Of(p.y), Double_Of(p.expected))) ++found;
        EXPECT_GE(found, c.at_least) << c.name;
    }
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
        EXPECT_TRUE(Is_Quiet_Nan(cellkits::Power(snan, other))) << other;
        EXPECT_TRUE(Is_Quiet_Nan(cellkits::Power(other, snan))) << other;
    }
    // Quiet NaNs: x^0 = 1 and 1^y = 1.
    EXPECT_EQ(cellkits::Power(std::nan(""), 0.0), 1.0);
    EXPECT_EQ(cellkits::Power(std::nan(""), -0.0), 1.0);
    EXPECT_EQ(cellkits::Power(1.0, std::nan("")), 1.0);
    // The NaN that comes back is the argument's, quieted: the same bits on every target.
    EXPECT_EQ(Bits_Of(cellkits::Power(snan, 2.0)), 0x7FFC000000000000ULL);
}

TEST(Power, ExamplesTheCLibrariesGotWrongAreCorrectlyRounded) {
    // At a spreadsheet host's precision the Windows run-time gave 100.0 and 83 ulps off.
    EXPECT_EQ(cellkits::Power(0.1, -2.0), 0x1.8ffffffffffffp+6);
    EXPECT_TRUE(std::isnan(cellkits::Power(-8.0, 1.0 / 3)));
    EXPECT_EQ(cellkits::Power(2.0, 0.5), 0x1.6a09e667f3bcdp+0);
    EXPECT_EQ(cellkits::Power(10.0, 3.0), 1000.0);
}
