// The cellkits worksheet functions over cell values, as the Calc component computes them: each
// checks its arguments' cells and shapes, lays the numbers out as the core routine expects,
// calls it once, and returns its result as cell values. Nothing here knows UNO: the component
// (worksheet_functions.cpp) reads Calc's cells into blocks of doubles and hands the results
// back, so these functions are tested without an office.
//
// A cell value is a double. A number is itself; an error value is the quiet NaN whose low bits
// hold Calc's error code, the value Calc's interpreter shows as that error; a cell that holds
// neither (a text, an empty cell) is NOT_A_NUMBER, a NaN that no Calc error code has.
//
// Every function gives the first error value among its arguments' cells, taking the arguments
// from left to right and each one's cells row by row, in every cell of its result, before any
// shape is looked at. Otherwise a wrong shape or a cell that is not an acceptable number gives
// #VALUE!, a whole count below 1, or above the 32-bit range of a payment's count or a sheet's
// rows for a schedule, #NUM!, and a result that is a NaN or an infinity #NUM!.
//
// The one-value functions (the payment, the enthalpies, the power) also spread over blocks:
// each cell of the result is the one-value function of the arguments' elements at its place,
// with that call's bits and error, so a text or an error value spoils its own cell only. An
// argument of one row repeats down the rows and one of one column across the columns (a column
// against a row gives the grid); elsewhere the result is as long as the longest argument each
// way, and #N/A where a shorter one has no element.
#ifndef CELLKITS_CALC_CELL_FUNCTIONS_H
#define CELLKITS_CALC_CELL_FUNCTIONS_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace cellkits::calc {

// Calc's error codes, as its interpreter and XCell::getError give them.
enum class Cell_Error : std::uint16_t {
    NUM = 503,              // #NUM!
    VALUE = 519,            // #VALUE!
    NOT_AVAILABLE = 32767,  // #N/A
};

// The cell value of an error with Calc's error code.
double Error_Value(std::uint16_t code);
inline double Error_Value(Cell_Error error) {
    return Error_Value(static_cast<std::uint16_t>(error));
}
// Calc's error code of a cell value that is an error value, else 0.
std::uint16_t Error_Code(double value);

// A text or an empty cell: no number, and no error value either.
extern const double NOT_A_NUMBER;

// The most rows a sheet holds, and so a schedule's most periods.
constexpr std::int32_t SHEET_ROWS = 1048576;

// The most cells a spread result holds, 16 columns of a sheet (128 MB of doubles); a larger one
// is #NUM!, as a computation too large for the office is.
constexpr std::int64_t MOST_SPREAD_CELLS = std::int64_t{16} * SHEET_ROWS;

// A block of cell values, row by row: an argument's cells, or a result.
struct Block {
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::vector<double> cells;

    double At(std::int32_t row, std::int32_t column) const {
        return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                     static_cast<std::size_t>(column)];
    }
};

// A one-cell result: what an array function gives when its whole result is one error.
Block Single_Cell(double value);

Block Solve(const Block& system);
Block Solve_Matrix(const Block& system);
Block Row_Totals(const Block& table);
Block Column_Means(const Block& table);
Block Add(const Block& a, const Block& b);
double Mean(const Block& x);
Block Staged_Sum(const Block& a, const Block& b);
double Staged_Mean(const Block& a, const Block& b);
Block Mixed_Sum(const Block& k, const Block& x);
double Mixed_Mean(const Block& k, const Block& x);
double Payment(double target, double rate, double periods);
Block Schedule(double rate, double periods, double payment);
double Enthalpy_Water_Liquid(double T);
double Enthalpy_Water_Vapour(double T);
double Enthalpy_Ethanol_Liquid(double T);
double Enthalpy_Ethanol_Vapour(double T);
double Power(double x, double y);

// The one-value functions spread over blocks of arguments. A block without cells is #VALUE!.
Block Payment(const Block& target, const Block& rate, const Block& periods);
Block Enthalpy_Water_Liquid(const Block& T);
Block Enthalpy_Water_Vapour(const Block& T);
Block Enthalpy_Ethanol_Liquid(const Block& T);
Block Enthalpy_Ethanol_Vapour(const Block& T);
Block Power(const Block& x, const Block& y);

// The result of compute(), or failed(error) with the error a cell shows when compute() throws:
// an allocation failure is #NUM! (the computation is too large for this office), any other
// failure #VALUE!. Nothing thrown leaves a worksheet function.
template <class Computation, class Failure>
auto Guarded(Computation compute, Failure failed) noexcept -> decltype(compute()) {
    try {
        return compute();
    } catch (const std::bad_alloc&) {
        return failed(Cell_Error::NUM);
    } catch (...) {
        return failed(Cell_Error::VALUE);
    }
}

}  // namespace cellkits::calc

#endif
