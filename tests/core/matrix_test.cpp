// The matrix core: work-matrix exchange, the elimination on fixed systems with exact results,
// every kernel of every vector unit against the plain elimination bit for bit (systems of every
// size up to 150 and a few up to 1,200, with values that reach every branch), and the printed
// form.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "elimination.h"
#include "matrix_support.h"
#include "solve/gauss_jordan.h"
#include "solve/solve.h"
#include "solve/work_matrix.h"

namespace {

using cellkits::elimination::Pivoting;
using cellkits::elimination::Unit_Name;
using cellkits::elimination::Vector_Unit;
using ck_test::Bits_Of;
using ck_test::Doubles;
using ck_test::From_Bits;
using ck_test::Sheet;
using ck_test::Value_Bits;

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

namespace {

// Every vector unit of the build (core/lanes/vector_units.cmake); each test takes those the
// processor runs.
const auto& ALL_UNITS = cellkits::elimination::VECTOR_UNITS;

// A system as N rows of N + 1 values, row-major and packed.
Doubles Packed(const std::vector<double>& rows) { return Doubles(rows.begin(), rows.end()); }

// What a path hands back: the reduced system packed as it came, and whether every cell around
// it that the path must leave alone still holds what it held.
struct Reduced {
    Doubles values;
    bool others_intact;
};

// The system laid out row-major with row length L, every further cell FILLER, reduced by
// `eliminate`.
Reduced In_Rows(const Doubles& a, int N, int L, const std::function<void(double*)>& eliminate) {
    Doubles W(N * L, From_Bits(FILLER));
    for (int r = 0; r < N; ++r)
        for (int j = 0; j <= N; ++j) W[r * L + j] = a[r * (N + 1) + j];
    eliminate(W.data());
    Reduced out{Doubles(N * (N + 1)), true};
    for (int r = 0; r < N; ++r)
        for (int j = 0; j < L; ++j) {
            if (j <= N)
                out.values[r * (N + 1) + j] = W[r * L + j];
            else if (Bits_Of(W[r * L + j]) != FILLER)
                out.others_intact = false;
        }
    return out;
}

// The system laid out column-major with column stride S ≥ N + 1, the cells of rows N … S − 1
// FILLER, reduced by `eliminate`. The array starts where the allocator leaves it, or, with an
// `offset` of 0 or more, that many doubles past a 64-byte boundary.
Reduced In_Columns(const Doubles& a, int N, int S, const std::function<void(double*)>& eliminate,
                   int offset = -1) {
    const int cells = S * (N + 1);
    Doubles storage(cells + (offset < 0 ? 0 : 8 + offset), From_Bits(FILLER));
    double* M = storage.data();
    if (offset >= 0) {
        const auto address = reinterpret_cast<std::uintptr_t>(M);
        M += (64 - address % 64) % 64 / sizeof(double) + static_cast<std::size_t>(offset);
    }
    for (int r = 0; r < N; ++r)
        for (int j = 0; j <= N; ++j) M[r + j * S] = a[r * (N + 1) + j];
    eliminate(M);
    Reduced out{Doubles(N * (N + 1)), true};
    for (int j = 0; j <= N; ++j)
        for (int r = 0; r < S; ++r) {
            if (r < N)
                out.values[r * (N + 1) + j] = M[r + j * S];
            else if (Bits_Of(M[r + j * S]) != FILLER)
                out.others_intact = false;
        }
    for (const double* x = storage.data(); x < storage.data() + storage.size(); ++x)
        if ((x < M || x >= M + cells) && Bits_Of(*x) != FILLER) out.others_intact = false;
    return out;
}

struct Path {
    std::string name;
    std::function<Reduced(const Doubles&, int)> run;
};

// Every way the core reduces a system of N equations: GJ_Elimination and
// GJ_Elimination_In_Columns as they choose; the unrolled kernel of small systems in both
// layouts; and the kernels of every vector unit this processor runs, in both layouts, packed and
// with spare cells between rows or columns. `every` false keeps one row-major path and the
// column-major ones: what serves large systems.
std::vector<Path> Paths_For(int N, bool every = true) {
    using namespace cellkits::elimination;
    std::vector<Path> paths;
    paths.push_back({"GJ_Elimination", [](const Doubles& a, int n) {
                         return In_Rows(a, n, n + 1,
                                        [n](double* W) { cellkits::GJ_Elimination(W, n, n + 1); });
                     }});
    paths.push_back({"GJ_Elimination_In_Columns, S = N + 2", [](const Doubles& a, int n) {
                         return In_Columns(a, n, n + 2, [n](double* M) {
                             cellkits::GJ_Elimination_In_Columns(M, n, n + 2);
                         });
                     }});
    if (every && N <= SMALL_SYSTEM) {
        paths.push_back({"small, row-major, L = N + 3", [](const Doubles& a, int n) {
                             return In_Rows(a, n, n + 3, [n](double* W) {
                                 Eliminate_Small<Pivoting::TEXTBOOK>(W, n, n + 3, 1);
                             });
                         }});
        paths.push_back({"small, spreadsheet layout", [](const Doubles& a, int n) {
                             return In_Columns(a, n, n + 1, [n](double* M) {
                                 Eliminate_Small<Pivoting::TEXTBOOK>(M, n, 1, n + 1);
                             });
                         }});
    }
    for (Vector_Unit unit : ALL_UNITS) {
        if (!Vector_Unit_Available(unit)) continue;
        const std::string u = Unit_Name(unit);
        if (every) {
            paths.push_back({"rows " + u + ", L = N + 4", [unit](const Doubles& a, int n) {
                                 return In_Rows(a, n, n + 4, [unit, n](double* W) {
                                     Eliminate_Rows(unit, Pivoting::TEXTBOOK, W, n, n + 4);
                                 });
                             }});
            // The work matrix's own row length, which the kernels compile in.
            if (N < cellkits::WORK_DIM)
                paths.push_back({"rows " + u + ", L = WORK_DIM", [unit](const Doubles& a, int n) {
                                     return In_Rows(a, n, cellkits::WORK_DIM, [unit, n](double* W) {
                                         Eliminate_Rows(unit, Pivoting::TEXTBOOK, W, n,
                                                        cellkits::WORK_DIM);
                                     });
                                 }});
            paths.push_back({"columns " + u + ", S = N + 3", [unit](const Doubles& a, int n) {
                                 return In_Columns(a, n, n + 3, [unit, n](double* M) {
                                     Eliminate_Columns(unit, Pivoting::TEXTBOOK, M, n, n + 3);
                                 });
                             }});
        }
        paths.push_back({"rows " + u, [unit](const Doubles& a, int n) {
                             return In_Rows(a, n, n + 1, [unit, n](double* W) {
                                 Eliminate_Rows(unit, Pivoting::TEXTBOOK, W, n, n + 1);
                             });
                         }});
        paths.push_back({"columns " + u + " (spreadsheet layout)", [unit](const Doubles& a, int n) {
                             return In_Columns(a, n, n + 1, [unit, n](double* M) {
                                 Eliminate_Columns(unit, Pivoting::TEXTBOOK, M, n, n + 1);
                             });
                         }});
    }
    return paths;
}

// Every one of `paths` gives the values of `reference` (a NaN as any NaN) and writes nothing
// else.
testing::AssertionResult Paths_Match(const Doubles& a, int N, const std::vector<Path>& paths,
                                     void (*reference)(double*, std::int32_t, std::ptrdiff_t)) {
    Doubles expected = a;
    reference(expected.data(), N, N + 1);
    for (const Path& path : paths) {
        const Reduced got = path.run(a, N);
        if (!got.others_intact)
            return testing::AssertionFailure() << path.name << " wrote outside the system";
        for (int k = 0; k < N * (N + 1); ++k)
            if (Value_Bits(got.values[k]) != Value_Bits(expected[k]))
                return testing::AssertionFailure()
                       << path.name << ": (" << k / (N + 1) << ", " << k % (N + 1) << ") is "
                       << got.values[k] << ", the plain elimination gives " << expected[k];
    }
    return testing::AssertionSuccess();
}

// Every path gives the plain elimination's values (a NaN as any NaN) and writes nothing else.
testing::AssertionResult Every_Path_Matches(const Doubles& a, int N, bool every = true) {
    return Paths_Match(a, N, Paths_For(N, every), ck_test::Reference_Elimination);
}

}  // namespace

TEST(Elimination, TheProcessorsVectorUnitsAreReported) {
    for (Vector_Unit unit : ALL_UNITS)
        if (!cellkits::elimination::Vector_Unit_Available(unit))
            std::printf("[   INFO   ] %s not available here: its kernels are not tested\n",
                        Unit_Name(unit));
    EXPECT_TRUE(cellkits::elimination::Vector_Unit_Available(Vector_Unit::SSE2));
    EXPECT_TRUE(
        cellkits::elimination::Vector_Unit_Available(cellkits::elimination::Widest_Vector_Unit()));
}

// The unit the processor check chooses against the one the processor offers
// (CK_EXPECTED_VECTOR_UNIT, set by the build: the widest unit of the build this processor has, or
// under the emulator the one its processor model has). A check that chose a narrower unit would
// leave the wider unit's row of the kernel table untried; one that chose a wider unit would run
// instructions the processor lacks.
TEST(Elimination, TheProcessorCheckChoosesTheUnitTheProcessorOffers) {
    const char* expected = std::getenv("CK_EXPECTED_VECTOR_UNIT");
    if (expected == nullptr) GTEST_SKIP() << "CK_EXPECTED_VECTOR_UNIT is not set (CTest sets it)";
    EXPECT_STREQ(Unit_Name(cellkits::elimination::Widest_Vector_Unit()), expected);
}

// Each unit's copy of a worksheet block into a work area (what a solve of 7 to 99 equations
// starts with) against the work matrix's own copy, bit for bit, with every cell it must not
// write left alone: shapes on either side of the copies' blocks of two and of four.
TEST(Elimination, EveryUnitsCopyIntoAWorkAreaMatchesLoadRows) {
    for (const auto& shape : {std::pair{1, 1}, std::pair{3, 4}, std::pair{4, 5}, std::pair{5, 6},
                              std::pair{8, 9}, std::pair{13, 14}, std::pair{31, 32}}) {
        const auto [R, C] = shape;
        const int L = C + 3;
        Sheet sheet(R, C);
        for (int i = 0; i < R; ++i)
            for (int j = 0; j < C; ++j) sheet.At(i, j) = 100.0 * i - j - 0.5;
        sheet.At(R - 1, 0) = From_Bits(0x7ff0000000000123ull);  // signalling NaN: copied as it is
        Doubles expected(R * L, From_Bits(FILLER));
        cellkits::Load_Rows(sheet.Block(), R, C, expected.data(), L);
        for (Vector_Unit unit : ALL_UNITS) {
            if (!cellkits::elimination::Vector_Unit_Available(unit)) continue;
            Doubles W(R * L, From_Bits(FILLER));
            cellkits::elimination::Load_Rows_For_Unit(unit, sheet.Block(), R, C, W.data(), L);
            for (int k = 0; k < R * L; ++k)
                ASSERT_EQ(Bits_Of(W[k]), Bits_Of(expected[k]))
                    << Unit_Name(unit) << ", " << R << " x " << C << ": cell " << k;
        }
    }
}

// Fixed systems and their exact reduced matrices, worked out separately in IEEE double
// arithmetic. Any change in the order or rounding of the operations shows up here, on every
// path and target.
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
        for (const Path& path : Paths_For(c.N)) {
            const Reduced got = path.run(Packed(c.input), c.N);
            EXPECT_TRUE(got.others_intact) << path.name;
            for (int k = 0; k < c.N * (c.N + 1); ++k)
                EXPECT_EQ(Bits_Of(got.values[k]), c.expected[static_cast<std::size_t>(k)])
                    << path.name << ": (" << k / (c.N + 1) << ", " << k % (c.N + 1) << ") is "
                    << got.values[k];
        }
    }
}

