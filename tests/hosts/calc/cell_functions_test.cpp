// The worksheet functions of the Calc component over cell values, without an office: which
// error a cell shows for which arguments (the first error value, wrong shapes and cells, the
// counts), results the same bits as the core routines, and that a failure inside a function is
// an error value, never an exception; the one-value functions spread over blocks, each cell the
// one-value call's bits and error, broadcast as the hosts broadcast.

#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "annuity/annuity.h"
#include "cell_functions.h"
#include "series/series.h"

namespace {

using cellkits::calc::Block;
using cellkits::calc::Cell_Error;
using cellkits::calc::Error_Code;
using cellkits::calc::Error_Value;
using cellkits::calc::NOT_A_NUMBER;

constexpr std::uint16_t NUM = 503;
constexpr std::uint16_t VALUE = 519;
constexpr std::uint16_t DIVISION_BY_ZERO = 532;
constexpr std::uint16_t NOT_AVAILABLE = 32767;

Block Cells(std::int32_t rows, std::int32_t columns, std::vector<double> cells) {
    return Block{rows, columns, std::move(cells)};
}

Block Column(std::vector<double> cells) {
    const auto rows = static_cast<std::int32_t>(cells.size());
    return Cells(rows, 1, std::move(cells));
}

std::uint64_t Bits(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Every cell of an array function's result is that error: Calc shows a one-cell result in
// every cell of the formula's range.
void Expect_Error_Block(const Block& result, std::uint16_t code) {
    ASSERT_EQ(result.cells.size(), 1u);
    EXPECT_EQ(Error_Code(result.cells[0]), code);
}

TEST(CalcCellValues, ErrorValuesCarryCalcsCodesAndTextIsNone) {
    EXPECT_EQ(Error_Code(Error_Value(NOT_AVAILABLE)), NOT_AVAILABLE);
    EXPECT_EQ(Bits(Error_Value(Cell_Error::NUM)), 0x7FF80000000001F7u);
    EXPECT_EQ(Error_Code(NOT_A_NUMBER), 0);
    EXPECT_EQ(Error_Code(1.5), 0);
    EXPECT_EQ(Error_Code(std::numeric_limits<double>::infinity()), 0);
}

TEST(CalcCellValues, FirstErrorValueInArgumentOrderThenReadingOrderIsTheResult) {
    const double na = Error_Value(NOT_AVAILABLE);
    const double div0 = Error_Value(DIVISION_BY_ZERO);
    // The error beats a text before it and a wrong shape.
    Expect_Error_Block(cellkits::calc::Add(Column({1, NOT_A_NUMBER, 3}), Column({1, na})),
                       NOT_AVAILABLE);
    // The first argument's error beats the second's.
    Expect_Error_Block(cellkits::calc::Add(Column({1, 2, div0}), Column({na, 2, 3})),
                       DIVISION_BY_ZERO);
    // An error in a range of the wrong shape: the error, not #VALUE!.
    Expect_Error_Block(cellkits::calc::Solve(Cells(2, 2, {1, 2, na, 4})), NOT_AVAILABLE);
    EXPECT_EQ(Error_Code(cellkits::calc::Mean(Cells(2, 2, {1, div0, 3, 4}))), DIVISION_BY_ZERO);
    // Row by row within a block: the first row's second cell comes before the second row.
    Expect_Error_Block(cellkits::calc::Row_Totals(Cells(2, 2, {1, na, div0, 4})), NOT_AVAILABLE);
    Expect_Error_Block(cellkits::calc::Solve(Cells(1, 2, {div0, 1})), DIVISION_BY_ZERO);
    EXPECT_EQ(Error_Code(cellkits::calc::Mixed_Mean(Column({1, 2}), Column({na, 1}))),
              NOT_AVAILABLE);
    EXPECT_EQ(Error_Code(cellkits::calc::Payment(NOT_A_NUMBER, na, div0)), NOT_AVAILABLE);
    EXPECT_EQ(Error_Code(cellkits::calc::Power(div0, na)), DIVISION_BY_ZERO);
    EXPECT_EQ(Error_Code(cellkits::calc::Enthalpy_Water_Vapour(na)), NOT_AVAILABLE);
}

TEST(CalcCellValues, WrongShapesAndCellsAreValueErrors) {
    const struct {
        const char* what;
        Block result;
    } cases[] = {
        {"a text in a system", cellkits::calc::Solve(Cells(1, 2, {NOT_A_NUMBER, 1}))},
        {"a system one column short", cellkits::calc::Solve_Matrix(Cells(2, 2, {1, 2, 3, 4}))},
        {"no cells at all", cellkits::calc::Column_Means(Block{})},
        {"a series that is a block",
         cellkits::calc::Add(Cells(2, 2, {1, 2, 3, 4}), Cells(2, 2, {1, 2, 3, 4}))},
        {"series of different lengths", cellkits::calc::Staged_Sum(Column({1, 2}), Column({1}))},
        {"a whole number that is not whole", cellkits::calc::Mixed_Sum(Column({1.5}), Column({1}))},
        {"a whole number beyond 32 bits",
         cellkits::calc::Mixed_Sum(Column({2147483648.0}), Column({1}))},
        {"a schedule count that is not whole", cellkits::calc::Schedule(0.01, 2.5, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Expect_Error_Block(c.result, VALUE);
    }
    EXPECT_EQ(Error_Code(cellkits::calc::Mean(Column({1, NOT_A_NUMBER}))), VALUE);
    EXPECT_EQ(Error_Code(cellkits::calc::Payment(1000, 0.05, 12.5)), VALUE);
    EXPECT_EQ(Error_Code(cellkits::calc::Payment(1000, 0.05, 3e9 + 0.5)), VALUE);
}

// Each shape and cell rule next to the shapes it must refuse: a system one column too many or
// too few, a second argument or k of the wrong shape while the first is right, a text in each
// argument a rule reads, a whole number just outside the 32-bit range at either end.
TEST(CalcCellValues, EachShapeRuleRefusesTheShapesBesideIt) {
    const Block too_wide = Cells(2, 4, {2, 0, 4, 9, 0, 1, 3, 9});
    const Block four = Column({1, 2, 3, 4});
    const Block square = Cells(2, 2, {1, 2, 3, 4});
    const struct {
        const char* what;
        Block result;
    } cases[] = {
        {"a system one column too many", cellkits::calc::Solve(too_wide)},
        {"a system one column too many, reduced", cellkits::calc::Solve_Matrix(too_wide)},
        {"one row of three columns", cellkits::calc::Solve(Cells(1, 3, {1, 2, 3}))},
        {"three rows of five columns",
         cellkits::calc::Solve_Matrix(Cells(3, 5, {1, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1, 1, 1}))},
        {"a text in a table", cellkits::calc::Row_Totals(Cells(1, 2, {1, NOT_A_NUMBER}))},
        {"an empty cell in a table", cellkits::calc::Column_Means(Column({1, NOT_A_NUMBER}))},
        {"no cells to total", cellkits::calc::Row_Totals(Block{})},
        {"a first series that is a block", cellkits::calc::Add(square, four)},
        {"a second series that is a block", cellkits::calc::Add(four, square)},
        {"a text in the first series",
         cellkits::calc::Add(Column({1, NOT_A_NUMBER}), Column({1, 2}))},
        {"a text in the second series",
         cellkits::calc::Staged_Sum(Column({1, 2}), Column({1, NOT_A_NUMBER}))},
        {"k a block of whole numbers", cellkits::calc::Mixed_Sum(square, four)},
        {"x a block", cellkits::calc::Mixed_Sum(four, square)},
        {"a text in k", cellkits::calc::Mixed_Sum(Column({1, NOT_A_NUMBER}), Column({1, 2}))},
        {"a text in x", cellkits::calc::Mixed_Sum(Column({1, 2}), Column({1, NOT_A_NUMBER}))},
        {"k and x of different lengths", cellkits::calc::Mixed_Sum(Column({1, 2}), Column({1}))},
        {"a whole number below 32 bits",
         cellkits::calc::Mixed_Sum(Column({-2147483649.0}), Column({1}))},
        {"a text rate", cellkits::calc::Schedule(NOT_A_NUMBER, 2, 100)},
        {"a text count", cellkits::calc::Schedule(0.01, NOT_A_NUMBER, 100)},
        {"a text payment", cellkits::calc::Schedule(0.01, 2, NOT_A_NUMBER)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Expect_Error_Block(c.result, VALUE);
    }
    const struct {
        const char* what;
        double result;
    } values[] = {
        {"a block of two rows is no series", cellkits::calc::Mean(too_wide)},
        {"a second series that is a block, staged", cellkits::calc::Staged_Mean(four, square)},
        {"k a block of whole numbers, mixed", cellkits::calc::Mixed_Mean(square, four)},
        {"a text target", cellkits::calc::Payment(NOT_A_NUMBER, 0.05, 12)},
        {"a text rate", cellkits::calc::Payment(1000, NOT_A_NUMBER, 12)},
        {"a text base", cellkits::calc::Power(NOT_A_NUMBER, 2)},
        {"a text exponent", cellkits::calc::Power(2, NOT_A_NUMBER)},
        {"a text temperature", cellkits::calc::Enthalpy_Ethanol_Liquid(NOT_A_NUMBER)},
    };
    for (const auto& c : values) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Error_Code(c.result), VALUE);
    }
}

// The counts at the edges of what the rules take are computed: one period, and whole numbers
// at both ends of the 32-bit range.
TEST(CalcCellValues, CountsAtTheEdgesOfTheRulesAreComputed) {
    EXPECT_EQ(Bits(cellkits::calc::Payment(1000, 0.05, 1)),
              Bits(cellkits::Annuity_Amount(1000, 0.05, 1)));
    const Block schedule = cellkits::calc::Schedule(0.01, 1, 100);
    double interest[2];
    double total[2];
    cellkits::Annuity_Payout(0.01, 1, 100, interest, total);
    ASSERT_EQ(schedule.rows, 1);
    ASSERT_EQ(schedule.columns, 3);
    EXPECT_EQ(schedule.At(0, 0), 1.0);
    EXPECT_EQ(Bits(schedule.At(0, 1)), Bits(interest[1]));
    EXPECT_EQ(Bits(schedule.At(0, 2)), Bits(total[1]));
    const std::int32_t k[] = {std::numeric_limits<std::int32_t>::max(),
                              std::numeric_limits<std::int32_t>::min()};
    const double x[] = {0.5, 0.25};
    double c[2];
    double mean;
    cellkits::Calculations_with_Columns(k, x, 2, c, &mean);
    EXPECT_EQ(Bits(cellkits::calc::Mixed_Mean(Column({2147483647.0, -2147483648.0}),
                                              Column({x[0], x[1]}))),
              Bits(mean));
}

TEST(CalcCellValues, CountsBelowOneOrBeyondASheetAreNumErrors) {
    for (double periods : {0.0, -12.0, -4294967296.0}) {
        SCOPED_TRACE(periods);
        EXPECT_EQ(Error_Code(cellkits::calc::Payment(1000, 0.05, periods)), NUM);
        Expect_Error_Block(cellkits::calc::Schedule(0.01, periods, 100), NUM);
    }
    for (double periods : {1048577.0, 2147483647.0}) {
        SCOPED_TRACE(periods);
        Expect_Error_Block(cellkits::calc::Schedule(0.01, periods, 100), NUM);
    }
    // Beyond the 32-bit count the routines take: outside both functions' domain.
    for (double periods : {2147483648.0, 3e9, 4294967296.0, 1e300}) {
        SCOPED_TRACE(periods);
        EXPECT_EQ(Error_Code(cellkits::calc::Payment(1000, 0.05, periods)), NUM);
        Expect_Error_Block(cellkits::calc::Schedule(0.01, periods, 100), NUM);
    }
    // The largest count a payment takes is computed.
    EXPECT_EQ(Bits(cellkits::calc::Payment(1000, 0.05, 2147483647.0)),
              Bits(cellkits::Annuity_Amount(1000, 0.05, 2147483647)));
}

TEST(CalcCellValues, AScheduleAsLongAsASheetIsComputed) {
    const Block schedule = cellkits::calc::Schedule(0.0, cellkits::calc::SHEET_ROWS, 1);
    ASSERT_EQ(schedule.rows, cellkits::calc::SHEET_ROWS);
    ASSERT_EQ(schedule.columns, 3);
    EXPECT_EQ(schedule.At(schedule.rows - 1, 0), 1048576.0);
    EXPECT_EQ(schedule.At(schedule.rows - 1, 2), 1048576.0);
}

TEST(CalcCellValues, ResultsAreTheRoutinesBitsShapedAsTheirArguments) {
    const Block row = Cells(1, 3, {0.1, 0.2, 0.3});
    const Block sum = cellkits::calc::Staged_Sum(row, Column({1e-17, 3, 1e17}));
    ASSERT_EQ(sum.rows, 1);
    ASSERT_EQ(sum.columns, 3);
    const double a[] = {0.1, 0.2, 0.3};
    const double b[] = {1e-17, 3, 1e17};
    double c[3];
    const double mean = cellkits::C_Vector_Main(a, b, c, 3);
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(Bits(sum.cells[static_cast<std::size_t>(m)]), Bits(c[m]));
    }
    EXPECT_EQ(Bits(cellkits::calc::Staged_Mean(row, Column({1e-17, 3, 1e17}))), Bits(mean));
    EXPECT_EQ(Bits(cellkits::calc::Payment(200000, 0.01, 240)),
              Bits(cellkits::Annuity_Amount(200000, 0.01, 240)));
}

TEST(CalcCellValues, NaNAndInfinityResultsAreNumErrors) {
    // A singular system: the routine's NaN column.
    const Block solution = cellkits::calc::Solve(Cells(2, 3, {1, 1, 1, 1, 1, 2}));
    ASSERT_EQ(solution.cells.size(), 2u);
    EXPECT_EQ(Error_Code(solution.cells[0]), NUM);
    EXPECT_EQ(Error_Code(solution.cells[1]), NUM);
    EXPECT_EQ(Error_Code(cellkits::calc::Power(0, -1)), NUM);
}

TEST(CalcCellValues, AFailureInsideAFunctionIsAnErrorValue) {
    const auto failed = [](Cell_Error error) { return Error_Value(error); };
    EXPECT_EQ(
        Error_Code(cellkits::calc::Guarded([]() -> double { throw std::bad_alloc(); }, failed)),
        NUM);
    EXPECT_EQ(Error_Code(cellkits::calc::Guarded(
                  []() -> double { throw std::runtime_error("a range that went away"); }, failed)),
              VALUE);
    EXPECT_EQ(cellkits::calc::Guarded([] { return 2.5; }, failed), 2.5);
}

// The spread functions: each result cell holds exactly what the one-value call with the
// arguments' elements there gives, an error value's or a text's cell included.
void Expect_Cells_Of_Single_Calls(const Block& result, std::int32_t rows, std::int32_t columns,
                                  double (*single)(std::int32_t i, std::int32_t j)) {
    ASSERT_EQ(result.rows, rows);
    ASSERT_EQ(result.columns, columns);
    ASSERT_EQ(result.cells.size(), static_cast<std::size_t>(rows * columns));
    for (std::int32_t i = 0; i < rows; ++i) {
        for (std::int32_t j = 0; j < columns; ++j) {
            SCOPED_TRACE(testing::Message() << "cell " << i << ", " << j);
            EXPECT_EQ(Bits(result.At(i, j)), Bits(single(i, j)));
        }
    }
}

TEST(CalcSpreadFunctions, AColumnAgainstARowIsTheGridOfSingleCalls) {
    // Numbers, a text, error values, a power that is an infinity and one that is 1 / 0.
    static const double BASES[] = {2, -8, NOT_A_NUMBER, 0, 10, Error_Value(DIVISION_BY_ZERO)};
    static const double EXPONENTS[] = {0.5, 1.0 / 3, -1, Error_Value(NOT_AVAILABLE), 400};
    const Block bases = Column(std::vector<double>(std::begin(BASES), std::end(BASES)));
    const Block exponents =
        Cells(1, 5, std::vector<double>(std::begin(EXPONENTS), std::end(EXPONENTS)));
    Expect_Cells_Of_Single_Calls(cellkits::calc::Power(bases, exponents), 6, 5,
                                 [](std::int32_t i, std::int32_t j) {
                                     return cellkits::calc::Power(BASES[i], EXPONENTS[j]);
                                 });
    // The error of each cell is its own: a text's #VALUE!, the first argument's error first.
    const Block grid = cellkits::calc::Power(bases, exponents);
    EXPECT_EQ(Error_Code(grid.At(2, 0)), VALUE);
    EXPECT_EQ(Error_Code(grid.At(5, 3)), DIVISION_BY_ZERO);
    EXPECT_EQ(Error_Code(grid.At(0, 3)), NOT_AVAILABLE);
    EXPECT_EQ(Error_Code(grid.At(3, 2)), NUM);
    EXPECT_EQ(Error_Code(grid.At(4, 4)), NUM);
    EXPECT_EQ(Error_Code(grid.At(0, 0)), 0);
}

TEST(CalcSpreadFunctions, OneCellRepeatsAndAShorterArgumentLeavesNotAvailable) {
    const double na = Error_Value(NOT_AVAILABLE);
    const auto power = [](double x, double y) { return cellkits::calc::Power(x, y); };
    const struct {
        const char* what;
        Block x, y;
        Block expected;
    } cases[] = {
        {"one cell repeats down a column", Column({2, 3, 4}), Cells(1, 1, {2}),
         Column({power(2, 2), power(3, 2), power(4, 2)})},
        {"one cell repeats along a row", Cells(1, 1, {2}), Cells(1, 3, {1, 2, 3}),
         Cells(1, 3, {power(2, 1), power(2, 2), power(2, 3)})},
        {"columns of unequal length pair to the shorter", Column({2, 1.5, 7}), Column({3, 0.5}),
         Column({power(2, 3), power(1.5, 0.5), na})},
        {"a block against a longer column", Cells(2, 2, {1, 2, 3, 4}), Column({2, 3, 4}),
         Cells(3, 2, {power(1, 2), power(2, 2), power(3, 3), power(4, 3), na, na})},
        {"a block against a shorter row", Cells(2, 3, {1, 2, 3, 4, 5, 6}), Cells(1, 2, {2, 1}),
         Cells(2, 3, {power(1, 2), power(2, 1), na, power(4, 2), power(5, 1), na})},
        {"one cell against one cell", Cells(1, 1, {9}), Cells(1, 1, {0.5}),
         Cells(1, 1, {power(9, 0.5)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Block result = cellkits::calc::Power(c.x, c.y);
        ASSERT_EQ(result.rows, c.expected.rows);
        ASSERT_EQ(result.columns, c.expected.columns);
        for (std::size_t m = 0; m < result.cells.size(); ++m) {
            EXPECT_EQ(Bits(result.cells[m]), Bits(c.expected.cells[m])) << "cell " << m;
        }
    }
}

TEST(CalcSpreadFunctions, PaymentsKeepTheirArgumentOrderAndCountRulesPerCell) {
    // Targets down, rates across, one count column: a count that is no whole number, below one
    // or beyond 32 bits spoils its own row only.
    static const double TARGETS[] = {1000, 200000, 5000, 1, 7, NOT_A_NUMBER};
    static const double RATES[] = {0.05, 0, -0.01};
    static const double PERIODS[] = {12, 0, 12.5, 3e9, 2147483647, 240};
    const Block payments = cellkits::calc::Payment(
        Column(std::vector<double>(std::begin(TARGETS), std::end(TARGETS))),
        Cells(1, 3, std::vector<double>(std::begin(RATES), std::end(RATES))),
        Column(std::vector<double>(std::begin(PERIODS), std::end(PERIODS))));
    Expect_Cells_Of_Single_Calls(payments, 6, 3, [](std::int32_t i, std::int32_t j) {
        return cellkits::calc::Payment(TARGETS[i], RATES[j], PERIODS[i]);
    });
    EXPECT_EQ(Bits(payments.At(0, 0)), Bits(cellkits::Annuity_Amount(1000, 0.05, 12)));
    EXPECT_EQ(Error_Code(payments.At(1, 0)), NUM);
    EXPECT_EQ(Error_Code(payments.At(2, 1)), VALUE);
    EXPECT_EQ(Error_Code(payments.At(3, 2)), NUM);
    EXPECT_EQ(Error_Code(payments.At(5, 0)), VALUE);
}

TEST(CalcSpreadFunctions, EachEnthalpySpreadsOverItsTemperatures) {
    static const double TEMPERATURES[] = {100, -10, 351.4, NOT_A_NUMBER, 25, 1e308};
    const Block T =
        Cells(2, 3, std::vector<double>(std::begin(TEMPERATURES), std::end(TEMPERATURES)));
    const struct {
        Block (*spread)(const Block&);
        double (*single)(double);
    } enthalpies[] = {
        {cellkits::calc::Enthalpy_Water_Liquid, cellkits::calc::Enthalpy_Water_Liquid},
        {cellkits::calc::Enthalpy_Water_Vapour, cellkits::calc::Enthalpy_Water_Vapour},
        {cellkits::calc::Enthalpy_Ethanol_Liquid, cellkits::calc::Enthalpy_Ethanol_Liquid},
        {cellkits::calc::Enthalpy_Ethanol_Vapour, cellkits::calc::Enthalpy_Ethanol_Vapour},
    };
    for (std::size_t f = 0; f < std::size(enthalpies); ++f) {
        SCOPED_TRACE(testing::Message() << "enthalpy " << f);
        const Block result = enthalpies[f].spread(T);
        ASSERT_EQ(result.rows, 2);
        ASSERT_EQ(result.columns, 3);
        for (std::size_t m = 0; m < result.cells.size(); ++m) {
            EXPECT_EQ(Bits(result.cells[m]), Bits(enthalpies[f].single(TEMPERATURES[m])))
                << "cell " << m;
        }
        EXPECT_EQ(Error_Code(result.cells[3]), VALUE);
        EXPECT_EQ(Error_Code(result.cells[5]), NUM);
    }
}

TEST(CalcSpreadFunctions, NoCellsIsAValueErrorAndAResultBeyondTheLimitANumError) {
    Expect_Error_Block(cellkits::calc::Power(Block{}, Cells(1, 1, {2})), VALUE);
    Expect_Error_Block(cellkits::calc::Enthalpy_Water_Liquid(Block{}), VALUE);
    // A whole column against a row of 17: more cells than a spread result holds.
    const Block column = Column(std::vector<double>(cellkits::calc::SHEET_ROWS, 2.0));
    const Block row = Cells(1, 17, std::vector<double>(17, 1.0));
    Expect_Error_Block(cellkits::calc::Power(column, row), NUM);
    EXPECT_EQ(
        cellkits::calc::Power(column, Cells(1, 16, std::vector<double>(16, 1.0))).cells.size(),
        static_cast<std::size_t>(cellkits::calc::MOST_SPREAD_CELLS));
}

}  // namespace
