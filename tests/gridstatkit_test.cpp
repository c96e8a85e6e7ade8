// gridstatkit: row totals and column means of worksheet tables of every size, looked up by name
// and called as a macro's Declare calls them, with guard cells around the caller's arrays.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "boundary_call.h"
#include "gridstatkit/gridstatkit.h"
#include "library.h"
#include "matrix_support.h"

namespace {

using Add_Routine = decltype(&::Compute_ADD_Column_Matrix);
using Avg_Routine = decltype(&::Compute_AVG_Column_Matrix);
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

// The means array with guard cells on both sides; means() is what the routine is passed.
struct Means {
    explicit Means(int C) : cells(std::size_t(C > 0 ? C : 0) + 4, From_Bits(Sheet::GUARD)) {}
    double* Block() { return cells.data() + 2; }
    bool Guards_Intact() const {
        return Bits_Of(cells[0]) == Sheet::GUARD && Bits_Of(cells[1]) == Sheet::GUARD &&
               Bits_Of(cells[cells.size() - 2]) == Sheet::GUARD &&
               Bits_Of(cells.back()) == Sheet::GUARD;
    }
    std::vector<double> cells;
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

// Tables inside and far beyond the work matrix: the totals and means are the in-order sums,
// bit for bit, and nothing outside the block or the means is written.
TEST(Gridstatkit, TablesOfEverySizeGiveTheInOrderSums) {
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> u(-1e6, 1e6);
    for (const auto& shape :
         {std::pair{1, 1}, std::pair{1, 7}, std::pair{7, 1}, std::pair{100, 100}, std::pair{101, 3},
          std::pair{3, 101}, std::pair{250, 130}}) {
        const auto [R, C] = shape;
        SCOPED_TRACE(testing::Message() << R << " x " << C);
        Sheet sheet(R, C);
        // Values of mixed magnitude, so that a different summation order changes the bits.
        for (int i = 0; i < R; ++i)
            for (int j = 0; j < C; ++j)
                sheet.At(i, j) = u(rng) * std::pow(10.0, (i + 3 * j) % 9 - 4);
        const Sheet original = sheet;

        Means m(C);
        ck_test::Call(Avg(), static_cast<const double*>(sheet.Block()), R, C, m.Block());
        EXPECT_EQ(sheet.All_Bits(), original.All_Bits());
        EXPECT_TRUE(m.Guards_Intact());
        for (int j = 0; j < C; ++j) {
            double s = 0.0;
            for (int i = 0; i < R; ++i) s = s + original.At(i, j);
            ASSERT_EQ(Bits_Of(m.Block()[j]), Bits_Of(s / R)) << "column " << j;
        }

        ck_test::Call(Add(), sheet.Block(), R, C);
        EXPECT_EQ(sheet.Damaged_Guards(), 0);
        for (int i = 0; i < R; ++i) {
            double s = 0.0;
            for (int j = 0; j < C - 1; ++j) {
                s = s + original.At(i, j);
                ASSERT_EQ(Bits_Of(sheet.At(i, j)), Bits_Of(original.At(i, j)));
            }
            ASSERT_EQ(Bits_Of(sheet.At(i, C - 1)), Bits_Of(s)) << "row " << i;
        }
    }
}

TEST(Gridstatkit, EmptyTables) {
    // No rows: NaN means, also for a negative count (0.0 / -R would read as a real mean of -0.0);
    // the table is not touched.
    for (int R : {0, -1, -100}) {
        Sheet sheet(1, 2);
        sheet.At(0, 0) = 3.0;
        sheet.At(0, 1) = 4.0;
        const std::vector<std::uint64_t> before = sheet.All_Bits();
        Means m(2);
        ck_test::Call(Avg(), static_cast<const double*>(sheet.Block()), R, 2, m.Block());
        EXPECT_TRUE(std::isnan(m.Block()[0]) && std::isnan(m.Block()[1])) << "R = " << R;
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