namespace {

// 64-bit FNV-1a over the bit patterns of the values.
std::uint64_t Fingerprint(const Doubles& values) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (double x : values) {
        const std::uint64_t b = Bits_Of(x);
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
    Doubles a(N * (N + 1));
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j)
            a[i * (N + 1) + j] = ((i * 37 + j * 11) % 19) - 9 + (i == j ? 40.0 : 0.0);
        a[i * (N + 1) + N] = (i - 49) / 7.0;
    }
    a[0] = a[50 * (N + 1) + 50] = a[97 * (N + 1) + 97] = 0.0;
    for (const Path& path : Paths_For(N)) {
        SCOPED_TRACE(path.name);
        const Reduced got = path.run(a, N);
        EXPECT_TRUE(got.others_intact);
        for (int r = 0; r < N; ++r)
            for (int c = 0; c < N; ++c)
                ASSERT_EQ(got.values[r * (N + 1) + c], r == c ? 1.0 : 0.0) << r << ", " << c;
        EXPECT_EQ(Bits_Of(got.values[N]), 0xbfda672344d79a42u);
        EXPECT_EQ(Bits_Of(got.values[98 * (N + 1) + N]), 0x3fc435339c7ecd1cu);
        EXPECT_EQ(Fingerprint(got.values), 0x3cc0b63ae065b144u);
    }
}

