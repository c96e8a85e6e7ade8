// solvekit and echosolvekit: GJ_Elimination_Main looked up by name and called on worksheet
// arrays with guard cells around them, as a macro's Declare calls it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "boundary_call.h"
#include "echosolvekit/echosolvekit.h"
#include "library.h"
#include "matrix.h"
#include "matrix_support.h"
#include "solvekit/solvekit.h"

namespace {

using Solve_Routine = decltype(&::GJ_Elimination_Main);
using ck_test::Bits_Of;
using ck_test::Sheet;
using ck_test::Sheet_Of;

Solve_Routine Solve() { return ck_test::Export<Solve_Routine>("solvekit", "GJ_Elimination_Main"); }
Solve_Routine Echo_Solve() {
    return ck_test::Export<Solve_Routine>("echosolvekit", "GJ_Elimination_Main");
}

// Calls `routine` on the sheet and returns what it printed.
std::string Run_And_Capture(Solve_Routine routine, Sheet& sheet) {
    testing::internal::CaptureStdout();
    ck_test::Call(routine, sheet.Block(), sheet.R, sheet.C);
    return testing::internal::GetCapturedStdout();
}

// What Print_Solution prints for N rows of N + 1 values (row-major, row length L).
std::string Printed(const std::vector<double>& W, int N, int L) {
    testing::internal::CaptureStdout();
    cellkits::Print_Solution(W.data(), N, L);
    return testing::internal::GetCapturedStdout();
}

const char* const WORKSHEET_SOLUTION =
    "Solution is \n"
    "   1.000\t   0.000\t   0.000\t   6.667\t\n"
    "   0.000\t   1.000\t   0.000\t   6.500\t\n"
    "   0.000\t   0.000\t   1.000\t   3.333\t\n";

}  // namespace

TEST(Solvekit, SolvesTheWorksheetExampleInPlace) {
    for (Solve_Routine routine : {Solve(), Echo_Solve()}) {
        Sheet sheet = Sheet_Of(3, 4, {0, 2, 0, 13, 3, 0, 0, 20, 0, 0, 3, 10});
        const std::string out = Run_And_Capture(routine, sheet);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_EQ(sheet.At(i, j), i == j ? 1.0 : 0.0);
        EXPECT_EQ(sheet.At(0, 3), 20.0 / 3.0);
        EXPECT_EQ(sheet.At(1, 3), 6.5);
        EXPECT_EQ(sheet.At(2, 3), 10.0 / 3.0);
        EXPECT_EQ(sheet.Damaged_Guards(), 0) << "a spare cell or a guard was written";
        EXPECT_EQ(out, routine == Solve() ? "" : WORKSHEET_SOLUTION);
    }
}

// Random well-conditioned systems on both sides of the work matrix's limit of 99 equations:
// the solution satisfies the system, the result is bit for bit the plain elimination's, both
// libraries hand back the same block, and echosolvekit prints exactly that block.
TEST(Solvekit, RandomSystemsUpTo150Equations) {
    std::mt19937_64 rng(2024);
    for (int R : {1, 2, 3, 10, 50, 98, 99, 100, 101, 150}) {
        SCOPED_TRACE(testing::Message() << "R = " << R);
        const std::vector<double> system = ck_test::Random_System(R, rng);
        Sheet plain = Sheet_Of(R, R + 1, system);
        Sheet echoed = Sheet_Of(R, R + 1, system);
        EXPECT_EQ(Run_And_Capture(Solve(), plain), "");
        const std::string out = Run_And_Capture(Echo_Solve(), echoed);

        double worst = 0.0;
        for (int i = 0; i < R; ++i) {
            double ax = 0.0;
            for (int j = 0; j < R; ++j) ax += system[std::size_t(i) * (R + 1) + j] * plain.At(j, R);
            worst = std::max(worst, std::fabs(ax - system[std::size_t(i) * (R + 1) + R]));
            for (int j = 0; j < R; ++j)
                ASSERT_EQ(plain.At(i, j), i == j ? 1.0 : 0.0) << i << ", " << j;
        }
        // |b| is about 10·R; the residual stays within a few units in the last place of that.
        EXPECT_LT(worst, 1e-13 * 10.0 * R) << "residual " << worst;

        std::vector<double> expected = system;
        ck_test::Reference_Elimination(expected.data(), R, R + 1);
        EXPECT_EQ(plain.Rows(), expected);
        for (int i = 0; i < R; ++i)
            ASSERT_EQ(Bits_Of(plain.At(i, R)), Bits_Of(expected[std::size_t(i) * (R + 1) + R]));
        EXPECT_EQ(plain.All_Bits(), echoed.All_Bits());
        EXPECT_EQ(plain.Damaged_Guards(), 0);
        EXPECT_EQ(out, Printed(expected, R, R + 1));
    }
}

