// The matrix core: work-matrix exchange, the elimination on fixed systems with exact results,
// every vector path against the plain elimination, and the printed form.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "elimination.h"
#include "matrix.h"
#include "matrix_support.h"

namespace {

using cellkits::elimination::Vector_Unit;
using ck_test::Bits_Of;
using ck_test::From_Bits;
using ck_test::Sheet;

const double INF = std::numeric_limits<double>::infinity();
const double QUIET_NAN = std::numeric_limits<double>::quiet_NaN();
constexpr std::uint64_t FILLER = 0x7ff4feedfacef00dull;

}  // namespace

TEST(WorkMatrix, LoadReadsTheBlockAndStoreWritesItBack) {
    for (const auto& shape : {std::pair{3, 4}, std::pair{1, 5}, std::pair{4, 1}, std::pair{2, 3},
                              std::pair{7, 9}, std::pair{100, 100}}) {
        const auto [R, C] = shape;
        SCOPED_TRACE(testing::Message() << R << " x " << C);
        Sheet sheet(R, C);
        for (int i = 0; i < R; ++i)
            for (int j = 0; j < C; ++j) sheet.At(i, j) = 1000.0 * i + j + 0.25;
        if (R > 1) sheet.At(1, 0) = -0.0;
        sheet.At(R - 1, C - 1) =
            From_Bits(0x7ff0000000000123ull);  // signalling NaN: copied, not quieted
        const std::vector<std::uint64_t> before = sheet.All_Bits();

        cellkits::Work_Matrix W;
        for (auto& row : W)
            for (double& x : row) x = From_Bits(FILLER);
        cellkits::Load_Work_Matrix(sheet.Block(), R, C, W);
        for (int i = 0; i < cellkits::WORK_DIM; ++i)
            for (int j = 0; j < cellkits::WORK_DIM; ++j) {
                const std::uint64_t expected = i < R && j < C ? Bits_Of(sheet.At(i, j)) : FILLER;
                ASSERT_EQ(Bits_Of(W[i][j]), expected) << "W[" << i << "][" << j << "]";
            }

        cellkits::Store_Work_Matrix(W, R, C, sheet.Block());
        EXPECT_EQ(sheet.All_Bits(), before);
    }
}