// Every size from 1 to 150 (the small kernel, the row-major panels in full and in part, the
// work matrix's limit, the column-major panels), dense, sparse with zero pivots and exchanges,
// and sprinkled with non-finite values.
TEST(Elimination, EveryPathMatchesThePlainEliminationBitForBit) {
    std::mt19937_64 rng(12345);
    for (int N = 1; N <= 150; ++N) {
        const int trials = N <= 16 ? 8 : (N <= 40 ? 3 : 1);
        for (int flavour = 0; flavour < 3; ++flavour) {
            // Beyond 40 equations one flavour a size, in turn.
            if (N > 40 && flavour != N % 3) continue;
            for (int trial = 0; trial < trials; ++trial) {
                const Doubles a = Packed(ck_test::Varied_System(N, flavour, rng));
                ASSERT_TRUE(Every_Path_Matches(a, N))
                    << "N = " << N << ", flavour " << flavour << ", trial " << trial;
            }
        }
    }
}

// One infinity, NaN or overflowing value in an otherwise finite system, at every place: the
// kernels leave the columns left of the pivot to be written at the end only while every pivot
// and factor is finite, and must change over exactly where the first one is not (at a pivot
// row, at another row, or among the pivot rows' later steps; in the first panel or a later one;
// at any row of a block of rows reduced together, or in a row left over after the blocks; in
// panels that start on a vector boundary, and after a row exchange in ones that do not).
TEST(Elimination, ANonFiniteValueAnywhereMatchesThePlainElimination) {
    struct Size {
        int N;
        std::vector<int> rows;     // rows to place the value in (all when empty)
        std::vector<int> columns;  // columns likewise
        bool every;
        // Row 3 zero in columns 0 to 3: step 3 finds a zero pivot and exchanges rows, so the first
        // panel ends after 3 steps and every later one starts 3 columns past a multiple of 8.
        bool exchange_at_3 = false;
    };
    const Size sizes[] = {{12, {}, {}, true},
                          {21, {}, {}, true},
                          {40, {0, 7, 8, 9, 15, 16, 30, 39}, {}, true},
                          {45, {9, 40, 43, 44}, {}, true},
                          {410, {3, 200}, {13, 300}, false},
                          {40, {0, 3, 4, 10, 11, 12, 19, 39}, {}, true, true}};
    const double values[] = {INF, QUIET_NAN, 1e300};
    std::mt19937_64 rng(77);
    for (const Size& size : sizes) {
        const int N = size.N;
        Doubles base = Packed(ck_test::Random_System(N, rng));
        for (int c = 0; size.exchange_at_3 && c <= 3; ++c) base[3 * (N + 1) + c] = 0.0;
        std::vector<int> rows = size.rows, columns = size.columns;
        for (int k = 0; size.rows.empty() && k < N; ++k) rows.push_back(k);
        for (int k = 0; size.columns.empty() && k <= N; ++k) columns.push_back(k);
        for (int r : rows)
            for (int c : columns)
                for (double v : values) {
                    if (!size.every && v != values[0] && v != values[2]) continue;
                    Doubles a = base;
                    a[r * (N + 1) + c] = v;
                    ASSERT_TRUE(Every_Path_Matches(a, N, size.every))
                        << "N = " << N << ", " << v << " at (" << r << ", " << c << ")";
                }
    }
}

