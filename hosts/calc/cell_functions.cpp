// The cellkits worksheet functions over cell values: argument checks, the layouts the core
// routines take, one call of the routine, and the result as cell values.

#include "cell_functions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "annuity/annuity.h"
#include "arithmetic/arithmetic.h"
#include "enthalpy/enthalpy.h"
#include "series/series.h"
#include "solve/solve.h"
#include "storage/spreadsheet_matrix.h"
#include "tables/table_statistics.h"

namespace cellkits::calc {

namespace {

// Turns cell values into calls of the core numeric routines and their results back into cell
// values. An error travels inside a double, as a quiet NaN whose low 16 bits hold the code, so one
// type carries both numbers and errors. A worksheet function first passes on an error code found
// in its arguments, then answers #VALUE! for a wrong shape or a non-number, and only then calls
// its routine. Tables are copied into column-major scratch matrices, while series are handed over
// as they lie. Results go through Cell_Result, which turns non-finite values into #NUM!.
constexpr std::uint64_t QUIET_NAN = 0x7FF8000000000000;
// A payload above Calc's 16-bit error codes: Calc would read it as #VALUE!, and no error value
// of a cell carries it.
constexpr std::uint64_t NOT_A_NUMBER_PAYLOAD = 0x10000;

// Copies the bit pattern rather than converting the number, so a NaN payload, which is where an
// error code lives, arrives unchanged.
double From_Bits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint64_t Bits_Of(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The one place that names the elimination the solving functions use: the pivoted solve, whose
// pivots are the largest elements of their columns (solvekit's GJ_Elimination_Pivoted).
void Solve_In_Place(double* M, std::int32_t R, std::int32_t C) { GJ_Elimination_Pivoted(M, R, C); }

// A routine's result as a cell shows it: a NaN or an infinity is #NUM!.
double Cell_Result(double value) {
    // The routine's own NaN is replaced, not passed on, because its payload bits say nothing a
    // cell could show.
    return std::isfinite(value) ? value : Error_Value(Cell_Error::NUM);
}

// Both counts must be non-negative, since they are widened to size_t before the multiplication;
// widening first also keeps the product out of 32-bit arithmetic. The new cells start at 0.0.
Block Result_Block(std::int32_t rows, std::int32_t columns) {
    Block block;
    block.rows = rows;
    block.columns = columns;
    block.cells.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    return block;
}

Block Error_Block(std::uint16_t code) { return Single_Cell(Error_Value(code)); }
Block Error_Block(Cell_Error error) { return Single_Cell(Error_Value(error)); }

// The first error value of the arguments, in their order and each block's reading order; 0 if
// none holds one.
std::uint16_t First_Error(const Block& block) {
    // A NaN that carries no error code gives 0 here and is passed over; All_Numbers turns it away
    // later, which leads to #VALUE!.
    for (double cell : block.cells) {
        if (std::uint16_t code = Error_Code(cell)) {
            return code;
        }
    }
    return 0;
}

std::uint16_t First_Error(double value) { return Error_Code(value); }

// Takes the arguments from left to right, so the leftmost error wins. A call with one argument
// left prefers the non-template overloads above, which ends the recursion.
template <class First, class... Rest>
std::uint16_t First_Error(const First& first, const Rest&... rest) {
    if (std::uint16_t code = First_Error(first)) {
        return code;
    }
    // The test has to be made at compile time: with an empty pack, First_Error(rest...) would be a
    // call without arguments, and no overload takes none.
    if constexpr (sizeof...(rest) > 0) {
        return First_Error(rest...);
    } else {
        return 0;
    }
}

// The argument reader every function starts with: the error its result shows instead of being
// computed, or 0 when it is computed. That is the first error value among the arguments, else
// #VALUE! when takes says they are not the shapes and cells the function takes. takes may be
// false because of an error value too: the error value still wins.
template <class... Arguments>
std::uint16_t Refusal(bool takes, const Arguments&... arguments) {
    if (std::uint16_t code = First_Error(arguments...)) {
        return code;
    }
    return takes ? 0 : static_cast<std::uint16_t>(Cell_Error::VALUE);
}

// Infinities count as numbers here; only NaNs, error values among them, do not.
bool Is_Number(double value) { return !std::isnan(value); }

bool All_Numbers(const Block& block) {
    for (double cell : block.cells) {
        if (!Is_Number(cell)) {
            return false;
        }
    }
    return true;
}

// A count a routine takes: a whole number of the signed 32-bit range.
bool Is_Whole_Int32(double value) {
    // Infinity equals its own truncation, so it is the range test that rejects it. Both limits are
    // exact as doubles, which makes the comparisons exact too: 2147483647 passes and 2147483648
    // does not.
    return Is_Number(value) && std::trunc(value) == value &&
           value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

// Has no range limit, so infinity passes. Payment and Schedule rely on this to answer #NUM! rather
// than #VALUE! for a whole count that is too large.
bool Is_Whole(double value) { return Is_Number(value) && std::trunc(value) == value; }

// An R × columns spreadsheet matrix (column-major, column stride R + 1, as a macro's array)
// holding the table's rows, each padded with zeros to the given width.
std::vector<double> Spreadsheet_Matrix(const Block& table, std::int32_t columns) {
    // A 2 × 3 table gets stride 3 and 9 doubles: cell (1, 2) lands at 1 + 2·3 = 7, and elements 2,
    // 5 and 8 are the unused ends of the columns. The width asked for must be at least
    // table.columns, or the writes below run past the vector.
    const std::ptrdiff_t stride = Column_Stride(table.rows);
    std::vector<double> matrix(static_cast<std::size_t>(stride) *
                               static_cast<std::size_t>(columns));
    for (std::int32_t i = 0; i < table.rows; ++i) {
        for (std::int32_t j = 0; j < table.columns; ++j) {
            matrix[static_cast<std::size_t>(i + j * stride)] = table.At(i, j);
        }
    }
    return matrix;
}

double Matrix_Cell(const std::vector<double>& matrix, std::int32_t R, std::int32_t i,
                   std::int32_t j) {
    // R must be the row count the matrix was built with, because the stride is derived from it
    // again here.
    return matrix[static_cast<std::size_t>(i + j * Column_Stride(R))];
}

// Exactly one right-hand side is accepted: 2 equations need 3 columns, and a fourth is refused.
bool Is_System(const Block& system) {
    return system.rows >= 1 && system.columns == system.rows + 1 && All_Numbers(system);
}

// The system reduced in place, as a spreadsheet matrix.
std::vector<double> Reduced(const Block& system) {
    // The elimination overwrites its input, so it works on this copy and the caller's block stays
    // as it was.
    std::vector<double> matrix = Spreadsheet_Matrix(system, system.columns);
    Solve_In_Place(matrix.data(), system.rows, system.columns);
    return matrix;
}

// The columns first_column … last_column of an R-row spreadsheet matrix, as cells.
Block Matrix_Block(const std::vector<double>& matrix, std::int32_t R, std::int32_t first_column,
                   std::int32_t last_column) {
    // Both column bounds are inclusive, hence the + 1; equal bounds give a single column.
    Block block = Result_Block(R, last_column - first_column + 1);
    for (std::int32_t i = 0; i < R; ++i) {
        for (std::int32_t j = first_column; j <= last_column; ++j) {
            // Goes from column-major to the block's row-major order. With R = 2 and both bounds 2,
            // cells 0 and 1 come from matrix elements 6 and 7.
            block.cells[static_cast<std::size_t>(i) * static_cast<std::size_t>(block.columns) +
                        static_cast<std::size_t>(j - first_column)] =
                Cell_Result(Matrix_Cell(matrix, R, i, j));
        }
    }
    return block;
}

bool Is_Table(const Block& table) {
    return table.rows >= 1 && table.columns >= 1 && All_Numbers(table);
}

// A series is one row or one column of cells; its values lie in the block's order either way.
bool Is_Series(const Block& block) {
    // A single cell passes as both a row and a column; an empty block is refused, so the routines
    // get at least one value.
    return !block.cells.empty() && (block.rows == 1 || block.columns == 1);
}

bool Is_Number_Series(const Block& block) { return Is_Series(block) && All_Numbers(block); }

bool Is_Series_Pair(const Block& a, const Block& b) {
    // Only the lengths are compared, so a row may be paired with a column of as many cells; the
    // result then takes the shape of the first argument.
    return Is_Number_Series(a) && Is_Number_Series(b) && a.cells.size() == b.cells.size();
}

std::int32_t Length(const Block& series) { return static_cast<std::int32_t>(series.cells.size()); }

// Results laid out in the shape of a series: a row or a column.
Block Shaped_As(const Block& series, const std::vector<double>& values) {
    // A single cell is treated as a row, which gives 1 × 1 either way. There must be no more
    // values than series cells, since the loop below writes one cell for each value.
    Block block =
        Result_Block(series.rows == 1 ? 1 : Length(series), series.rows == 1 ? Length(series) : 1);
    for (std::size_t m = 0; m < values.size(); ++m) {
        block.cells[m] = Cell_Result(values[m]);
    }
    return block;
}

// One run of a series routine yields both parts; the sum functions return the values and the mean
// functions the mean.
struct Series_Result {
    std::vector<double> values;
    double mean;
};

Series_Result Staged(const Block& a, const Block& b) {
    // The values are sized before the call because the routine gets only a bare pointer and a
    // length; the mean is a placeholder until the call returns.
    Series_Result result{std::vector<double>(a.cells.size()), 0.0};
    result.mean = C_Vector_Main(a.cells.data(), b.cells.data(), result.values.data(), Length(a));
    return result;
}

// A NaN fails the whole-number test too, so callers need no separate All_Numbers check on k.
bool Is_Whole_Series(const Block& k) {
    for (double cell : k.cells) {
        if (!Is_Whole_Int32(cell)) {
            return false;
        }
    }
    return true;
}

Series_Result Mixed(const Block& k, const Block& x) {
    std::vector<std::int32_t> integers(k.cells.size());
    for (std::size_t m = 0; m < k.cells.size(); ++m) {
        // Requires Is_Mixed_Pair to have passed: converting a double outside the 32-bit range is
        // undefined, and a fraction would be dropped silently.
        integers[m] = static_cast<std::int32_t>(k.cells[m]);
    }
    Series_Result result{std::vector<double>(k.cells.size()), 0.0};
    Calculations_with_Columns(integers.data(), x.cells.data(), Length(k), result.values.data(),
                              &result.mean);
    return result;
}

bool Is_Mixed_Pair(const Block& k, const Block& x) {
    // Is_Whole_Series alone would accept an empty block, as its loop finds nothing to reject;
    // Is_Series rules that out.
    return Is_Series(k) && Is_Whole_Series(k) && Is_Number_Series(x) &&
           k.cells.size() == x.cells.size();
}

double Enthalpy(double T, const Heat_Capacity_Coefficients& coefficients) {
    if (std::uint16_t refusal = Refusal(Is_Number(T), T)) {
        return Error_Value(refusal);
    }
    return Cell_Result(Enthalpy_Change(T, REFERENCE_TEMPERATURE, &coefficients));
}

}  // namespace

// The extra payload bit lies above the 16 code bits, so Error_Code returns 0 for this value and
// the argument checks treat it as a non-number, not as an error to pass on.
const double NOT_A_NUMBER = From_Bits(QUIET_NAN | NOT_A_NUMBER_PAYLOAD);

// Code 0 gives the plain quiet NaN, which Error_Code cannot tell from "no error".
double Error_Value(std::uint16_t code) { return From_Bits(QUIET_NAN | code); }

std::uint16_t Error_Code(double value) {
    const std::uint64_t bits = Bits_Of(value);
    // The upper 48 bits must match exactly, so a NaN with its sign bit set or with higher payload
    // bits is no error value. For example, 0x7FF8000000000005 gives code 5, while 1.0 gives 0.
    if ((bits & 0xFFFFFFFFFFFF0000) != QUIET_NAN) {
        return 0;
    }
    return static_cast<std::uint16_t>(bits & 0xFFFF);
}

Block Single_Cell(double value) {
    Block block = Result_Block(1, 1);
    block.cells[0] = value;
    return block;
}

Block Solve(const Block& system) {
    if (std::uint16_t refusal = Refusal(Is_System(system), system)) {
        return Error_Block(refusal);
    }
    return Matrix_Block(Reduced(system), system.rows, system.rows, system.rows);
}

Block Solve_Matrix(const Block& system) {
    if (std::uint16_t refusal = Refusal(Is_System(system), system)) {
        return Error_Block(refusal);
    }
    return Matrix_Block(Reduced(system), system.rows, 0, system.rows);
}

Block Row_Totals(const Block& table) {
    if (std::uint16_t refusal = Refusal(Is_Table(table), table)) {
        return Error_Block(refusal);
    }
    // One more column than the table: Compute_ADD_Column_Matrix writes the totals there.
    std::vector<double> matrix = Spreadsheet_Matrix(table, table.columns + 1);
    Compute_ADD_Column_Matrix(matrix.data(), table.rows, table.columns + 1);
    return Matrix_Block(matrix, table.rows, table.columns, table.columns);
}

Block Column_Means(const Block& table) {
    if (std::uint16_t refusal = Refusal(Is_Table(table), table)) {
        return Error_Block(refusal);
    }
    std::vector<double> matrix = Spreadsheet_Matrix(table, table.columns);
    std::vector<double> means(static_cast<std::size_t>(table.columns));
    Compute_AVG_Column_Matrix(matrix.data(), table.rows, table.columns, means.data());
    Block block = Result_Block(1, table.columns);
    for (std::size_t j = 0; j < means.size(); ++j) {
        block.cells[j] = Cell_Result(means[j]);
    }
    return block;
}

Block Add(const Block& a, const Block& b) {
    if (std::uint16_t refusal = Refusal(Is_Series_Pair(a, b), a, b)) {
        return Error_Block(refusal);
    }
    std::vector<double> total(a.cells.size());
    Calculate_Vector_Sum(a.cells.data(), b.cells.data(), total.data(), Length(a));
    return Shaped_As(a, total);
}

double Mean(const Block& x) {
    if (std::uint16_t refusal = Refusal(Is_Number_Series(x), x)) {
        return Error_Value(refusal);
    }
    return Cell_Result(Calculate_Vector_Average(x.cells.data(), Length(x)));
}

Block Staged_Sum(const Block& a, const Block& b) {
    if (std::uint16_t refusal = Refusal(Is_Series_Pair(a, b), a, b)) {
        return Error_Block(refusal);
    }
    return Shaped_As(a, Staged(a, b).values);
}

double Staged_Mean(const Block& a, const Block& b) {
    if (std::uint16_t refusal = Refusal(Is_Series_Pair(a, b), a, b)) {
        return Error_Value(refusal);
    }
    return Cell_Result(Staged(a, b).mean);
}

Block Mixed_Sum(const Block& k, const Block& x) {
    if (std::uint16_t refusal = Refusal(Is_Mixed_Pair(k, x), k, x)) {
        return Error_Block(refusal);
    }
    return Shaped_As(k, Mixed(k, x).values);
}

double Mixed_Mean(const Block& k, const Block& x) {
    if (std::uint16_t refusal = Refusal(Is_Mixed_Pair(k, x), k, x)) {
        return Error_Value(refusal);
    }
    return Cell_Result(Mixed(k, x).mean);
}

double Payment(double target, double rate, double periods) {
    if (std::uint16_t refusal = Refusal(Is_Number(target) && Is_Number(rate) && Is_Whole(periods),
                                        target, rate, periods)) {
        return Error_Value(refusal);
    }
    // Outside the function's domain: below one period, or more than the routine's 32-bit count
    // can carry.
    if (periods < 1 || periods > std::numeric_limits<std::int32_t>::max()) {
        return Error_Value(Cell_Error::NUM);
    }
    return Cell_Result(Annuity_Amount(target, rate, static_cast<std::int32_t>(periods)));
}

Block Schedule(double rate, double periods, double payment) {
    if (std::uint16_t refusal = Refusal(Is_Number(rate) && Is_Whole(periods) && Is_Number(payment),
                                        rate, periods, payment)) {
        return Error_Block(refusal);
    }
    // Refused before anything is allocated: a schedule longer than a sheet cannot be shown.
    if (periods < 1 || periods > SHEET_ROWS) {
        return Error_Block(Cell_Error::NUM);
    }
    const auto n = static_cast<std::int32_t>(periods);
    std::vector<double> interest(static_cast<std::size_t>(n) + 1);
    std::vector<double> total(static_cast<std::size_t>(n) + 1);
    Annuity_Payout(rate, n, payment, interest.data(), total.data());
    Block block = Result_Block(n, 3);
    for (std::int32_t m = 1; m <= n; ++m) {
        double* row = &block.cells[static_cast<std::size_t>(m - 1) * 3];
        row[0] = m;
        row[1] = Cell_Result(interest[static_cast<std::size_t>(m)]);
        row[2] = Cell_Result(total[static_cast<std::size_t>(m)]);
    }
    return block;
}

double Enthalpy_Water_Liquid(double T) { return Enthalpy(T, LIQUID_WATER); }
double Enthalpy_Water_Vapour(double T) { return Enthalpy(T, WATER_VAPOUR); }
double Enthalpy_Ethanol_Liquid(double T) { return Enthalpy(T, LIQUID_ETHANOL); }
double Enthalpy_Ethanol_Vapour(double T) { return Enthalpy(T, ETHANOL_VAPOUR); }

double Power(double x, double y) {
    if (std::uint16_t refusal = Refusal(Is_Number(x) && Is_Number(y), x, y)) {
        return Error_Value(refusal);
    }
    return Cell_Result(calculate_exponential(x, y));
}

namespace {

// An argument's element at row i, column j of a spread result: an argument of one row repeats
// down the rows, one of one column across the columns; a longer argument's rows and columns
// pair with the same ones of the others.
bool Has_Element(const Block& argument, std::int32_t i, std::int32_t j) {
    return (argument.rows == 1 || i < argument.rows) &&
           (argument.columns == 1 || j < argument.columns);
}

double Element(const Block& argument, std::int32_t i, std::int32_t j) {
    return argument.At(argument.rows == 1 ? 0 : i, argument.columns == 1 ? 0 : j);
}

// A one-value function over blocks: each result cell is one_value of the arguments' elements
// there, or #N/A where an argument has none (it is shorter than another along a row or a
// column, and longer than one cell). A result as long as the longest argument each way is what
// Excel's broadcasting gives and what Calc shows in an array formula's range.
template <class One_Value, class... Arguments>
Block Spread(One_Value one_value, const Arguments&... arguments) {
    if ((arguments.cells.empty() || ...)) {
        return Error_Block(Cell_Error::VALUE);
    }
    const std::int32_t rows = std::max({arguments.rows...});
    const std::int32_t columns = std::max({arguments.columns...});
    if (std::int64_t{rows} * columns > MOST_SPREAD_CELLS) {
        return Error_Block(Cell_Error::NUM);
    }
    Block result = Result_Block(rows, columns);
    double* cell = result.cells.data();
    for (std::int32_t i = 0; i < rows; ++i) {
        for (std::int32_t j = 0; j < columns; ++j) {
            *cell++ = (Has_Element(arguments, i, j) && ...)
                          ? one_value(Element(arguments, i, j)...)
                          : Error_Value(Cell_Error::NOT_AVAILABLE);
        }
    }
    return result;
}

}  // namespace

Block Payment(const Block& target, const Block& rate, const Block& periods) {
    return Spread([](double t, double i, double n) { return Payment(t, i, n); }, target, rate,
                  periods);
}

Block Enthalpy_Water_Liquid(const Block& T) {
    return Spread([](double t) { return Enthalpy_Water_Liquid(t); }, T);
}
Block Enthalpy_Water_Vapour(const Block& T) {
    return Spread([](double t) { return Enthalpy_Water_Vapour(t); }, T);
}
Block Enthalpy_Ethanol_Liquid(const Block& T) {
    return Spread([](double t) { return Enthalpy_Ethanol_Liquid(t); }, T);
}
Block Enthalpy_Ethanol_Vapour(const Block& T) {
    return Spread([](double t) { return Enthalpy_Ethanol_Vapour(t); }, T);
}

Block Power(const Block& x, const Block& y) {
    return Spread([](double base, double exponent) { return Power(base, exponent); }, x, y);
}

}  // namespace cellkits::calc
