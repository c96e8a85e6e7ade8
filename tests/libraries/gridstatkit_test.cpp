// gridstatkit: row totals and column means of worksheet tables of every size, looked up by name
// and called as a macro's Declare calls them, with guard cells around the caller's arrays: every
// total and mean bit for bit the in-order sum, whichever sums go side by side.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "boundary_call.h"
#include "gridstatkit/gridstatkit.h"
#include "library.h"
#include "matrix_support.h"
#include "seqstatkit/seqstatkit.h"

namespace {

using Add_Routine = decltype(&::Compute_ADD_Column_Matrix);
using Avg_Routine = decltype(&::Compute_AVG_Column_Matrix);
using Mean_Routine = decltype(&::Calculate_Vector_Average);
using ck_test::Bits_Of;
using ck_test::From_Bits;
using ck_test::Sheet;
using ck_test::Sheet_Of;

Add_Routine Add() {
    return ck_test::Export<Add_Routine>("gridstatkit", "Compute_ADD_Column_Matrix");
}
Avg_Routine Avg() {
    return ck_test::Export<Avg_Routine>("gridstatkit", "Compute_AVG_Column_Matrix");
}

// The means array with guard cells on both sides; Block() is what the routine is passed.
struct Means {
    explicit Means(int C) : cells((C > 0 ? C : 0) + 4, From_Bits(Sheet::GUARD)) {}
    double* Block() { return cells.data() + 2; }
    bool Guards_Intact() const {
        return Bits_Of(cells[0]) == Sheet::GUARD && Bits_Of(cells[1]) == Sheet::GUARD &&
               Bits_Of(cells[std::ptrdiff_t(cells.size()) - 2]) == Sheet::GUARD &&
               Bits_Of(cells.back()) == Sheet::GUARD;
    }
    ck_test::Doubles cells;
};

}  // namespace

TEST(Gridstatkit, WorkedExamples) {
    Sheet totals = Sheet_Of(2, 3, {1, 2, 99, 3, 4, -7});
    ck_test::Call(Add(), totals.Block(), 2, 3);
    EXPECT_EQ(totals.Rows(), (std::vector<double>{1, 2, 3, 3, 4, 7}));
    EXPECT_EQ(totals.Damaged_Guards(), 0);

    Sheet table = Sheet_Of(2, 3, {1, 2, 3, 3, 4, 7});
    const std::vector<std::uint64_t> before = table.All_Bits();
    Means m(3);
    ck_test::Call(Avg(), static_cast<const double*>(table.Block()), 2, 3, m.Block());
    EXPECT_EQ(std::vector<double>(m.Block(), m.Block() + 3), (std::vector<double>{2, 3, 5}));
    EXPECT_TRUE(m.Guards_Intact());
    EXPECT_EQ(table.All_Bits(), before);

    // One column: no columns before the last, so every total is 0.0 (a -0.0 sum would be wrong).
    Sheet single = Sheet_Of(3, 1, {5, -0.0, 7});
    ck_test::Call(Add(), single.Block(), 3, 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Bits_Of(single.At(i, 0)), 0u);
}

// Tables of many shapes: one row or column, the widths and heights around the number of sums
// that go side by side (and odd ones, which leave one sum or one element alone), the work
// matrix's size and far beyond it. Values of mixed magnitude, so that a different summation order
// changes the bits, with signed zeros, infinities and NaNs of several payloads among them. The
// totals and means are the in-order sums, bit for bit (a NaN for a NaN: which of two NaNs an
// addition passes on is the compiler's choice of operand order), and nothing outside the block
// or the means is written.
TEST(Gridstatkit, TablesOfEverySizeGiveTheInOrderSums) {
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> u(-1e6, 1e6);
    std::uniform_int_distribution<int> pick(0, 39);
    const double special[] = {-0.0,
                              0.0,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              From_Bits(0x7ff8000000000123),
                              From_Bits(0xfff8000000000456)};
    for (const auto& shape :
         {std::pair{1, 1}, std::pair{1, 7}, std::pair{7, 1}, std::pair{2, 2}, std::pair{3, 13},
          std::pair{17, 12}, std::pair{16, 25}, std::pair{15, 6}, std::pair{100, 100},
          std::pair{101, 3}, std::pair{3, 101}, std::pair{250, 130}}) {
        const auto [R, C] = shape;
        SCOPED_TRACE(testing::Message() << R << " x " << C);
        Sheet sheet(R, C);
        for (int i = 0; i < R; ++i)
            for (int j = 0; j < C; ++j) {
                const int p = pick(rng);
                sheet.At(i, j) = p < 6 ? special[p] : u(rng) * std::pow(10.0, (i + 3 * j) % 9 - 4);
            }
        const Sheet original = sheet;

        Means m(C);
        ck_test::Call(Avg(), static_cast<const double*>(sheet.Block()), R, C, m.Block());
        EXPECT_EQ(sheet.All_Bits(), original.All_Bits());
        EXPECT_TRUE(m.Guards_Intact());
        for (int j = 0; j < C; ++j) {
            double s = 0.0;
            for (int i = 0; i < R; ++i) s = s + original.At(i, j);
            ASSERT_PRED2(ck_test::Same_Value, m.Block()[j], s / R) << "column " << j;
        }

        ck_test::Call(Add(), sheet.Block(), R, C);
        EXPECT_EQ(sheet.Damaged_Guards(), 0);
        for (int i = 0; i < R; ++i) {
            double s = 0.0;
            for (int j = 0; j < C - 1; ++j) {
                s = s + original.At(i, j);
                ASSERT_EQ(Bits_Of(sheet.At(i, j)), Bits_Of(original.At(i, j)));
            }
            ASSERT_PRED2(ck_test::Same_Value, sheet.At(i, C - 1), s) << "row " << i;
        }
    }
}

