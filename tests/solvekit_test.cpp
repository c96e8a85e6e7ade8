// solvekit and echosolvekit: GJ_Elimination_Main looked up by name and called on worksheet
// arrays with guard cells around them, as a macro's Declare calls it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "boundary_call.h"
#include "library.h"
#include "matrix.h"
#include "matrix_support.h"

namespace {

using Solve = void(CK_CALL*)(double*, std::int32_t, std::int32_t);
using ck_test::bits;
using ck_test::Sheet;

const ck_test::Library& solvekit() {
    static const ck_test::Library library("solvekit");
    return library;
}
const ck_test::Library& echosolvekit() {
    static const ck_test::Library library("echosolvekit");
    return library;
}

Solve solve() { return solvekit().routine<Solve>("GJ_Elimination_Main"); }
Solve echo_solve() { return echosolvekit().routine<Solve>("GJ_Elimination_Main"); }

// Calls `routine` on the sheet and returns what it printed.
std::string run(Solve routine, Sheet& sheet) {
    testing::internal::CaptureStdout();
    ck_test::call(routine, sheet.block(), sheet.R, sheet.C);
    return testing::internal::GetCapturedStdout();
}

Sheet sheet_of(int R, int C, const std::vector<double>& rows) {
    Sheet sheet(R, C);
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j) sheet.at(i, j) = rows[std::size_t(i) * C + j];
    return sheet;
}

// What Print_Solution prints for N rows of N + 1 values (row-major, row length L).
std::string printed(const std::vector<double>& W, int N, int L) {
    testing::internal::CaptureStdout();
    cellkits::Print_Solution(W.data(), N, L);
    return testing::internal::GetCapturedStdout();
}

const char* const worksheet_solution =
    "Solution is \n"
    "   1.000\t   0.000\t   0.000\t   6.667\t\n"
    "   0.000\t   1.000\t   0.000\t   6.500\t\n"
    "   0.000\t   0.000\t   1.000\t   3.333\t\n";

}  // namespace

TEST(Solvekit, SolvesTheWorksheetExampleInPlace) {
    for (Solve routine : {solve(), echo_solve()}) {
        Sheet sheet = sheet_of(3, 4, {0, 2, 0, 13, 3, 0, 0, 20, 0, 0, 3, 10});
        const std::string out = run(routine, sheet);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_EQ(sheet.at(i, j), i == j ? 1.0 : 0.0);
        EXPECT_EQ(sheet.at(0, 3), 20.0 / 3.0);
        EXPECT_EQ(sheet.at(1, 3), 6.5);
        EXPECT_EQ(sheet.at(2, 3), 10.0 / 3.0);
        EXPECT_EQ(sheet.damaged_guards(), 0) << "a spare cell or a guard was written";
        EXPECT_EQ(out, routine == solve() ? "" : worksheet_solution);
    }
}

// Random well-conditioned systems on both sides of the work matrix's limit of 99 equations:
// the solution satisfies the system, the result is bit for bit the plain elimination's, both
// libraries hand back the same block, and echosolvekit prints exactly that block.
TEST(Solvekit, RandomSystemsUpTo150Equations) {
    std::mt19937_64 rng(2024);
    for (int R : {1, 2, 3, 10, 50, 98, 99, 100, 101, 150}) {
        SCOPED_TRACE(testing::Message() << "R = " << R);
        const std::vector<double> system = ck_test::random_system(R, rng);
        Sheet plain = sheet_of(R, R + 1, system);
        Sheet echoed = sheet_of(R, R + 1, system);
        EXPECT_EQ(run(solve(), plain), "");
        const std::string out = run(echo_solve(), echoed);

        double worst = 0.0;
        for (int i = 0; i < R; ++i) {
            double ax = 0.0;
            for (int j = 0; j < R; ++j) ax += system[std::size_t(i) * (R + 1) + j] * plain.at(j, R);
            worst = std::max(worst, std::fabs(ax - system[std::size_t(i) * (R + 1) + R]));
            for (int j = 0; j < R; ++j)
                ASSERT_EQ(plain.at(i, j), i == j ? 1.0 : 0.0) << i << ", " << j;
        }
        // |b| is about 10·R; the residual stays within a few units in the last place of that.
        EXPECT_LT(worst, 1e-13 * 10.0 * R) << "residual " << worst;

        std::vector<double> expected = system;
        ck_test::reference_elimination(expected.data(), R, R + 1);
        EXPECT_EQ(plain.rows(), expected);
        for (int i = 0; i < R; ++i)
            ASSERT_EQ(bits(plain.at(i, R)), bits(expected[std::size_t(i) * (R + 1) + R]));
        EXPECT_EQ(plain.all_bits(), echoed.all_bits());
        EXPECT_EQ(plain.damaged_guards(), 0);
        EXPECT_EQ(out, printed(expected, R, R + 1));
    }
}