TEST(WorkMatrix, OffsetsOfAThreeByFourBlock) {
    // Element (i, j) sits at i + 4·j; offsets 3, 7, 11 and 15 are the spare cells.
    double M[16];
    for (int k = 0; k < 16; ++k) M[k] = k;
    cellkits::Work_Matrix W;
    cellkits::Load_Work_Matrix(M, 3, 4, W);
    const double expected[3][4] = {{0, 4, 8, 12}, {1, 5, 9, 13}, {2, 6, 10, 14}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(W[i][j], expected[i][j]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) W[i][j] = -1.0;
    cellkits::Store_Work_Matrix(W, 3, 4, M);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(M[k], k % 4 == 3 ? double(k) : -1.0) << "offset " << k;
}

TEST(WorkMatrix, NoRowsOrNoColumnsCopyNothing) {
    double M[4] = {1, 2, 3, 4};
    cellkits::Work_Matrix W;
    W[0][0] = 7.0;
    for (const auto& shape :
         {std::pair{0, 3}, std::pair{3, 0}, std::pair{-1, 2}, std::pair{2, -1}}) {
        cellkits::Load_Work_Matrix(M, shape.first, shape.second, W);
        cellkits::Store_Work_Matrix(W, shape.first, shape.second, M);
    }
    EXPECT_EQ(W[0][0], 7.0);
    EXPECT_EQ(M[0], 1.0);
    EXPECT_EQ(M[3], 4.0);
}

// Fixed systems and their exact reduced matrices, worked out separately in IEEE double
// arithmetic. Any change in the order or rounding of the operations shows up here on every
// target.
TEST(Elimination, FixedSystemsGiveExactResults) {
    struct Case {
        const char* name;
        int N;
        std::vector<double> input;            // N rows of N + 1
        std::vector<std::uint64_t> expected;  // N rows of N + 1
    };
    const std::uint64_t one = 0x3ff0000000000000, zero = 0, neg_zero = 0x8000000000000000,
                        qnan = 0x7ff8000000000000;
    const Case cases[] = {
        {"rows 0 and 1 exchanged at column 0",
         3,
         {0, 2, 0, 13, 3, 0, 0, 20, 0, 0, 3, 10},
         {one, zero, zero, 0x401aaaaaaaaaaaab, zero, one, zero, 0x401a000000000000, zero, zero, one,
          0x400aaaaaaaaaaaab}},
        {"N = 1", 1, {4, 2}, {one, 0x3fe0000000000000}},
        {"a -0.0 pivot counts as zero",
         2,
         {-0.0, 1, 2, 2, 1, 3},
         {one, zero, 0x3fe0000000000000, zero, one, 0x4000000000000000}},
        {"the first non-zero row below is taken, not the largest",
         3,
         {0, 1, 1, 1, 1e-3, 1, 0, 2, 5, 0, 1, 3},
         {one, zero, zero, 0x3fe9984a1f6e3800, zero, one, zero, 0x3ffffcb94e938766, zero, zero, one,
          0xbfeff9729d270ecb}},
        {"no exchange",
         3,
         {3, 1, 2, 1, 1, 4, 1, 2, 2, 1, 5, 3},
         {one, zero, zero, 0xbfc9999999999999, zero, one, zero, 0x3fd999999999999a, zero, zero, one,
          0x3fe3333333333333}},
        {"an exchange at column 1, after column 0 made its pivot zero",
         3,
         {1, 1, 1, 6, 1, 1, 2, 9, 2, 3, 1, 11},
         {one, zero, zero, one, zero, one, zero, 0x4000000000000000, zero, zero, one,
          0x4008000000000000}},
        {"inexact fractions, signed zeros in the last row",
         4,
         {0.1,  0.2,  0.3,  0.4,  1.0, 0.5,  0.7,  0.11, 0.13, 2.0,
          0.17, 0.19, 0.23, 0.29, 3.0, 0.31, 0.37, 0.41, 0.43, 4.0},
         {one,      zero,     zero,     zero, 0x404155b6db6db6da,
          zero,     one,      zero,     zero, 0xc036c24924924923,
          zero,     zero,     one,      zero, 0xc019f6db6db6db50,
          neg_zero, neg_zero, neg_zero, one,  0x4024292492492487}},
        {"singular: rows {1, 1, 3} and {1, 1, 5}",
         2,
         {1, 1, 3, 1, 1, 5},
         {one, one, qnan, zero, zero, qnan}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int L : {c.N + 1, c.N + 3, int(cellkits::WORK_DIM)}) {
            std::vector<double> W(std::size_t(c.N) * L, From_Bits(FILLER));
            for (int r = 0; r < c.N; ++r)
                for (int j = 0; j <= c.N; ++j) W[r * L + j] = c.input[r * (c.N + 1) + j];
            cellkits::GJ_Elimination(W.data(), c.N, L);
            for (int r = 0; r < c.N; ++r) {
                for (int j = 0; j <= c.N; ++j)
                    EXPECT_EQ(Bits_Of(W[r * L + j]), c.expected[r * (c.N + 1) + j])
                        << "L = " << L << ", W[" << r << "][" << j << "] = " << W[r * L + j];
                for (int j = c.N + 1; j < L; ++j) EXPECT_EQ(Bits_Of(W[r * L + j]), FILLER);
            }
        }
    }
}

namespace {

// 64-bit FNV-1a over the bit patterns of N rows of N + 1 values.
std::uint64_t Fingerprint(const double* W, int N, int L) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (int r = 0; r < N; ++r)
        for (int j = 0; j <= N; ++j) {
            const std::uint64_t b = Bits_Of(W[r * L + j]);
            for (int k = 0; k < 8; ++k) {
                h ^= (b >> (8 * k)) & 0xff;
                h *= 0x100000001b3ull;
            }
        }
    return h;
}

}  // namespace

TEST(Elimination, NinetyNineEquationsGiveExactResults) {
    // Integer coefficients, a dominant diagonal with three zeros on it (rows exchanged there),
    // and right-hand sides (i − 49) / 7.
    const int N = 99;
    static cellkits::Work_Matrix W;
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) W[i][j] = ((i * 37 + j * 11) % 19) - 9 + (i == j ? 40.0 : 0.0);
        W[i][N] = (i - 49) / 7.0;
    }
    W[0][0] = W[50][50] = W[97][97] = 0.0;
    cellkits::GJ_Elimination(W, N);
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) ASSERT_EQ(W[r][c], r == c ? 1.0 : 0.0) << r << ", " << c;
    EXPECT_EQ(Bits_Of(W[0][N]), 0xbfda672344d79a42u);
    EXPECT_EQ(Bits_Of(W[98][N]), 0x3fc435339c7ecd1cu);
    EXPECT_EQ(Fingerprint(W[0], N, cellkits::WORK_DIM), 0x3cc0b63ae065b144u);
}