// Sums start from +0.0: a row or column of negative zeros sums to +0.0, in every lane.
TEST(Gridstatkit, NegativeZerosSumToPositiveZero) {
    for (const auto& shape : {std::pair{1, 2}, std::pair{5, 3}, std::pair{20, 15}}) {
        const auto [R, C] = shape;
        Sheet sheet(R, C);
        for (int i = 0; i < R; ++i)
            for (int j = 0; j < C; ++j) sheet.At(i, j) = -0.0;
        Means m(C);
        ck_test::Call(Avg(), static_cast<const double*>(sheet.Block()), R, C, m.Block());
        ck_test::Call(Add(), sheet.Block(), R, C);
        for (int j = 0; j < C; ++j) EXPECT_EQ(Bits_Of(m.Block()[j]), 0u) << R << " x " << C;
        for (int i = 0; i < R; ++i) EXPECT_EQ(Bits_Of(sheet.At(i, C - 1)), 0u) << R << " x " << C;
    }
}

TEST(Gridstatkit, EmptyTables) {
    // No rows: every mean is the quiet NaN of the mean of no elements, the same bits as
    // Calculate_Vector_Average gives for n = 0, also for a negative count (0.0 / -R would read as
    // a real mean of -0.0); the table is not touched.
    const Mean_Routine mean =
        ck_test::Export<Mean_Routine>("seqstatkit", "Calculate_Vector_Average");
    const double none[1] = {5.0};
    const std::uint64_t empty_mean = Bits_Of(ck_test::Call(mean, none, 0));
    EXPECT_TRUE(std::isnan(ck_test::From_Bits(empty_mean)));
    for (int R : {0, -1, -100}) {
        Sheet sheet(1, 2);
        sheet.At(0, 0) = 3.0;
        sheet.At(0, 1) = 4.0;
        const std::vector<std::uint64_t> before = sheet.All_Bits();
        Means m(2);
        ck_test::Call(Avg(), static_cast<const double*>(sheet.Block()), R, 2, m.Block());
        EXPECT_EQ(Bits_Of(m.Block()[0]), empty_mean) << "R = " << R;
        EXPECT_EQ(Bits_Of(m.Block()[1]), empty_mean) << "R = " << R;
        EXPECT_TRUE(m.Guards_Intact());
        ck_test::Call(Add(), sheet.Block(), R, 2);
        EXPECT_EQ(sheet.All_Bits(), before);
    }
    // No columns: nothing is written at all.
    for (int C : {0, -1}) {
        Sheet sheet(2, 1);
        sheet.At(0, 0) = 1.0;
        sheet.At(1, 0) = 2.0;
        const std::vector<std::uint64_t> before = sheet.All_Bits();
        Means m(1);
        ck_test::Call(Avg(), static_cast<const double*>(sheet.Block()), 2, C, m.Block());
        ck_test::Call(Add(), sheet.Block(), 2, C);
        EXPECT_EQ(Bits_Of(m.Block()[0]), Sheet::GUARD);
        EXPECT_TRUE(m.Guards_Intact());
        EXPECT_EQ(sheet.All_Bits(), before);
    }
}
