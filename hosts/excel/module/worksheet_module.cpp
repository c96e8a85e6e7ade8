// The WebAssembly module of the Excel add-in: the worksheet functions over cell values
// (hosts/calc/cell_functions.cpp, the rules the Calc extension computes by) exported with a C
// ABI that the add-in's JavaScript calls. Each function of hosts/worksheet_functions.json is
// exported under its name without CK in the project's style (CKSOLVE_MATRIX as Solve_Matrix):
// a block of cells (a range, or any argument of the functions that spread over arrays) as its
// cells row by row, rows and columns; a value argument as a pointer to its one cell. The
// result, one number or an array, is left in the module's result block (Result_*). Every cell
// value crosses in memory, never as a call's number: an error value's bits must arrive
// unchanged.
//
// Cell values are the cell functions' doubles: a number, an error value (a quiet NaN carrying
// the error's code), or NOT_A_NUMBER for a text, an empty cell or a logical value.

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "cell_functions.h"

namespace cellkits::excel {

namespace {

using calc::Block;

// The result of the last function called.
Block result_block;

// The arguments' blocks, one for each argument position, kept from call to call: a block's
// cells are copied into storage it already has, so that a call of small blocks allocates only
// its result. Storage beyond KEPT_CELLS is given back after the call (as the add-in gives back
// its own area of the arguments' cells).
Block argument_blocks[3];
constexpr std::size_t KEPT_CELLS = std::size_t{1} << 20;

const Block& Block_Of(int position, const double* cells, std::int32_t rows, std::int32_t columns) {
    Block& block = argument_blocks[position];
    block.rows = rows;
    block.columns = columns;
    block.cells.assign(cells,
                       cells + static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    return block;
}

void Keep(Block block) {
    result_block = std::move(block);
    for (Block& argument : argument_blocks) {
        if (argument.cells.capacity() > KEPT_CELLS) std::vector<double>().swap(argument.cells);
    }
}

}  // namespace

}  // namespace cellkits::excel

// The C ABI the JavaScript calls; wasm-ld exports exactly these (export_name).
#define CK_EXPORT(name) extern "C" __attribute__((export_name(#name)))

using cellkits::calc::Single_Cell;
using cellkits::excel::Block_Of;
using cellkits::excel::Keep;
using cellkits::excel::result_block;
namespace cells = cellkits::calc;

// Memory for the arguments' cells and the elements' results, which the JavaScript fills and
// reads through the module's memory.
CK_EXPORT(Allocate) void* Allocate(std::int32_t bytes) {
    return std::malloc(static_cast<std::size_t>(bytes));
}
CK_EXPORT(Release) void Release(void* memory) { std::free(memory); }

// The last array result: its shape and its cells, row by row.
CK_EXPORT(Result_Rows) std::int32_t Result_Rows() { return result_block.rows; }
CK_EXPORT(Result_Columns) std::int32_t Result_Columns() { return result_block.columns; }
CK_EXPORT(Result_Cells) const double* Result_Cells() { return result_block.cells.data(); }

// The functions of range and value arguments: a range as (cells, rows, columns), a value as
// its one cell; the result, one number or an array, is left in the result block.
CK_EXPORT(Solve) void Solve(const double* system, std::int32_t rows, std::int32_t columns) {
    Keep(cells::Solve(Block_Of(0, system, rows, columns)));
}
CK_EXPORT(Solve_Matrix)
void Solve_Matrix(const double* system, std::int32_t rows, std::int32_t columns) {
    Keep(cells::Solve_Matrix(Block_Of(0, system, rows, columns)));
}
CK_EXPORT(Row_Totals)
void Row_Totals(const double* table, std::int32_t rows, std::int32_t columns) {
    Keep(cells::Row_Totals(Block_Of(0, table, rows, columns)));
}
CK_EXPORT(Column_Means)
void Column_Means(const double* table, std::int32_t rows, std::int32_t columns) {
    Keep(cells::Column_Means(Block_Of(0, table, rows, columns)));
}
CK_EXPORT(Add)
void Add(const double* a, std::int32_t a_rows, std::int32_t a_columns, const double* b,
         std::int32_t b_rows, std::int32_t b_columns) {
    Keep(cells::Add(Block_Of(0, a, a_rows, a_columns), Block_Of(1, b, b_rows, b_columns)));
}
CK_EXPORT(Mean) void Mean(const double* x, std::int32_t rows, std::int32_t columns) {
    Keep(Single_Cell(cells::Mean(Block_Of(0, x, rows, columns))));
}
CK_EXPORT(Staged_Sum)
void Staged_Sum(const double* a, std::int32_t a_rows, std::int32_t a_columns, const double* b,
                std::int32_t b_rows, std::int32_t b_columns) {
    Keep(cells::Staged_Sum(Block_Of(0, a, a_rows, a_columns), Block_Of(1, b, b_rows, b_columns)));
}
CK_EXPORT(Staged_Mean)
void Staged_Mean(const double* a, std::int32_t a_rows, std::int32_t a_columns, const double* b,
                 std::int32_t b_rows, std::int32_t b_columns) {
    Keep(Single_Cell(
        cells::Staged_Mean(Block_Of(0, a, a_rows, a_columns), Block_Of(1, b, b_rows, b_columns))));
}
CK_EXPORT(Mixed_Sum)
void Mixed_Sum(const double* k, std::int32_t k_rows, std::int32_t k_columns, const double* x,
               std::int32_t x_rows, std::int32_t x_columns) {
    Keep(cells::Mixed_Sum(Block_Of(0, k, k_rows, k_columns), Block_Of(1, x, x_rows, x_columns)));
}
CK_EXPORT(Mixed_Mean)
void Mixed_Mean(const double* k, std::int32_t k_rows, std::int32_t k_columns, const double* x,
                std::int32_t x_rows, std::int32_t x_columns) {
    Keep(Single_Cell(
        cells::Mixed_Mean(Block_Of(0, k, k_rows, k_columns), Block_Of(1, x, x_rows, x_columns))));
}
CK_EXPORT(Schedule)
void Schedule(const double* rate, const double* periods, const double* payment) {
    Keep(cells::Schedule(*rate, *periods, *payment));
}

// The one-value functions over blocks of arguments, spread element by element as the cell
// functions spread them (a size of 1 repeats, the elements past a shorter argument are #N/A).
CK_EXPORT(Payment)
void Payment(const double* target, std::int32_t target_rows, std::int32_t target_columns,
             const double* rate, std::int32_t rate_rows, std::int32_t rate_columns,
             const double* periods, std::int32_t periods_rows, std::int32_t periods_columns) {
    Keep(cells::Payment(Block_Of(0, target, target_rows, target_columns),
                        Block_Of(1, rate, rate_rows, rate_columns),
                        Block_Of(2, periods, periods_rows, periods_columns)));
}
CK_EXPORT(Enthalpy_Water_Liquid)
void Enthalpy_Water_Liquid(const double* T, std::int32_t rows, std::int32_t columns) {
    Keep(cells::Enthalpy_Water_Liquid(Block_Of(0, T, rows, columns)));
}
CK_EXPORT(Enthalpy_Water_Vapour)
void Enthalpy_Water_Vapour(const double* T, std::int32_t rows, std::int32_t columns) {
    Keep(cells::Enthalpy_Water_Vapour(Block_Of(0, T, rows, columns)));
}
CK_EXPORT(Enthalpy_Ethanol_Liquid)
void Enthalpy_Ethanol_Liquid(const double* T, std::int32_t rows, std::int32_t columns) {
    Keep(cells::Enthalpy_Ethanol_Liquid(Block_Of(0, T, rows, columns)));
}
CK_EXPORT(Enthalpy_Ethanol_Vapour)
void Enthalpy_Ethanol_Vapour(const double* T, std::int32_t rows, std::int32_t columns) {
    Keep(cells::Enthalpy_Ethanol_Vapour(Block_Of(0, T, rows, columns)));
}
CK_EXPORT(Power)
void Power(const double* x, std::int32_t x_rows, std::int32_t x_columns, const double* y,
           std::int32_t y_rows, std::int32_t y_columns) {
    Keep(cells::Power(Block_Of(0, x, x_rows, x_columns), Block_Of(1, y, y_rows, y_columns)));
}

// Allocation that traps when memory is exhausted. The module's C++ library, built without
// exceptions, would return a null pointer from operator new, and address 0 is ordinary memory
// in WebAssembly: a routine would write over the module's own data. A trap ends the call; the
// add-in answers it with #NUM! and serves the next call from a fresh instance of the module.
void* operator new(std::size_t bytes) {
    if (void* memory = std::malloc(bytes ? bytes : 1)) return memory;
    __builtin_trap();
}
void* operator new[](std::size_t bytes) { return operator new(bytes); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

// What the C++ library would need to throw an exception (a vector longer than it can hold): the
// module has no exception handling, so a throw traps too.
extern "C" void* __cxa_allocate_exception(std::size_t) { __builtin_trap(); }
extern "C" void __cxa_throw(void*, void*, void (*)(void*)) { __builtin_trap(); }