// An overflow that stays in one row: a row that has been a pivot row already never feeds
// another row again, so only it turns non-finite, and every other row must come out as the
// plain elimination leaves it, also those reduced before the change-over in the same panel.
TEST(Elimination, AnOverflowInARowPastItsPivotStaysThere) {
    struct Fixture {
        const char* name;
        int N;
        Doubles a;
    };
    std::vector<Fixture> fixtures;
    std::mt19937_64 rng(31);
    {
        const int N = 40;
        auto at = [](Doubles& a, int r, int c) -> double& { return a[r * (N + 1) + c]; };
        const Doubles base = Packed(ck_test::Random_System(N, rng));
        // Row 3, a pivot row of the first panel, grows to 1e298 in column 9 (column 3 being zero
        // elsewhere, nothing else sees it); its factor of step 10 then overflows against pivot
        // row 9's 1e18, when the second panel reaches row 3 among the rows above its pivot rows.
        Doubles above = base;
        for (int r = 0; r < N; ++r)
            if (r != 3) at(above, r, 3) = 0.0;
        at(above, 3, 9) = 1e300;
        at(above, 9, 10) = 1e20;
        fixtures.push_back({"above the pivot rows", N, above});
        // Pivot row 9 of the second panel holds 4e198 in column 10 and pivot row 10 the same in
        // column 11 (columns 8 to 10 zero around them): the second pivot row's factor of the
        // panel's fourth step overflows among the pivot rows' later steps, after the first
        // pivot row's.
        Doubles later_steps = base;
        for (int r = 0; r < N; ++r) {
            if (r != 8) at(later_steps, r, 8) = 0.0;
            if (r != 9) at(later_steps, r, 9) = 0.0;
            if (r != 9 && r != 10) at(later_steps, r, 10) = 0.0;
        }
        at(later_steps, 9, 10) = 1e200;
        at(later_steps, 10, 11) = 1e200;
        fixtures.push_back({"among the later steps of the second panel", N, later_steps});
    }
    // The same among the later steps of the last panel, from row P (the last multiple of 8
    // below N), where no panel follows whose factors would find the overflow again and have the
    // row computed in full: pivot row P is 1 on the diagonal and 1e300 next to it (column P zero
    // elsewhere, so no other row sees it), and pivot row P + 1 holds 1e10 times its diagonal
    // element in column P + 2, so that row P's factor of step P + 2 overflows and turns the
    // columns left of the panel into NaNs.
    for (const int N : {32, 40, 64}) {
        auto at = [N](Doubles& a, int r, int c) -> double& { return a[r * (N + 1) + c]; };
        Doubles last_panel = Packed(ck_test::Random_System(N, rng));
        const int P = (N - 1) / 8 * 8;
        for (int r = 0; r < N; ++r) at(last_panel, r, P) = r == P ? 1.0 : 0.0;
        at(last_panel, P, P + 1) = 1e300;
        at(last_panel, P + 1, P + 2) = 1e10 * at(last_panel, P + 1, P + 1);
        fixtures.push_back({"among the later steps of the last panel", N, last_panel});
    }
    for (const Fixture& fixture : fixtures) {
        const int N = fixture.N;
        SCOPED_TRACE(testing::Message() << fixture.name << ", N = " << N);
        Doubles reduced = fixture.a;
        ck_test::Reference_Elimination(reduced.data(), N, N + 1);
        int rows_finite = 0;
        for (int r = 0; r < N; ++r) {
            bool finite = true;
            for (int c = 0; c <= N; ++c) finite = finite && std::isfinite(reduced[r * (N + 1) + c]);
            rows_finite += finite ? 1 : 0;
        }
        EXPECT_EQ(rows_finite, N - 1) << "the construction keeps the overflow in one row";
        EXPECT_TRUE(Every_Path_Matches(fixture.a, N));
    }
}

