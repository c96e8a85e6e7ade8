// solvekit and echosolvekit: GJ_Elimination_Main looked up by name and called on worksheet
// arrays with guard cells around them, as a macro's Declare calls it: each size the routine
// serves in its own way (unrolled, in the work matrix, in the caller's array), bit for bit the
// plain elimination.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "boundary_call.h"
#include "echosolvekit/echosolvekit.h"
#include "library.h"
#include "matrix_support.h"
#include "solve/gauss_jordan.h"
#include "solvekit/solvekit.h"

namespace {

using Solve_Routine = decltype(&::GJ_Elimination_Main);
using ck_test::Bits_Of;
using ck_test::Doubles;
using ck_test::Sheet;
using ck_test::Sheet_Of;
using ck_test::Value_Bits;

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

// The plain elimination of a system given as R rows of R + 1 values.
std::vector<double> Reduced(std::vector<double> system, int R) {
    ck_test::Reference_Elimination(system.data(), R, R + 1);
    return system;
}

// Element (i, j) of R rows of R + 1 values.
double At(const std::vector<double>& rows, int R, int i, int j) {
    return rows[static_cast<std::size_t>(i * (R + 1) + j)];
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

// Random well-conditioned systems of every size the routine serves differently: unrolled up to
// 6 equations, in a small work area below 32 (one step at a time), in the work matrix up to 99
// (panels of steps, only the columns the steps still change), in the caller's array beyond
// (panels growing at 160). The solution
// satisfies the system, the result is bit for bit the plain elimination's, both libraries hand
// back the same block, and echosolvekit prints exactly that block.
TEST(Solvekit, RandomSystemsUpTo160Equations) {
    std::mt19937_64 rng(2024);
    for (int R :
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 18, 31, 32, 50, 98, 99, 100, 101, 150, 159, 160}) {
        SCOPED_TRACE(testing::Message() << "R = " << R);
        const std::vector<double> system = ck_test::Random_System(R, rng);
        Sheet plain = Sheet_Of(R, R + 1, system);
        Sheet echoed = Sheet_Of(R, R + 1, system);
        EXPECT_EQ(Run_And_Capture(Solve(), plain), "");
        const std::string out = Run_And_Capture(Echo_Solve(), echoed);

        double worst = 0.0;
        for (int i = 0; i < R; ++i) {
            double ax = 0.0;
            for (int j = 0; j < R; ++j) ax += At(system, R, i, j) * plain.At(j, R);
            worst = std::max(worst, std::fabs(ax - At(system, R, i, R)));
            for (int j = 0; j < R; ++j)
                ASSERT_EQ(plain.At(i, j), i == j ? 1.0 : 0.0) << i << ", " << j;
        }
        // |b| is about 10·R; the residual stays within a few units in the last place of that.
        EXPECT_LT(worst, 1e-13 * 10.0 * R) << "residual " << worst;

        const std::vector<double> expected = Reduced(system, R);
        for (int i = 0; i < R; ++i)
            for (int j = 0; j <= R; ++j)
                ASSERT_EQ(Bits_Of(plain.At(i, j)), Bits_Of(At(expected, R, i, j)))
                    << i << ", " << j;
        EXPECT_EQ(plain.All_Bits(), echoed.All_Bits());
        EXPECT_EQ(plain.Damaged_Guards(), 0);
        EXPECT_EQ(out, Printed(expected, R, R + 1));
    }
}

// Sparse systems with zero pivots, exchanges and no unique solution, and systems sprinkled with
// signed zeros, infinities, NaNs, subnormals and huge values, through the exports at the sizes
// whose code is unrolled for them and at the first sizes of the work matrix.
TEST(Solvekit, ZerosAndNonFiniteValuesInSmallSystems) {
    std::mt19937_64 rng(8);
    for (int R = 1; R <= 20; ++R)
        for (int flavour = 1; flavour <= 2; ++flavour)
            for (int trial = 0; trial < 10; ++trial) {
                SCOPED_TRACE(testing::Message()
                             << "R = " << R << ", flavour " << flavour << ", trial " << trial);
                const std::vector<double> system = ck_test::Varied_System(R, flavour, rng);
                Sheet plain = Sheet_Of(R, R + 1, system);
                Sheet echoed = Sheet_Of(R, R + 1, system);
                Run_And_Capture(Solve(), plain);
                const std::string out = Run_And_Capture(Echo_Solve(), echoed);
                const std::vector<double> expected = Reduced(system, R);
                for (int i = 0; i < R; ++i)
                    for (int j = 0; j <= R; ++j)
                        ASSERT_EQ(Value_Bits(plain.At(i, j)), Value_Bits(At(expected, R, i, j)))
                            << i << ", " << j;
                ASSERT_EQ(plain.Damaged_Guards(), 0);
                ASSERT_EQ(echoed.Damaged_Guards(), 0);
                ASSERT_EQ(out, Printed(expected, R, R + 1));
            }
}

TEST(Solvekit, ColumnsBeyondTheSolutionAreLeftAsTheyAre) {
    for (const auto& shape : {std::pair{2, 5}, std::pair{8, 11}, std::pair{99, 100},
                              std::pair{99, 104}, std::pair{100, 103}}) {
        const auto [R, C] = shape;
        SCOPED_TRACE(testing::Message() << R << " x " << C);
        std::mt19937_64 rng(static_cast<std::uint64_t>(R + C));
        const std::vector<double> system = ck_test::Random_System(R, rng);
        Sheet sheet(R, C);
        const auto pattern = [](int i, int j) {
            return std::uint64_t{0x7ff0000000000001} + static_cast<std::uint64_t>(i + j);
        };
        for (int i = 0; i < R; ++i) {
            for (int j = 0; j <= R; ++j) sheet.At(i, j) = At(system, R, i, j);
            for (int j = R + 1; j < C; ++j) sheet.At(i, j) = ck_test::From_Bits(pattern(i, j));
        }
        // Signalling NaNs in the further columns: a copy through arithmetic would quiet them.
        const std::string out = Run_And_Capture(Echo_Solve(), sheet);
        const std::vector<double> expected = Reduced(system, R);
        EXPECT_EQ(out, Printed(expected, R, R + 1));
        for (int i = 0; i < R; ++i) {
            EXPECT_EQ(Bits_Of(sheet.At(i, R)), Bits_Of(At(expected, R, i, R)));
            for (int j = R + 1; j < C; ++j) ASSERT_EQ(Bits_Of(sheet.At(i, j)), pattern(i, j));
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
    // its column stays exactly zero however the rows above it were reduced. The block is left
    // as the plain elimination leaves it where it stops, the columns it has reduced included.
    for (int R : {60, 120}) {
        std::mt19937_64 rng(7);
        std::vector<double> system = ck_test::Random_System(R, rng);
        for (int i = 0; i < R; ++i) system[static_cast<std::size_t>(i * (R + 1) + R - 10)] = 0.0;
        Sheet sheet = Sheet_Of(R, R + 1, system);
        Run_And_Capture(Solve(), sheet);
        for (int i = 0; i < R; ++i)
            EXPECT_TRUE(std::isnan(sheet.At(i, R))) << "R = " << R << ", row " << i;
        const std::vector<double> expected = Reduced(system, R);
        for (int i = 0; i < R; ++i)
            for (int j = 0; j <= R; ++j)
                ASSERT_EQ(Value_Bits(sheet.At(i, j)), Value_Bits(At(expected, R, i, j)))
                    << "R = " << R << ", " << i << ", " << j;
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

// Calls from several threads at once, each on its own array, all sizes mixed: each gets the
// result it gets alone (nothing is shared between calls).
TEST(Solvekit, CallsFromSeveralThreadsAtOnce) {
    const int sizes[] = {3, 8, 40, 99, 130};
    std::vector<std::vector<double>> systems, expected;
    std::mt19937_64 rng(11);
    for (int R : sizes) {
        systems.push_back(ck_test::Random_System(R, rng));
        expected.push_back(Reduced(systems.back(), R));
    }
    const Solve_Routine solve = Solve();
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < mismatches.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (std::size_t k = 0; k < systems.size(); ++k) {
                    const int R = sizes[(k + t) % systems.size()];
                    const std::size_t s = (k + t) % systems.size();
                    Sheet sheet = Sheet_Of(R, R + 1, systems[s]);
                    solve(sheet.Block(), R, R + 1);
                    for (int i = 0; i < R; ++i)
                        for (int j = 0; j <= R; ++j)
                            if (Bits_Of(sheet.At(i, j)) != Bits_Of(At(expected[s], R, i, j)))
                                ++mismatches[t];
                }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(mismatches.size(), 0));
}

// ---- GJ_Elimination_Pivoted: the same solve, each pivot the largest in its column ----

namespace {

Solve_Routine Pivoted_Solve() {
    return ck_test::Export<Solve_Routine>("solvekit", "GJ_Elimination_Pivoted");
}

// The plain pivoted elimination of a system given as R rows of R + 1 values.
std::vector<double> Pivoted_Reduced(std::vector<double> system, int R) {
    ck_test::Reference_Pivoted_Elimination(system.data(), R, R + 1);
    return system;
}

// ‖A·x − b‖ / (‖A‖·‖x‖ + ‖b‖) in the infinity norm, x in column R of the solved sheet and the
// residual summed in long double: the relative change of the system that x solves exactly.
double Backward_Error(const std::vector<double>& system, int R, const Sheet& solved) {
    long double residual = 0, norm_a = 0, norm_x = 0, norm_b = 0;
    for (int i = 0; i < R; ++i) {
        long double r = -static_cast<long double>(At(system, R, i, R));
        long double row = 0;
        for (int j = 0; j < R; ++j) {
            r += static_cast<long double>(At(system, R, i, j)) * solved.At(j, R);
            row += std::fabs(At(system, R, i, j));
        }
        residual = std::max(residual, std::fabs(r));
        norm_a = std::max(norm_a, row);
        norm_b = std::max<long double>(norm_b, std::fabs(At(system, R, i, R)));
        norm_x = std::max<long double>(norm_x, std::fabs(solved.At(i, R)));
    }
    return static_cast<double>(residual / (norm_a * norm_x + norm_b));
}

}  // namespace

// Small systems whose reduced matrices show which row each step took, worked out by hand in
// IEEE double arithmetic; the plain pivoted elimination gives the same.
TEST(SolvekitPivoted, TheLargestElementOfEachColumnIsThePivot) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        int R;
        std::vector<double> system;
        std::vector<double> reduced;  // NaN: any NaN
    };
    const Case cases[] = {
        {"a pivot of 1E-20 is passed over for the 1 below it",
         2,
         {1e-20, 1, 1, 1, 1, 2},
         {1, 0, 1, 0, 1, 1}},
        {"the worksheet example",
         3,
         {0, 2, 0, 13, 3, 0, 0, 20, 0, 0, 3, 10},
         {1, 0, 0, 20.0 / 3.0, 0, 1, 0, 6.5, 0, 0, 1, 10.0 / 3.0}},
        // Row 1's −0.1 would give −2.000000000000001.
        {"the first of equal magnitudes",
         2,
         {0.1, 0.3, 0.1, -0.1, 0.7, 0.9},
         {1, 0, -1.9999999999999996, 0, 1, 1}},
        // Row 0 divided by the infinity: NaN, 0, 0; then row 1 is the pivot of column 1.
        {"an infinity is the largest", 2, {1, 1, 2, inf, 1, 1}, {nan, 0, 0, nan, 1, 2}},
        // Row 1 is the pivot; row 0's factor NaN turns it to NaN, and column 1 has no pivot.
        {"a NaN on the diagonal is passed over",
         2,
         {nan, 1, 1, 2, 1, 3},
         {1, 0.5, nan, nan, nan, nan}},
        {"zeros and a NaN: no pivot", 2, {0, 1, 1, nan, 1, 2}, {0, 1, nan, nan, 1, nan}},
        {"no unique solution", 2, {1, 1, 3, 1, 1, 5}, {1, 1, nan, 0, 0, nan}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet sheet = Sheet_Of(c.R, c.R + 1, c.system);
        ck_test::Call(Pivoted_Solve(), sheet.Block(), c.R, c.R + 1);
        const std::vector<double> plain = Pivoted_Reduced(c.system, c.R);
        for (int i = 0; i < c.R; ++i)
            for (int j = 0; j <= c.R; ++j) {
                const double expected = At(c.reduced, c.R, i, j);
                EXPECT_EQ(Value_Bits(sheet.At(i, j)), Value_Bits(expected))
                    << "(" << i << ", " << j << ") is " << sheet.At(i, j);
                EXPECT_EQ(Value_Bits(At(plain, c.R, i, j)), Value_Bits(expected))
                    << "the plain pivoted elimination at (" << i << ", " << j << ")";
            }
        EXPECT_EQ(sheet.Damaged_Guards(), 0);
    }
    // GJ_Elimination_Main keeps the textbook order: 1E-20 is its pivot, and the solution 0, 1.
    Sheet textbook = Sheet_Of(2, 3, {1e-20, 1, 1, 1, 1, 2});
    ck_test::Call(Solve(), textbook.Block(), 2, 3);
    EXPECT_EQ(textbook.At(0, 2), 0.0);
    EXPECT_EQ(textbook.At(1, 2), 1.0);
}

// Random Gaussian systems (an exchange at nearly every step) of every size the solve serves in
// its own way, bit for bit the plain pivoted elimination, the guard cells and spare cells
// untouched; further columns left as they are; calls without a whole system change nothing.
TEST(SolvekitPivoted, GaussianSystemsOfEverySizeMatchThePlainPivotedElimination) {
    std::mt19937_64 rng(99);
    for (int R : {1, 2, 3, 5, 6, 7, 16, 31, 32, 33, 64, 98, 99, 100, 101, 160, 301}) {
        SCOPED_TRACE(testing::Message() << "R = " << R);
        const std::vector<double> system = ck_test::Gaussian_System(R, rng);
        Sheet sheet(R, R + 3);
        for (int i = 0; i < R; ++i) {
            for (int j = 0; j <= R; ++j) sheet.At(i, j) = At(system, R, i, j);
            sheet.At(i, R + 1) = ck_test::From_Bits(0x7ff0000000000001u + unsigned(i));
            sheet.At(i, R + 2) = -0.0;
        }
        ck_test::Call(Pivoted_Solve(), sheet.Block(), R, R + 3);
        const std::vector<double> expected = Pivoted_Reduced(system, R);
        for (int i = 0; i < R; ++i) {
            for (int j = 0; j <= R; ++j)
                ASSERT_EQ(Bits_Of(sheet.At(i, j)), Bits_Of(At(expected, R, i, j)))
                    << i << ", " << j;
            ASSERT_EQ(Bits_Of(sheet.At(i, R + 1)), 0x7ff0000000000001u + unsigned(i));
            ASSERT_EQ(Bits_Of(sheet.At(i, R + 2)), Bits_Of(-0.0));
        }
        EXPECT_EQ(sheet.Damaged_Guards(), 0);
    }
    for (const auto& shape :
         {std::pair{0, 1}, std::pair{-1, 2}, std::pair{3, 3}, std::pair{120, 0}}) {
        const auto [R, C] = shape;
        Sheet sheet(R > 0 ? R : 1, C > 0 ? C : 1);
        for (int i = 0; i < sheet.R; ++i)
            for (int j = 0; j < sheet.C; ++j) sheet.At(i, j) = 1.0 + i + j;
        const std::vector<std::uint64_t> before = sheet.All_Bits();
        ck_test::Call(Pivoted_Solve(), sheet.Block(), R, C);
        EXPECT_EQ(sheet.All_Bits(), before) << R << " x " << C;
    }
}

// The normwise backward error of a few fixed systems stays within a few rounding units (LAPACK's
// own tests hold a solve to such a bound): the 1E-20 system, whose textbook solution 0, 1 is
// off by a quarter of the system's size; a tiny pivot at the top of a larger system; a Gaussian
// system of 300 equations.
TEST(SolvekitPivoted, FixedSystemsAreSolvedWithASmallBackwardError) {
    constexpr double BOUND = 8 * 2.220446049250313e-16;
    const std::vector<double> tiny = {1e-20, 1, 1, 1, 1, 2};
    std::vector<double> tiny_top = {1e-17, 3, -2, 1, 2, 1, 1, 1, -4, 2, 5, 3};
    std::mt19937_64 rng(300);
    const std::vector<double> gaussian = ck_test::Gaussian_System(300, rng);
    for (const auto& [R, system] :
         {std::pair{2, tiny}, std::pair{3, tiny_top}, std::pair{300, gaussian}}) {
        Sheet pivoted = Sheet_Of(R, R + 1, system);
        ck_test::Call(Pivoted_Solve(), pivoted.Block(), R, R + 1);
        EXPECT_LE(Backward_Error(system, R, pivoted), BOUND) << "R = " << R;
    }
    Sheet textbook = Sheet_Of(2, 3, tiny);
    ck_test::Call(Solve(), textbook.Block(), 2, 3);
    EXPECT_GT(Backward_Error(tiny, 2, textbook), 0.2);
}