namespace {

const Vector_Unit ALL_UNITS[] = {Vector_Unit::SSE2, Vector_Unit::AVX2, Vector_Unit::AVX512};

const char* Unit_Name(Vector_Unit unit) {
    switch (unit) {
        case Vector_Unit::AVX512:
            return "avx512";
        case Vector_Unit::AVX2:
            return "avx2";
        case Vector_Unit::SSE2:
            break;
    }
    return "sse2";
}

// Systems that reach every branch: dense random ones; sparse small integers, so that pivots are
// zero, rows are exchanged (also in the middle of a fused pair) and some systems are singular;
// and random ones sprinkled with signed zeros, infinities, NaNs, subnormals and huge values.
std::vector<double> Varied_System(int N, int flavour, std::mt19937_64& rng) {
    std::vector<double> a = ck_test::Random_System(N, rng);
    std::uniform_int_distribution<int> pick(0, 9);
    for (double& v : a) {
        if (flavour == 1) {
            const int d = pick(rng);
            v = d < 6 ? (d % 2 ? -0.0 : 0.0) : double(d - 7);
        } else if (flavour == 2) {
            const double special[] = {0.0,      -0.0,    INF,   -INF,  QUIET_NAN,
                                      4.9e-324, -1e-310, 1e300, -1e300};
            if (pick(rng) == 0) v = special[pick(rng) % 9];
        }
    }
    return a;
}

// The bit pattern, except that every NaN reads as the default one: where two NaNs of opposite
// sign meet in one product, the sign of the result follows the operand order the compiler
// picked for that instruction, which no path controls. Every other value must match exactly.
std::uint64_t Value_Bits(double x) { return std::isnan(x) ? 0xfff8000000000000ull : Bits_Of(x); }

}  // namespace

TEST(Elimination, EveryPathMatchesThePlainEliminationBitForBit) {
    int units_run = 0;
    for (Vector_Unit unit : ALL_UNITS) {
        if (!cellkits::elimination::Vector_Unit_Available(unit)) {
            std::printf("[   INFO   ] %s not available here: not tested\n", Unit_Name(unit));
            continue;
        }
        ++units_run;
        std::mt19937_64 rng(12345);
        for (int N : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 98, 99, 120, 150}) {
            for (int flavour = 0; flavour < 3; ++flavour) {
                for (int trial = 0; trial < (N < 20 ? 12 : 2); ++trial) {
                    SCOPED_TRACE(testing::Message()
                                 << Unit_Name(unit) << ", N = " << N << ", flavour " << flavour
                                 << ", trial " << trial);
                    const std::vector<double> a = Varied_System(N, flavour, rng);
                    std::vector<double> expected = a;
                    ck_test::Reference_Elimination(expected.data(), N, N + 1);

                    // Row-major, packed and with a longer row whose spare cells stay as they are.
                    for (int L : {N + 1, N + 4}) {
                        std::vector<double> W(std::size_t(N) * L, From_Bits(FILLER));
                        for (int r = 0; r < N; ++r)
                            for (int j = 0; j <= N; ++j) W[r * L + j] = a[r * (N + 1) + j];
                        cellkits::elimination::Eliminate_Rows(unit, W.data(), N, L);
                        for (int r = 0; r < N; ++r)
                            for (int j = 0; j < L; ++j)
                                ASSERT_EQ(j <= N ? Value_Bits(W[r * L + j]) : Bits_Of(W[r * L + j]),
                                          j <= N ? Value_Bits(expected[r * (N + 1) + j]) : FILLER)
                                    << "row-major, L = " << L << ", W[" << r << "][" << j << "]";
                    }

                    // Column-major with the spreadsheet stride N + 1.
                    Sheet sheet(N, N + 1);
                    for (int r = 0; r < N; ++r)
                        for (int j = 0; j <= N; ++j) sheet.At(r, j) = a[r * (N + 1) + j];
                    cellkits::elimination::Eliminate_Columns(unit, sheet.Block(), N, N + 1);
                    for (int r = 0; r < N; ++r)
                        for (int j = 0; j <= N; ++j)
                            ASSERT_EQ(Value_Bits(sheet.At(r, j)),
                                      Value_Bits(expected[r * (N + 1) + j]))
                                << "column-major, (" << r << ", " << j << ")";
                    ASSERT_EQ(sheet.Damaged_Guards(), 0);
                }
            }
        }
    }
    EXPECT_GE(units_run, 1);
}

TEST(Elimination, NoEquationsChangeNothing) {
    double W[2] = {5.0, 6.0};
    cellkits::GJ_Elimination(W, 0, 2);
    cellkits::GJ_Elimination(W, -3, 2);
    EXPECT_EQ(W[0], 5.0);
    EXPECT_EQ(W[1], 6.0);
}

TEST(PrintSolution, PrintsEveryRowAsTabEndedFields) {
    // Row length 5, three values a row printed. A NaN reads "nan" whatever its sign bit, on
    // every target (one C library would print "-nan" for the second one).
    const double W[3][5] = {{1.0, -0.0, 123456.789, 2.0 / 3.0, 99.0},
                            {INF, -INF, -1.0005, 99.0, 99.0},
                            {QUIET_NAN, -QUIET_NAN, 0.0005, 99.0, 99.0}};
    testing::internal::CaptureStdout();
    cellkits::Print_Solution(W, 2);
    cellkits::Print_Solution(W[1], 2, 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Solution is \n"
              "   1.000\t  -0.000\t123456.789\t\n"
              "     inf\t    -inf\t  -1.000\t\n"
              "Solution is \n"
              "     inf\t    -inf\t  -1.000\t\n"
              "     nan\t     nan\t   0.001\t\n");
}
