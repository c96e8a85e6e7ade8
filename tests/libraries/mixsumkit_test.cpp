// mixsumkit: a column of 32-bit integers plus a column of reals, and the mean of the sum.

#include <cstdint>
#include <limits>
#include <vector>

#include "boundary_call.h"
#include "library.h"
#include "mixsumkit/mixsumkit.h"
#include "series/series.h"
#include "series_support.h"

namespace {

using ck_test::Bits_Of;
using ck_test::Guarded;

using Mixed_Routine = decltype(&::Calculations_with_Columns);

Mixed_Routine Mixed() {
    return ck_test::Export<Mixed_Routine>("mixsumkit", "Calculations_with_Columns");
}

TEST(Mixsumkit, Examples) {
    struct Case {
        ck_test::Integers k;
        ck_test::Doubles x;
        ck_test::Doubles c;
        double mean;
    };
    const Case cases[] = {
        {{1, 2, 3}, {0.5, 0.5, 0.5}, {1.5, 2.5, 3.5}, 2.5},
        {{-2}, {0.5}, {-1.5}, -1.5},
        {{7, -7}, {-7.0, 7.0}, {0.0, 0.0}, 0.0},
        {{0, 0}, {0.1, 0.2}, {0.1, 0.2}, 0.15000000000000002},
    };
    for (const Case& t : cases) {
        const std::int32_t n = static_cast<std::int32_t>(t.k.size());
        Guarded<std::int32_t> k(n);
        Guarded<double> x(n), c(n);
        k.assign(t.k);
        x.assign(t.x);
        double mean = -1.0;
        ck_test::Call(Mixed(), k.data(), x.data(), n, c.data(), &mean);
        for (std::int32_t i = 0; i < n; ++i) EXPECT_EQ(c[i], t.c[i]) << "i = " << i;
        EXPECT_EQ(mean, t.mean);
    }
}

// Every 32-bit integer converts exactly, with its sign, including both ends of the range and
// values beyond a float's 24-bit significand.
TEST(Mixsumkit, FullIntegerRangeConvertsExactly) {
    const std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    const std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    const ck_test::Integers ks = {lowest, lowest + 1, -16777217, -1,          0,
                                  1,      16777217,   123456789, highest - 1, highest};
    const ck_test::Doubles as_double = {-2147483648.0, -2147483647.0, -16777217.0, -1.0,
                                        0.0,           1.0,           16777217.0,  123456789.0,
                                        2147483646.0,  2147483647.0};
    const std::int32_t n = static_cast<std::int32_t>(ks.size());
    Guarded<std::int32_t> k(n);
    Guarded<double> x(n), c(n);
    k.assign(ks);

    for (double add : {0.0, 0.5, -0.25}) {
        x.assign(ck_test::Doubles(n, add));
        double mean = 0.0;
        ck_test::Call(Mixed(), k.data(), x.data(), n, c.data(), &mean);
        ck_test::Doubles expected(n);
        for (std::int32_t i = 0; i < n; ++i) {
            expected[i] = as_double[i] + add;  // exact: at most 33 significant bits
            EXPECT_EQ(c[i], expected[i]) << "k = " << ks[i] << ", x = " << add;
        }
        EXPECT_EQ(Bits_Of(mean), Bits_Of(ck_test::Mean_In_Order(expected))) << "x = " << add;
    }
}

// The mean is the plain series mean of the sums handed back: in-order running sum, same bits,
// whatever the count; nothing at index n or beyond is read or written.
TEST(Mixsumkit, MeanIsThePlainMeanOfTheSums) {
    for (std::int32_t n : {1, 5, 16, 100, 101, 1000, 65537}) {
        const ck_test::Doubles xs = ck_test::Mixed_Values(n, 21);
        Guarded<std::int32_t> k(n);
        Guarded<double> x(n), c(n);
        ck_test::Doubles sums(n);
        for (std::int32_t i = 0; i < n; ++i) {
            k[i] = i * 7919 % 20011 - 10000;
            sums[i] = static_cast<double>(k[i]) + xs[i];
        }
        x.assign(xs);
        double mean = 0.0;
        ck_test::Call(Mixed(), k.data(), x.data(), n, c.data(), &mean);
        for (std::int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(Bits_Of(c[i]), Bits_Of(sums[i])) << "n = " << n << ", i = " << i;
        }
        EXPECT_EQ(Bits_Of(mean), Bits_Of(ck_test::Mean_In_Order(sums))) << "n = " << n;
        EXPECT_EQ(Bits_Of(mean), Bits_Of(cellkits::Calculate_Vector_Average(c.data(), n)))
            << "n = " << n;
    }
}

// Fewer than one element: k, x and c are not touched, and *mean is a quiet NaN with the same
// bits as the plain mean of no elements.
TEST(Mixsumkit, NoCountTouchesNothingAndStoresNan) {
    Guarded<std::int32_t> k(0);
    Guarded<double> none(0);
    const double plain = cellkits::Calculate_Vector_Average(none.data(), 0);
    for (std::int32_t n : {0, -1, -3, std::numeric_limits<std::int32_t>::min()}) {
        double mean = 1.0;
        ck_test::Call(Mixed(), k.data(), none.data(), n, none.data(), &mean);
        EXPECT_TRUE(ck_test::Is_Quiet_Nan(mean)) << "n = " << n;
        EXPECT_EQ(Bits_Of(mean), Bits_Of(plain)) << "n = " << n;
    }
}

}  // namespace