// A few systems far beyond the work matrix, where the column-major panels are widest, and whose
// columns are fetched ahead; 403 equations with a column stride that is a multiple of four, so
// that the ends of the runs go in vectors of their own through panels of 64 steps.
TEST(Elimination, LargeSystemsMatchThePlainElimination) {
    std::mt19937_64 rng(5);
    for (int N : {300, 517, 1200, 403})
        ASSERT_TRUE(Every_Path_Matches(Packed(ck_test::Random_System(N, rng)), N, false))
            << "N = " << N;
}

namespace {

// The caller's-array kernel of every unit with the array 0 … 7 doubles past a 64-byte boundary
// (as a C allocator may leave it), against the plain elimination bit for bit.
testing::AssertionResult Every_Offset_Matches(const Doubles& a, int N) {
    Doubles expected = a;
    ck_test::Reference_Elimination(expected.data(), N, N + 1);
    for (Vector_Unit unit : ALL_UNITS) {
        if (!cellkits::elimination::Vector_Unit_Available(unit)) continue;
        for (int offset = 0; offset < 8; ++offset) {
            const Reduced got = In_Columns(
                a, N, N + 1,
                [unit, N](double* M) {
                    cellkits::elimination::Eliminate_Columns(unit, Pivoting::TEXTBOOK, M, N, N + 1);
                },
                offset);
            const std::string name = std::string(Unit_Name(unit)) + ", " +
                                     std::to_string(8 * offset) + " bytes past a boundary";
            if (!got.others_intact)
                return testing::AssertionFailure() << name << ": wrote outside the system";
            for (int k = 0; k < N * (N + 1); ++k)
                if (Value_Bits(got.values[k]) != Value_Bits(expected[k]))
                    return testing::AssertionFailure()
                           << name << ": (" << k / (N + 1) << ", " << k % (N + 1) << ") is "
                           << got.values[k] << ", the plain elimination gives " << expected[k];
        }
    }
    return testing::AssertionSuccess();
}

}  // namespace

