// gridstatkit: row totals and column means of worksheet tables of every size, looked up by name
// and called as a macro's Declare calls them, with guard cells around the caller's arrays.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "boundary_call.h"
#include "library.h"
#include "matrix_support.h"

namespace {

using Add = void(CK_CALL*)(double*, std::int32_t, std::int32_t);
using Avg = void(CK_CALL*)(const double*, std::int32_t, std::int32_t, double*);
using ck_test::bits;
using ck_test::from_bits;
using ck_test::Sheet;

const ck_test::Library& gridstatkit() {
    static const ck_test::Library library("gridstatkit");
    return library;
}
Add add() { return gridstatkit().routine<Add>("Compute_ADD_Column_Matrix"); }
Avg avg() { return gridstatkit().routine<Avg>("Compute_AVG_Column_Matrix"); }

Sheet sheet_of(int R, int C, const std::vector<double>& rows) {
    Sheet sheet(R, C);
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j) sheet.at(i, j) = rows[std::size_t(i) * C + j];
    return sheet;
}

// The means array with guard cells on both sides; means() is what the routine is passed.
struct Means {
    explicit Means(int C) : cells(std::size_t(C > 0 ? C : 0) + 4, from_bits(Sheet::guard)) {}
    double* means() { return cells.data() + 2; }
    bool guards_intact() const {
        return bits(cells[0]) == Sheet::guard && bits(cells[1]) == Sheet::guard &&
               bits(cells[cells.size() - 2]) == Sheet::guard && bits(cells.back()) == Sheet::guard;
    }
    std::vector<double> cells;
};

}  // namespace

TEST(Gridstatkit, WorkedExamples) {
    Sheet totals = sheet_of(2, 3, {1, 2, 99, 3, 4, -7});
    ck_test::call(add(), totals.block(), 2, 3);
    EXPECT_EQ(totals.rows(), (std::vector<double>{1, 2, 3, 3, 4, 7}));
    EXPECT_EQ(totals.damaged_guards(), 0);

    Sheet table = sheet_of(2, 3, {1, 2, 3, 3, 4, 7});
    const std::vector<std::uint64_t> before = table.all_bits();
    Means m(3);
    ck_test::call(avg(), static_cast<const double*>(table.block()), 2, 3, m.means());
    EXPECT_EQ(std::vector<double>(m.means(), m.means() + 3), (std::vector<double>{2, 3, 5}));
    EXPECT_TRUE(m.guards_intact());
    EXPECT_EQ(table.all_bits(), before);

    // One column: no columns before the last, so every total is 0.0 (a -0.0 sum would be wrong).
    Sheet single = sheet_of(3, 1, {5, -0.0, 7});
    ck_test::call(add(), single.block(), 3, 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bits(single.at(i, 0)), 0u);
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
                sheet.at(i, j) = u(rng) * std::pow(10.0, (i + 3 * j) % 9 - 4);
        const Sheet original = sheet;

        Means m(C);
        ck_test::call(avg(), static_cast<const double*>(sheet.block()), R, C, m.means());
        EXPECT_EQ(sheet.all_bits(), original.all_bits());
        EXPECT_TRUE(m.guards_intact());
        for (int j = 0; j < C; ++j) {
            double s = 0.0;
            for (int i = 0; i < R; ++i) s = s + original.at(i, j);
            ASSERT_EQ(bits(m.means()[j]), bits(s / R)) << "column " << j;
        }

        ck_test::call(add(), sheet.block(), R, C);
        EXPECT_EQ(sheet.damaged_guards(), 0);
        for (int i = 0; i < R; ++i) {
            double s = 0.0;
            for (int j = 0; j < C - 1; ++j) {
                s = s + original.at(i, j);
                ASSERT_EQ(bits(sheet.at(i, j)), bits(original.at(i, j)));
            }
            ASSERT_EQ(bits(sheet.at(i, C - 1)), bits(s)) << "row " << i;
        }
    }
}

TEST(Gridstatkit, EmptyTables) {
    // No rows: NaN means, also for a negative count (0.0 / -R would read as a real mean of -0.0);
    // the table is not touched.
    for (int R : {0, -1, -100}) {
        Sheet sheet(1, 2);
        sheet.at(0, 0) = 3.0;
        sheet.at(0, 1) = 4.0;
        const std::vector<std::uint64_t> before = sheet.all_bits();
        Means m(2);
        ck_test::call(avg(), static_cast<const double*>(sheet.block()), R, 2, m.means());
        EXPECT_TRUE(std::isnan(m.means()[0]) && std::isnan(m.means()[1])) << "R = " << R;
        EXPECT_TRUE(m.guards_intact());
        ck_test::call(add(), sheet.block(), R, 2);
        EXPECT_EQ(sheet.all_bits(), before);
    }
    // No columns: nothing is written at all.
    for (int C : {0, -1}) {
        Sheet sheet(2, 1);
        sheet.at(0, 0) = 1.0;
        sheet.at(1, 0) = 2.0;
        const std::vector<std::uint64_t> before = sheet.all_bits();
        Means m(1);
        ck_test::call(avg(), static_cast<const double*>(sheet.block()), 2, C, m.means());
        ck_test::call(add(), sheet.block(), 2, C);
        EXPECT_EQ(bits(m.means()[0]), Sheet::guard);
        EXPECT_TRUE(m.guards_intact());
        EXPECT_EQ(sheet.all_bits(), before);
    }
}
