// seqstatkit and rangestatkit: the same series sum and mean under two sets of export names,
// looked up by name and called as a macro's Declare calls them.

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "boundary_call.h"
#include "library.h"
#include "rangestatkit/rangestatkit.h"
#include "seqstatkit/seqstatkit.h"
#include "series_support.h"

namespace {

using ck_test::Bits_Of;
using ck_test::Guarded;

using Sum_Routine = decltype(&::Calculate_Vector_Sum);
static_assert(std::is_same_v<Sum_Routine, decltype(&::Compute_ADD_Column)>);
using Mean_Routine = decltype(&::Calculate_Vector_Average);
static_assert(std::is_same_v<Mean_Routine, decltype(&::Compute_AVG_Column)>);

struct ExportNames {
    const char* library;
    const char* sum;
    const char* mean;
};

const ExportNames SEQSTATKIT{"seqstatkit", "Calculate_Vector_Sum", "Calculate_Vector_Average"};
const ExportNames RANGESTATKIT{"rangestatkit", "Compute_ADD_Column", "Compute_AVG_Column"};

Sum_Routine Sum_Of(const ExportNames& e) { return ck_test::Export<Sum_Routine>(e.library, e.sum); }
Mean_Routine Mean_Of(const ExportNames& e) {
    return ck_test::Export<Mean_Routine>(e.library, e.mean);
}

// Counts around every vector width and unrolling the compiler may choose, the work-buffer
// size of the staged form, and a large one.
const std::int32_t COUNTS[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 100, 101, 1000, 1000003};

class SeriesExports : public testing::TestWithParam<ExportNames> {
protected:
    Sum_Routine Sum() const { return Sum_Of(GetParam()); }
    Mean_Routine Mean() const { return Mean_Of(GetParam()); }
};

TEST_P(SeriesExports, DemonstrationSeries) {
    const double a[] = {1.0, 2.0, 3.0, 4.0};
    const double b[] = {5.0, 6.0, 7.0, 8.0};
    double c[5] = {0.0, 0.0, 0.0, 0.0, -1.0};
    ck_test::Call(Sum(), a, b, c, 4);
    EXPECT_EQ(c[0], 6.0);
    EXPECT_EQ(c[1], 8.0);
    EXPECT_EQ(c[2], 10.0);
    EXPECT_EQ(c[3], 12.0);
    EXPECT_EQ(c[4], -1.0);
    EXPECT_EQ(ck_test::Call(Mean(), c, 4), 9.0);
}

// Every element is the rounded sum of its two inputs, and nothing at index n or beyond is
// read or written (the page after element n − 1 is inaccessible).
TEST_P(SeriesExports, SumOfEveryElementWithinTheCount) {
    for (std::int32_t n : COUNTS) {
        Guarded<double> a(n), b(n), c(n);
        a.assign(ck_test::Mixed_Values(n, 1));
        b.assign(ck_test::Mixed_Values(n, 2));
        ck_test::Call(Sum(), a.data(), b.data(), c.data(), n);
        for (std::int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(Bits_Of(c[i]), Bits_Of(a[i] + b[i])) << "n = " << n << ", i = " << i;
        }
    }
}

TEST_P(SeriesExports, SumIntoOneOfItsInputs) {
    for (std::int32_t n : COUNTS) {
        const ck_test::Doubles x = ck_test::Mixed_Values(n, 3);
        const ck_test::Doubles y = ck_test::Mixed_Values(n, 4);
        Guarded<double> a(n), b(n);

        a.assign(x);
        b.assign(y);
        ck_test::Call(Sum(), a.data(), b.data(), a.data(), n);  // c is a
        for (std::int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(Bits_Of(a[i]), Bits_Of(x[i] + y[i])) << "c is a, n = " << n << ", i = " << i;
            ASSERT_EQ(Bits_Of(b[i]), Bits_Of(y[i])) << "c is a, n = " << n << ", i = " << i;
        }

        a.assign(x);
        b.assign(y);
        ck_test::Call(Sum(), a.data(), b.data(), b.data(), n);  // c is b
        for (std::int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(Bits_Of(b[i]), Bits_Of(x[i] + y[i])) << "c is b, n = " << n << ", i = " << i;
            ASSERT_EQ(Bits_Of(a[i]), Bits_Of(x[i])) << "c is b, n = " << n << ", i = " << i;
        }

        a.assign(x);
        ck_test::Call(Sum(), a.data(), a.data(), a.data(), n);  // a, b and c are one series
        for (std::int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(Bits_Of(a[i]), Bits_Of(x[i] + x[i])) << "all one, n = " << n << ", i = " << i;
        }
    }
}

TEST_P(SeriesExports, SumFollowsIeeeArithmetic) {
    const double inf = std::numeric_limits<double>::infinity();
    const double a[] = {inf, 1e308, 0.1, -0.0, 5e-324};
    const double b[] = {-inf, 1e308, 0.2, -0.0, -5e-324};
    double c[5] = {};
    ck_test::Call(Sum(), a, b, c, 5);
    EXPECT_TRUE(std::isnan(c[0]));
    EXPECT_EQ(c[1], inf);
    EXPECT_EQ(c[2], 0.30000000000000004);
    EXPECT_EQ(Bits_Of(c[3]), Bits_Of(-0.0));
    EXPECT_EQ(Bits_Of(c[4]), Bits_Of(0.0));
}

// A count of 0 or less touches nothing: every series starts at an inaccessible page.
TEST_P(SeriesExports, NoCountTouchesNothing) {
    Guarded<double> none(0);
    for (std::int32_t n : {0, -1, -100, std::numeric_limits<std::int32_t>::min()}) {
        ck_test::Call(Sum(), none.data(), none.data(), none.data(), n);
    }
}

// The running sum is added in increasing index order; the data are chosen so that four
// interleaved partial sums (a vectorised reduction) give other bits.
TEST_P(SeriesExports, MeanAddsInIncreasingOrder) {
    bool some_count_tells_orders_apart = false;
    for (std::int32_t n : COUNTS) {
        const ck_test::Doubles x = ck_test::Mixed_Values(n, 5);
        Guarded<double> g(n);
        g.assign(x);
        const double expected = ck_test::Mean_In_Order(x);
        EXPECT_EQ(Bits_Of(ck_test::Call(Mean(), g.data(), n)), Bits_Of(expected)) << "n = " << n;
        if (Bits_Of(expected) != Bits_Of(ck_test::Mean_In_Four_Lanes(x))) {
            some_count_tells_orders_apart = true;
        }
    }
    EXPECT_TRUE(some_count_tells_orders_apart);
}

TEST_P(SeriesExports, MeanOfOneElementIsThatElement) {
    for (double x : {0.1, -3.5, 1e308, -1e-310, 5e-324, std::numeric_limits<double>::infinity()}) {
        Guarded<double> g(1);
        g[0] = x;
        EXPECT_EQ(Bits_Of(ck_test::Call(Mean(), g.data(), 1)), Bits_Of(x)) << "x = " << x;
    }
}

TEST_P(SeriesExports, MeanOverflowsAndPropagatesAsIeee) {
    const double inf = std::numeric_limits<double>::infinity();
    const double big[] = {1e308, 1e308, -1e308};  // the running sum overflows at the second add
    EXPECT_EQ(ck_test::Call(Mean(), big, 3), inf);
    const double mixed[] = {1.0, std::numeric_limits<double>::quiet_NaN(), 2.0};
    EXPECT_TRUE(std::isnan(ck_test::Call(Mean(), mixed, 3)));
}

// Fewer than one element has no mean: a quiet NaN, the same bits for every such count, and no
// element is read.
TEST_P(SeriesExports, MeanOfNoElementsIsQuietNan) {
    Guarded<double> none(0);
    const double at_zero = ck_test::Call(Mean(), none.data(), 0);
    EXPECT_TRUE(ck_test::Is_Quiet_Nan(at_zero));
    for (std::int32_t n : {-1, -2, -1000, std::numeric_limits<std::int32_t>::min()}) {
        const double m = ck_test::Call(Mean(), none.data(), n);
        EXPECT_TRUE(ck_test::Is_Quiet_Nan(m)) << "n = " << n;
        EXPECT_EQ(Bits_Of(m), Bits_Of(at_zero)) << "n = " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(BothNameSets, SeriesExports, testing::Values(SEQSTATKIT, RANGESTATKIT),
                         [](const testing::TestParamInfo<ExportNames>& param_info) {
                             return std::string(param_info.param.library);
                         });

// The two libraries are one core under two names: identical bits on identical inputs.
TEST(SeriesExportNames, BothLibrariesGiveIdenticalBits) {
    for (std::int32_t n : {1, 17, 100, 101, 4099}) {
        const ck_test::Doubles x = ck_test::Mixed_Values(n, 6);
        const ck_test::Doubles y = ck_test::Mixed_Values(n, 7);
        ck_test::Doubles c_seq(n), c_range(n);
        ck_test::Call(Sum_Of(SEQSTATKIT), x.data(), y.data(), c_seq.data(), n);
        ck_test::Call(Sum_Of(RANGESTATKIT), x.data(), y.data(), c_range.data(), n);
        for (std::int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(Bits_Of(c_seq[i]), Bits_Of(c_range[i])) << "n = " << n << ", i = " << i;
        }
        EXPECT_EQ(Bits_Of(ck_test::Call(Mean_Of(SEQSTATKIT), x.data(), n)),
                  Bits_Of(ck_test::Call(Mean_Of(RANGESTATKIT), x.data(), n)))
            << "n = " << n;
    }
    EXPECT_EQ(Bits_Of(ck_test::Call(Mean_Of(SEQSTATKIT), nullptr, -5)),
              Bits_Of(ck_test::Call(Mean_Of(RANGESTATKIT), nullptr, -5)));
}

}  // namespace
