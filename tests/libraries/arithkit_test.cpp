// arithkit's exports, looked up by name and called as a macro's Declare calls them.

#include <cmath>
#include <limits>

#include "arithkit/arithkit.h"
#include "boundary_call.h"
#include "library.h"

namespace {

using Binary_Routine = decltype(&::calculate_sum);

// The three getters share the type taken from calculate_sum's declaration, which relies on the
// other two exports having the same signature.
Binary_Routine Sum() { return ck_test::Export<Binary_Routine>("arithkit", "calculate_sum"); }
Binary_Routine Difference() {
    return ck_test::Export<Binary_Routine>("arithkit", "calculate_difference");
}
Binary_Routine Exponential() {
    return ck_test::Export<Binary_Routine>("arithkit", "calculate_exponential");
}

const double INF = std::numeric_limits<double>::infinity();

}  // namespace

TEST(Arithkit, SumAndDifference) {
    EXPECT_EQ(ck_test::Call(Sum(), 5.0, 3.0), 8.0);
    EXPECT_EQ(ck_test::Call(Difference(), 5.0, 3.0), 2.0);
    // Rounded once, to double: 0.1 + 0.2 is not 0.3.
    EXPECT_EQ(ck_test::Call(Sum(), 0.1, 0.2), 0.30000000000000004);
    // Opposite infinities have no sum, and a NaN equals nothing, itself included, so isnan has to
    // do the check.
    EXPECT_TRUE(std::isnan(ck_test::Call(Sum(), INF, -INF)));
}

TEST(Arithkit, DifferenceIsAntisymmetricAndZeroOnEqualArguments) {
    // The third pair overflows in both directions: INF one way and -INF the other, which still
    // agree once negated.
    const double values[][2] = {{5.0, 3.0}, {-1.5, 2.25}, {1e308, -1e308}, {0.1, 0.7}};
    for (const auto& v : values) {
        EXPECT_EQ(ck_test::Call(Difference(), v[0], v[0]), 0.0);
        EXPECT_EQ(ck_test::Call(Difference(), v[0], v[1]),
                  -ck_test::Call(Difference(), v[1], v[0]));
    }
    // The exact result, 2e308, is above the largest double, about 1.8e308.
    EXPECT_EQ(ck_test::Call(Difference(), 1e308, -1e308), INF);
}

TEST(Arithkit, PowerIsCorrectlyRoundedWithCSpecialValues) {
    EXPECT_EQ(ck_test::Call(Exponential(), 5.0, 3.0), 125.0);
    for (double x : {0.0, -0.0, 1.0, -3.5, 1e300, INF, -INF}) {
        EXPECT_EQ(ck_test::Call(Exponential(), x, 0.0), 1.0) << "x = " << x;
    }
    // The double nearest 1/3 is not an integer, so a negative base gives NaN and not the cube root
    // -2.
    EXPECT_TRUE(std::isnan(ck_test::Call(Exponential(), -8.0, 1.0 / 3.0)));
    EXPECT_EQ(ck_test::Call(Exponential(), 0.0, -1.0), INF);
    EXPECT_EQ(ck_test::Call(Exponential(), -2.0, 3.0), -8.0);
    // This allows a few units in the last place; the hexadecimal value below pins the same power
    // to the bit.
    EXPECT_DOUBLE_EQ(ck_test::Call(Exponential(), 2.0, 0.5), std::sqrt(2.0));
    EXPECT_EQ(ck_test::Call(Exponential(), 10.0, 400.0), INF);
    // Correctly rounded (MPFR), the same bits on every target: Windows' run-time gave 100.0 for
    // the first at a spreadsheet host's precision, and was 83 ulps off on the second.
    EXPECT_EQ(ck_test::Call(Exponential(), 0.1, -2.0), 0x1.8ffffffffffffp+6);
    EXPECT_EQ(ck_test::Call(Exponential(), 1.005, 240.0), 0x1.a7b4c7bf552d8p+1);
    EXPECT_EQ(ck_test::Call(Exponential(), 2.0, 0.5), 0x1.6a09e667f3bcdp+0);
    EXPECT_EQ(ck_test::Call(Exponential(), 10.0, 23.0), 1e23);  // a tie, to even
    // A base of 1 or an exponent of zero gives 1 even when the other argument is NaN.
    EXPECT_EQ(ck_test::Call(Exponential(), 1.0, std::nan("")), 1.0);
    EXPECT_EQ(ck_test::Call(Exponential(), std::nan(""), -0.0), 1.0);
    EXPECT_EQ(ck_test::Call(Exponential(), -1.0, -INF), 1.0);
    // An odd integer exponent keeps the sign of zero, so this is -INF where +0.0 to the power -1
    // gave INF.
    EXPECT_EQ(ck_test::Call(Exponential(), -0.0, -3.0), -INF);
}

TEST(Arithkit, NoOtherRoutineIsFoundByName) {
    // Stdcall decoration appends the argument bytes, here two doubles of 8 bytes, hence @16; only
    // the plain name may be found.
    EXPECT_EQ(ck_test::Loaded("arithkit").Find("calculate_sum@16"), nullptr);
    EXPECT_EQ(ck_test::Loaded("arithkit").Find("_calculate_sum@16"), nullptr);
    // Export lookup is case-sensitive, so another capitalisation must find nothing.
    EXPECT_EQ(ck_test::Loaded("arithkit").Find("Calculate_Sum"), nullptr);
    EXPECT_EQ(ck_test::Loaded("arithkit").Find("DllMain"), nullptr);
}