TEST(Solvekit, ColumnsBeyondTheSolutionAreLeftAsTheyAre) {
    for (const auto& shape :
         {std::pair{2, 5}, std::pair{99, 100}, std::pair{99, 104}, std::pair{100, 103}}) {
        const auto [R, C] = shape;
        SCOPED_TRACE(testing::Message() << R << " x " << C);
        std::mt19937_64 rng(R + C);
        std::vector<double> system = ck_test::Random_System(R, rng);
        Sheet sheet(R, C);
        for (int i = 0; i < R; ++i) {
            for (int j = 0; j <= R; ++j) sheet.At(i, j) = system[std::size_t(i) * (R + 1) + j];
            for (int j = R + 1; j < C; ++j)
                sheet.At(i, j) = ck_test::From_Bits(0x7ff0000000000001ull + i + j);
        }
        // Signalling NaNs in the further columns: a copy through arithmetic would quiet them.
        const std::string out = Run_And_Capture(Echo_Solve(), sheet);
        ck_test::Reference_Elimination(system.data(), R, R + 1);
        EXPECT_EQ(out, Printed(system, R, R + 1));
        for (int i = 0; i < R; ++i) {
            EXPECT_EQ(Bits_Of(sheet.At(i, R)), Bits_Of(system[std::size_t(i) * (R + 1) + R]));
            for (int j = R + 1; j < C; ++j)
                ASSERT_EQ(Bits_Of(sheet.At(i, j)), 0x7ff0000000000001ull + i + j);
        }
        EXPECT_EQ(sheet.Damaged_Guards(), 0);
    }
}

TEST(Solvekit, NoUniqueSolutionGivesANaNSolutionColumn) {
    // Rows {1, 1, 3} and {1, 1, 5}: column 1 has no pivot once column 0 is cleared.
    for (Solve_Routine routine : {Solve(), Echo_Solve()}) {
        Sheet sheet = Sheet_Of(2, 3, {1, 1, 3, 1, 1, 5});
        const std::string out = Run_And_Capture(routine, sheet);
        EXPECT_EQ(sheet.At(0, 0), 1.0);
        EXPECT_EQ(sheet.At(0, 1), 1.0);
        EXPECT_EQ(sheet.At(1, 0), 0.0);
        EXPECT_EQ(sheet.At(1, 1), 0.0);
        EXPECT_TRUE(std::isnan(sheet.At(0, 2)));
        EXPECT_TRUE(std::isnan(sheet.At(1, 2)));
        EXPECT_EQ(sheet.Damaged_Guards(), 0);
        EXPECT_EQ(out, routine == Solve() ? ""
                                          : "Solution is \n"
                                            "   1.000\t   1.000\t     nan\t\n"
                                            "   0.000\t   0.000\t     nan\t\n");
    }
    // The same in and beyond the work matrix: a variable with no coefficient at all, so that
    // its column stays exactly zero however the rows above it were reduced.
    for (int R : {60, 120}) {
        std::mt19937_64 rng(7);
        std::vector<double> system = ck_test::Random_System(R, rng);
        for (int i = 0; i < R; ++i) system[std::size_t(i) * (R + 1) + R - 10] = 0.0;
        Sheet sheet = Sheet_Of(R, R + 1, system);
        Run_And_Capture(Solve(), sheet);
        for (int i = 0; i < R; ++i)
            EXPECT_TRUE(std::isnan(sheet.At(i, R))) << "R = " << R << ", row " << i;
        EXPECT_EQ(sheet.Damaged_Guards(), 0);
    }
    // An all-zero first column stops at once: the block is unchanged but for the NaNs.
    Sheet zero = Sheet_Of(2, 3, {0, 1, 2, 0, 3, 4});
    Run_And_Capture(Solve(), zero);
    EXPECT_EQ(zero.At(0, 1), 1.0);
    EXPECT_EQ(zero.At(1, 1), 3.0);
    EXPECT_TRUE(std::isnan(zero.At(0, 2)) && std::isnan(zero.At(1, 2)));
}

TEST(Solvekit, CallsWithoutAWholeSystemChangeAndPrintNothing) {
    // R < 1, or fewer than R + 1 columns (the elimination would read columns never supplied).
    for (const auto& shape : {std::pair{0, 1}, std::pair{0, 0}, std::pair{-1, 2}, std::pair{3, 3},
                              std::pair{3, 1}, std::pair{3, 0}, std::pair{120, 120}}) {
        const auto [R, C] = shape;
        SCOPED_TRACE(testing::Message() << R << " x " << C);
        Sheet sheet(R > 0 ? R : 1, C > 0 ? C : 1);
        for (int i = 0; i < sheet.R; ++i)
            for (int j = 0; j < sheet.C; ++j) sheet.At(i, j) = i == j ? 0.0 : 1.0 + i;
        const std::vector<std::uint64_t> before = sheet.All_Bits();
        for (Solve_Routine routine : {Solve(), Echo_Solve()}) {
            testing::internal::CaptureStdout();
            ck_test::Call(routine, sheet.Block(), R, C);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
            EXPECT_EQ(sheet.All_Bits(), before);
        }
    }
}