TEST(Solvekit, ColumnsBeyondTheSolutionAreLeftAsTheyAre) {
    for (const auto& shape :
         {std::pair{2, 5}, std::pair{99, 100}, std::pair{99, 104}, std::pair{100, 103}}) {
        const auto [R, C] = shape;
        SCOPED_TRACE(testing::Message() << R << " x " << C);
        std::mt19937_64 rng(R + C);
        std::vector<double> system = ck_test::random_system(R, rng);
        Sheet sheet(R, C);
        for (int i = 0; i < R; ++i) {
            for (int j = 0; j <= R; ++j) sheet.at(i, j) = system[std::size_t(i) * (R + 1) + j];
            for (int j = R + 1; j < C; ++j)
                sheet.at(i, j) = ck_test::from_bits(0x7ff0000000000001ull + i + j);
        }
        // Signalling NaNs in the further columns: a copy through arithmetic would quiet them.
        const std::string out = run(echo_solve(), sheet);
        ck_test::reference_elimination(system.data(), R, R + 1);
        EXPECT_EQ(out, printed(system, R, R + 1));
        for (int i = 0; i < R; ++i) {
            EXPECT_EQ(bits(sheet.at(i, R)), bits(system[std::size_t(i) * (R + 1) + R]));
            for (int j = R + 1; j < C; ++j)
                ASSERT_EQ(bits(sheet.at(i, j)), 0x7ff0000000000001ull + i + j);
        }
        EXPECT_EQ(sheet.damaged_guards(), 0);
    }
}

TEST(Solvekit, NoUniqueSolutionGivesANaNSolutionColumn) {
    // Rows {1, 1, 3} and {1, 1, 5}: column 1 has no pivot once column 0 is cleared.
    for (Solve routine : {solve(), echo_solve()}) {
        Sheet sheet = sheet_of(2, 3, {1, 1, 3, 1, 1, 5});
        const std::string out = run(routine, sheet);
        EXPECT_EQ(sheet.at(0, 0), 1.0);
        EXPECT_EQ(sheet.at(0, 1), 1.0);
        EXPECT_EQ(sheet.at(1, 0), 0.0);
        EXPECT_EQ(sheet.at(1, 1), 0.0);
        EXPECT_TRUE(std::isnan(sheet.at(0, 2)));
        EXPECT_TRUE(std::isnan(sheet.at(1, 2)));
        EXPECT_EQ(sheet.damaged_guards(), 0);
        EXPECT_EQ(out, routine == solve() ? ""
                                          : "Solution is \n"
                                            "   1.000\t   1.000\t     nan\t\n"
                                            "   0.000\t   0.000\t     nan\t\n");
    }
    // The same in and beyond the work matrix: a variable with no coefficient at all, so that
    // its column stays exactly zero however the rows above it were reduced.
    for (int R : {60, 120}) {
        std::mt19937_64 rng(7);
        std::vector<double> system = ck_test::random_system(R, rng);
        for (int i = 0; i < R; ++i) system[std::size_t(i) * (R + 1) + R - 10] = 0.0;
        Sheet sheet = sheet_of(R, R + 1, system);
        run(solve(), sheet);
        for (int i = 0; i < R; ++i)
            EXPECT_TRUE(std::isnan(sheet.at(i, R))) << "R = " << R << ", row " << i;
        EXPECT_EQ(sheet.damaged_guards(), 0);
    }
    // An all-zero first column stops at once: the block is unchanged but for the NaNs.
    Sheet zero = sheet_of(2, 3, {0, 1, 2, 0, 3, 4});
    run(solve(), zero);
    EXPECT_EQ(zero.at(0, 1), 1.0);
    EXPECT_EQ(zero.at(1, 1), 3.0);
    EXPECT_TRUE(std::isnan(zero.at(0, 2)) && std::isnan(zero.at(1, 2)));
}

TEST(Solvekit, CallsWithoutAWholeSystemChangeAndPrintNothing) {
    // R < 1, or fewer than R + 1 columns (the elimination would read columns never supplied).
    for (const auto& shape : {std::pair{0, 1}, std::pair{0, 0}, std::pair{-1, 2}, std::pair{3, 3},
                              std::pair{3, 1}, std::pair{3, 0}, std::pair{120, 120}}) {
        const auto [R, C] = shape;
        SCOPED_TRACE(testing::Message() << R << " x " << C);
        Sheet sheet(R > 0 ? R : 1, C > 0 ? C : 1);
        for (int i = 0; i < sheet.R; ++i)
            for (int j = 0; j < sheet.C; ++j) sheet.at(i, j) = i == j ? 0.0 : 1.0 + i;
        const std::vector<std::uint64_t> before = sheet.all_bits();
        for (Solve routine : {solve(), echo_solve()}) {
            testing::internal::CaptureStdout();
            ck_test::call(routine, sheet.block(), R, C);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
            EXPECT_EQ(sheet.all_bits(), before);
        }
    }
}