// The caller's array at every distance from a vector boundary: where the column stride is a
// multiple of the vector width (99, 103, 199 equations) the runs of rows start on the boundary
// after a few rows in narrower vectors; elsewhere the factors are copied to an aligned stretch.
// Dense, sparse (exchanges, singular systems) and sprinkled systems; and one infinity, NaN or
// overflowing value in a finite system at rows that fall before the first boundary or after
// the last whole vector of a run (the first and last rows, and those just below a panel's pivot
// rows), so that a non-finite factor reaches those rows; and a −0.0 in each of those rows.
TEST(Elimination, TheCallersArrayOffAVectorBoundaryMatchesThePlainElimination) {
    std::mt19937_64 rng(2024);
    for (int N : {7, 33, 99, 100, 101, 102, 103, 150, 199})
        for (int flavour = 0; flavour < 3; ++flavour)
            ASSERT_TRUE(Every_Offset_Matches(Packed(ck_test::Varied_System(N, flavour, rng)), N))
                << "N = " << N << ", flavour " << flavour;
    struct Placed {
        int N;
        std::vector<int> rows;
        std::vector<int> columns;
    };
    const Placed places[] = {{99, {0, 1, 2, 3, 6, 16, 17, 33, 34, 96, 97, 98}, {1, 5, 17, 40, 99}},
                             {101, {0, 2, 3, 33, 99, 100}, {2, 20, 60}}};
    for (const Placed& place : places) {
        const Doubles base = Packed(ck_test::Random_System(place.N, rng));
        for (int r : place.rows)
            for (int c : place.columns)
                for (double v : {INF, QUIET_NAN, 1e300}) {
                    Doubles a = base;
                    a[r * (place.N + 1) + c] = v;
                    ASSERT_TRUE(Every_Offset_Matches(a, place.N))
                        << "N = " << place.N << ", " << v << " at (" << r << ", " << c << ")";
                }
    }
    // A diagonal system whose right-hand sides are 1 but one, −0.0: every factor is +0.0 and
    // every pivot row's right-hand side positive, so that row's −0.0 survives every step (each
    // subtracts +0.0) and comes out as the solution, unless whatever carries the row loses its
    // sign on the way. The row in turn at each end of the runs (0 to 3, around the first
    // panels' pivot rows, and at the end).
    const int N = 99;
    for (int r : {0, 1, 2, 3, 13, 14, 15, 16, 17, 18, 19, 30, 31, 33, 95, 96, 97, 98}) {
        Doubles diagonal(N * (N + 1), 0.0);
        for (int k = 0; k < N; ++k) {
            diagonal[k * (N + 1) + k] = 2.0;
            diagonal[k * (N + 1) + N] = k == r ? -0.0 : 1.0;
        }
        ASSERT_TRUE(Every_Offset_Matches(diagonal, N)) << "-0.0 on the right in row " << r;
    }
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

// ---- The elimination that chooses its pivots ----

namespace {

// Every way the core reduces a system of N equations choosing its pivots: GJ_Elimination_Pivoted
// in the caller's array as it chooses (where it stands up to 6 equations, in a work area below
// 100, in the array beyond); the unrolled kernel in both layouts; each unit's row-major kernel
// (below 100 equations, the work matrix's limit) and caller's-array kernel, packed and with
// spare cells. `every` false keeps the solve and the caller's-array kernels: what serves large
// systems.
std::vector<Path> Pivoted_Paths_For(int N, bool every = true) {
    using namespace cellkits::elimination;
    std::vector<Path> paths;
    paths.push_back({"GJ_Elimination_Pivoted", [](const Doubles& a, int n) {
                         return In_Columns(a, n, n + 1, [n](double* M) {
                             cellkits::GJ_Elimination_Pivoted(M, n, n + 1);
                         });
                     }});
    if (every && N <= SMALL_SYSTEM) {
        paths.push_back({"small, row-major, L = N + 3", [](const Doubles& a, int n) {
                             return In_Rows(a, n, n + 3, [n](double* W) {
                                 Eliminate_Small<Pivoting::LARGEST>(W, n, n + 3, 1);
                             });
                         }});
        paths.push_back({"small, spreadsheet layout", [](const Doubles& a, int n) {
                             return In_Columns(a, n, n + 1, [n](double* M) {
                                 Eliminate_Small<Pivoting::LARGEST>(M, n, 1, n + 1);
                             });
                         }});
    }
    for (Vector_Unit unit : ALL_UNITS) {
        if (!Vector_Unit_Available(unit)) continue;
        const std::string u = Unit_Name(unit);
        if (every && N < cellkits::WORK_DIM) {
            paths.push_back({"rows " + u, [unit](const Doubles& a, int n) {
                                 return In_Rows(a, n, n + 1, [unit, n](double* W) {
                                     Eliminate_Rows(unit, Pivoting::LARGEST, W, n, n + 1);
                                 });
                             }});
            paths.push_back({"rows " + u + ", L = WORK_DIM", [unit](const Doubles& a, int n) {
                                 return In_Rows(a, n, cellkits::WORK_DIM, [unit, n](double* W) {
                                     Eliminate_Rows(unit, Pivoting::LARGEST, W, n,
                                                    cellkits::WORK_DIM);
                                 });
                             }});
        }
        if (every)
            paths.push_back({"columns " + u + ", S = N + 3", [unit](const Doubles& a, int n) {
                                 return In_Columns(a, n, n + 3, [unit, n](double* M) {
                                     Eliminate_Columns(unit, Pivoting::LARGEST, M, n, n + 3);
                                 });
                             }});
        paths.push_back({"columns " + u + " (spreadsheet layout)", [unit](const Doubles& a, int n) {
                             return In_Columns(a, n, n + 1, [unit, n](double* M) {
                                 Eliminate_Columns(unit, Pivoting::LARGEST, M, n, n + 1);
                             });
                         }});
    }
    return paths;
}

testing::AssertionResult Every_Pivoted_Path_Matches(const Doubles& a, int N, bool every = true) {
    return Paths_Match(a, N, Pivoted_Paths_For(N, every), ck_test::Reference_Pivoted_Elimination);
}

}  // namespace

// Every size from 1 to 150, in every flavour: diagonally dominant (no exchange), sparse with
// ties and systems without a unique solution, Gaussian (an exchange at nearly every step, also
// in the middle of a panel), and dominant or Gaussian sprinkled with non-finite values.
TEST(PivotedElimination, EveryPathMatchesThePlainPivotedEliminationBitForBit) {
    std::mt19937_64 rng(4321);
    for (int N = 1; N <= 150; ++N) {
        const int trials = N <= 16 ? 8 : (N <= 40 ? 3 : 1);
        for (int flavour = 0; flavour < 5; ++flavour) {
            if (N > 40 && flavour != N % 5) continue;
            for (int trial = 0; trial < trials; ++trial) {
                const Doubles a = Packed(ck_test::Varied_System(N, flavour, rng));
                ASSERT_TRUE(Every_Pivoted_Path_Matches(a, N))
                    << "N = " << N << ", flavour " << flavour << ", trial " << trial;
            }
        }
    }
}

// One infinity, NaN or overflowing value in an otherwise finite Gaussian system, at every place
// of small systems and at chosen rows and columns of larger ones: where it meets the search of a
// column, where it reaches the factors of a panel (the columns left of the pivot then come to be
// computed in full), in the first panel or a later one, in both layouts.
TEST(PivotedElimination, ANonFiniteValueAnywhereMatchesThePlainPivotedElimination) {
    struct Size {
        int N;
        std::vector<int> rows;     // all when empty
        std::vector<int> columns;  // likewise
        bool every;
    };
    const Size sizes[] = {{5, {}, {}, true},
                          {12, {}, {}, true},
                          {40, {0, 7, 8, 9, 16, 39}, {0, 1, 8, 9, 20, 40}, true},
                          {99, {0, 50, 98}, {0, 8, 9, 64, 99}, true},
                          {170, {0, 40, 169}, {0, 33, 100, 170}, false}};
    std::mt19937_64 rng(88);
    for (const Size& size : sizes) {
        const int N = size.N;
        const Doubles base = Packed(ck_test::Gaussian_System(N, rng));
        std::vector<int> rows = size.rows, columns = size.columns;
        for (int k = 0; size.rows.empty() && k < N; ++k) rows.push_back(k);
        for (int k = 0; size.columns.empty() && k <= N; ++k) columns.push_back(k);
        for (int r : rows)
            for (int c : columns)
                for (double v : {INF, -INF, QUIET_NAN, 1e300}) {
                    Doubles a = base;
                    a[r * (N + 1) + c] = v;
                    ASSERT_TRUE(Every_Pivoted_Path_Matches(a, N, size.every))
                        << "N = " << N << ", " << v << " at (" << r << ", " << c << ")";
                }
    }
}

// Systems far beyond the work matrix, where the caller's-array panels are 32 and 64 steps wide,
// and the caller's array at every distance from a vector boundary.
TEST(PivotedElimination, LargeSystemsAndEveryPlacementOfTheCallersArrayMatch) {
    std::mt19937_64 rng(6);
    for (int N : {300, 403, 517})
        ASSERT_TRUE(Every_Pivoted_Path_Matches(Packed(ck_test::Gaussian_System(N, rng)), N, false))
            << "N = " << N;
    for (int N : {100, 103, 150}) {
        const Doubles a = Packed(ck_test::Varied_System(N, 3 + N % 2, rng));
        Doubles expected = a;
        ck_test::Reference_Pivoted_Elimination(expected.data(), N, N + 1);
        for (Vector_Unit unit : ALL_UNITS) {
            if (!cellkits::elimination::Vector_Unit_Available(unit)) continue;
            for (int offset = 0; offset < 8; ++offset) {
                const Reduced got = In_Columns(
                    a, N, N + 1,
                    [unit, N](double* M) {
                        cellkits::elimination::Eliminate_Columns(unit, Pivoting::LARGEST, M, N,
                                                                 N + 1);
                    },
                    offset);
                ASSERT_TRUE(got.others_intact) << Unit_Name(unit) << ", offset " << offset;
                for (int k = 0; k < N * (N + 1); ++k)
                    ASSERT_EQ(Value_Bits(got.values[k]), Value_Bits(expected[k]))
                        << "N = " << N << ", " << Unit_Name(unit) << ", offset " << offset << ": ("
                        << k / (N + 1) << ", " << k % (N + 1) << ")";
            }
        }
    }
}

// An overflow among the later steps of the last panel, where no panel follows whose factors
// would find it again: pivot row P (the last multiple of 8 below N) is 1 on the diagonal and
// 1e300 next to it, column P zero elsewhere; pivot row P + 1 holds 1e10 times its diagonal
// element in column P + 2. The choice of pivots takes the same rows as the textbook order here,
// so row P's factor of step P + 2 overflows as it does there.
TEST(PivotedElimination, AnOverflowInTheLastPanelMatchesThePlainPivotedElimination) {
    std::mt19937_64 rng(32);
    for (const int N : {32, 40, 64, 99}) {
        Doubles a = Packed(ck_test::Random_System(N, rng));
        auto at = [&a, N](int r, int c) -> double& { return a[r * (N + 1) + c]; };
        const int P = (N - 1) / 8 * 8;
        for (int r = 0; r < N; ++r) at(r, P) = r == P ? 1.0 : 0.0;
        at(P, P + 1) = 1e300;
        at(P + 1, P + 2) = 1e10 * at(P + 1, P + 1);
        Doubles reduced = a;
        ck_test::Reference_Pivoted_Elimination(reduced.data(), N, N + 1);
        int non_finite = 0;
        for (double x : reduced) non_finite += std::isfinite(x) ? 0 : 1;
        EXPECT_GT(non_finite, 0) << "the construction overflows, N = " << N;
        EXPECT_TRUE(Every_Pivoted_Path_Matches(a, N)) << "N = " << N;
    }
}
