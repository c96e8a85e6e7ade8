// stagedsumkit: the sum of two series and its mean in one call, through fixed work buffers.

#include <cstdint>
#include <limits>
#include <vector>

#include "boundary_call.h"
#include "library.h"
#include "series/series.h"
#include "series_support.h"
#include "stagedsumkit/stagedsumkit.h"

namespace {

using ck_test::Bits_Of;
using ck_test::Guarded;

using Staged_Routine = decltype(&::C_Vector_Main);

Staged_Routine Staged() { return ck_test::Export<Staged_Routine>("stagedsumkit", "C_Vector_Main"); }

// One work buffer holds 100 elements: counts below, at and around one and several buffers.
const std::int32_t COUNTS[] = {1, 2, 7, 99, 100, 101, 150, 199, 200, 201, 1000, 1001, 123457};

TEST(Stagedsumkit, DemonstrationSeries) {
    const double a[] = {1.0, 2.0, 3.0, 4.0};
    const double b[] = {5.0, 6.0, 7.0, 8.0};
    double c[5] = {0.0, 0.0, 0.0, 0.0, -1.0};
    EXPECT_EQ(ck_test::Call(Staged(), a, b, c, 4), 9.0);
    EXPECT_EQ(c[0], 6.0);
    EXPECT_EQ(c[1], 8.0);
    EXPECT_EQ(c[2], 10.0);
    EXPECT_EQ(c[3], 12.0);
    EXPECT_EQ(c[4], -1.0);
}

// The sums and the mean are bit for bit those of the sum followed by the in-order mean over
// the whole series, however many buffers the count takes; nothing at index n or beyond is
// read or written.
TEST(Stagedsumkit, SameBitsAsTheUnbufferedDefinition) {
    for (std::int32_t n : COUNTS) {
        const ck_test::Doubles x = ck_test::Mixed_Values(n, 11);
        const ck_test::Doubles y = ck_test::Mixed_Values(n, 12);
        Guarded<double> a(n), b(n), c(n);
        a.assign(x);
        b.assign(y);
        const double mean = ck_test::Call(Staged(), a.data(), b.data(), c.data(), n);

        ck_test::Doubles sums(n);
        for (std::int32_t i = 0; i < n; ++i) sums[i] = x[i] + y[i];
        for (std::int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(Bits_Of(c[i]), Bits_Of(sums[i])) << "n = " << n << ", i = " << i;
        }
        EXPECT_EQ(Bits_Of(mean), Bits_Of(ck_test::Mean_In_Order(sums))) << "n = " << n;
        // What a caller computes afterwards from the series handed back.
        EXPECT_EQ(Bits_Of(mean), Bits_Of(cellkits::Calculate_Vector_Average(c.data(), n)))
            << "n = " << n;
        // The inputs are only read.
        for (std::int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(Bits_Of(a[i]), Bits_Of(x[i]));
            ASSERT_EQ(Bits_Of(b[i]), Bits_Of(y[i]));
        }
    }
}

// The running sum is carried from buffer to buffer. Summing each buffer on its own and then
// adding the buffer totals gives other bits on these data, so a restart would show.
TEST(Stagedsumkit, RunningSumCarriesAcrossBuffers) {
    const std::int32_t n = 1000;
    const ck_test::Doubles x = ck_test::Mixed_Values(n, 13);
    const ck_test::Doubles zero(n, 0.0);
    double total_of_totals = 0.0;
    for (std::int32_t start = 0; start < n; start += 100) {
        double block = 0.0;
        for (std::int32_t i = start; i < start + 100; ++i) block = block + x[i];
        total_of_totals = total_of_totals + block;
    }
    const double restarted = total_of_totals / n;
    const double expected = ck_test::Mean_In_Order(x);
    ASSERT_NE(Bits_Of(restarted), Bits_Of(expected));

    ck_test::Doubles c(n);
    EXPECT_EQ(Bits_Of(ck_test::Call(Staged(), x.data(), zero.data(), c.data(), n)),
              Bits_Of(expected));
}

// Both inputs of a buffer are copied in before its sums are copied out, so c may be the
// storage of a or of b, or all three may be one series.
TEST(Stagedsumkit, SumIntoOneOfItsInputs) {
    for (std::int32_t n : COUNTS) {
        const ck_test::Doubles x = ck_test::Mixed_Values(n, 14);
        const ck_test::Doubles y = ck_test::Mixed_Values(n, 15);
        ck_test::Doubles sums(n), doubled(n);
        for (std::int32_t i = 0; i < n; ++i) {
            sums[i] = x[i] + y[i];
            doubled[i] = x[i] + x[i];
        }
        Guarded<double> a(n), b(n);

        a.assign(x);
        b.assign(y);
        double mean = ck_test::Call(Staged(), a.data(), b.data(), a.data(), n);  // c is a
        for (std::int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(Bits_Of(a[i]), Bits_Of(sums[i])) << "c is a, n = " << n << ", i = " << i;
            ASSERT_EQ(Bits_Of(b[i]), Bits_Of(y[i])) << "c is a, n = " << n << ", i = " << i;
        }
        EXPECT_EQ(Bits_Of(mean), Bits_Of(ck_test::Mean_In_Order(sums))) << "c is a, n = " << n;

        a.assign(x);
        b.assign(y);
        mean = ck_test::Call(Staged(), a.data(), b.data(), b.data(), n);  // c is b
        for (std::int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(Bits_Of(b[i]), Bits_Of(sums[i])) << "c is b, n = " << n << ", i = " << i;
            ASSERT_EQ(Bits_Of(a[i]), Bits_Of(x[i])) << "c is b, n = " << n << ", i = " << i;
        }
        EXPECT_EQ(Bits_Of(mean), Bits_Of(ck_test::Mean_In_Order(sums))) << "c is b, n = " << n;

        a.assign(x);
        mean = ck_test::Call(Staged(), a.data(), a.data(), a.data(), n);  // all one series
        for (std::int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(Bits_Of(a[i]), Bits_Of(doubled[i])) << "all one, n = " << n << ", i = " << i;
        }
        EXPECT_EQ(Bits_Of(mean), Bits_Of(ck_test::Mean_In_Order(doubled))) << "all one, n = " << n;
    }
}

// Fewer than one element: nothing is read or written and the mean is a quiet NaN, the same
// bits for every such count and the same as the plain mean gives.
TEST(Stagedsumkit, NoCountTouchesNothingAndHasNoMean) {
    Guarded<double> none(0);
    const double plain = cellkits::Calculate_Vector_Average(none.data(), 0);
    for (std::int32_t n : {0, -1, -101, std::numeric_limits<std::int32_t>::min()}) {
        const double mean = ck_test::Call(Staged(), none.data(), none.data(), none.data(), n);
        EXPECT_TRUE(ck_test::Is_Quiet_Nan(mean)) << "n = " << n;
        EXPECT_EQ(Bits_Of(mean), Bits_Of(plain)) << "n = " << n;
    }
}

}  // namespace
