// arithkit's exports, looked up by name and called as a macro's Declare calls them.

#include <cmath>
#include <limits>

#include "boundary_call.h"
#include "library.h"

namespace {

using Binary = double(CK_CALL*)(double, double);

// The library is opened on the first call and shared by every later lookup, so the tests can run
// in any order.
const ck_test::Library& arithkit() {
    static const ck_test::Library library("arithkit");
    return library;
}

// The cast to Binary is unchecked: a changed signature would still be found by name and then be
// called wrongly.
Binary sum() { return arithkit().routine<Binary>("calculate_sum"); }
Binary difference() { return arithkit().routine<Binary>("calculate_difference"); }
Binary exponential() { return arithkit().routine<Binary>("calculate_exponential"); }

const double inf = std::numeric_limits<double>::infinity();

}  // namespace

TEST(Arithkit, SumAndDifference) {
    EXPECT_EQ(ck_test::call(sum(), 5.0, 3.0), 8.0);
    EXPECT_EQ(ck_test::call(difference(), 5.0, 3.0), 2.0);
    // Rounded once, to double: 0.1 + 0.2 is not 0.3.
    EXPECT_EQ(ck_test::call(sum(), 0.1, 0.2), 0.30000000000000004);
    // Compared with isnan because a NaN is unequal even to itself.
    EXPECT_TRUE(std::isnan(ck_test::call(sum(), inf, -inf)));
}

TEST(Arithkit, DifferenceIsAntisymmetricAndZeroOnEqualArguments) {
    const double values[][2] = {{5.0, 3.0}, {-1.5, 2.25}, {1e308, -1e308}, {0.1, 0.7}};
    for (const auto& v : values) {
        EXPECT_EQ(ck_test::call(difference(), v[0], v[0]), 0.0);
        // Holds for the overflowing pair too: 2e308 becomes inf one way and -inf the other.
        EXPECT_EQ(ck_test::call(difference(), v[0], v[1]),
                  -ck_test::call(difference(), v[1], v[0]));
    }
    EXPECT_EQ(ck_test::call(difference(), 1e308, -1e308), inf);
}

TEST(Arithkit, PowerFollowsTheCLibrary) {
    EXPECT_EQ(ck_test::call(exponential(), 5.0, 3.0), 125.0);
    for (double x : {0.0, -0.0, 1.0, -3.5, 1e300, inf, -inf}) {
        EXPECT_EQ(ck_test::call(exponential(), x, 0.0), 1.0) << "x = " << x;
    }
    // 1.0 / 3.0 is a non-integer exponent, so a negative base gives NaN, not the real cube root
    // -2.
    EXPECT_TRUE(std::isnan(ck_test::call(exponential(), -8.0, 1.0 / 3.0)));
    EXPECT_EQ(ck_test::call(exponential(), 0.0, -1.0), inf);
    EXPECT_EQ(ck_test::call(exponential(), -2.0, 3.0), -8.0);
    // Tolerates a few units in the last place, as pow and sqrt may round differently.
    EXPECT_DOUBLE_EQ(ck_test::call(exponential(), 2.0, 0.5), std::sqrt(2.0));
    EXPECT_EQ(ck_test::call(exponential(), 10.0, 400.0), inf);
}

// A 32-bit stdcall name would end in @16, the bytes of two doubles; only the plain, case-sensitive
// name may resolve.
TEST(Arithkit, NoOtherRoutineIsFoundByName) {
    EXPECT_EQ(arithkit().find("calculate_sum@16"), nullptr);
    EXPECT_EQ(arithkit().find("_calculate_sum@16"), nullptr);
    EXPECT_EQ(arithkit().find("Calculate_Sum"), nullptr);
    EXPECT_EQ(arithkit().find("DllMain"), nullptr);
}
