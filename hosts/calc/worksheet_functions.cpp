// The cellkits worksheet functions in LibreOffice Calc: a Calc add-in component in C++. It reads
// each argument's cells into a block of cell values, hands the blocks to the worksheet functions
// of cell_functions.h, which call the core routines linked into this component, and returns
// their results to the cells. It also tells Calc each function's Insert Function texts (XAddIn)
// and the name a workbook from another spreadsheet program stores the function under
// (XCompatibilityNames): the name a user types, CKSOLVE, so that an .xls that calls CKSOLVE
// computes here and Calc saves these cells back under that name. An .xlsx or .xlsm from Excel is
// mended as soon as it is read (workbook_names.cpp): its filter does not ask for those names.
// The shared object also holds the component that hears those workbooks' events
// (workbook_events.cpp); the loader finds both here.
//
// A range argument arrives as the range itself (XCellRange): the empty rows after its last
// filled row and the empty columns after its last filled column are dropped before its values
// are read, so a whole column costs what its filled cells cost, and an error value in one of its
// cells reaches the function, which gives that error. Empty cells before or among the filled
// ones stay, and are no numbers. A value argument arrives as Calc makes it: one cell holding a
// number or a text, or the values of a range or an array. The one-value functions (CKPOWER,
// CKPAYMENT, the enthalpies) spread over those: one cell each is the one-value call, returned as
// a number; anything larger gives the block of one-value results, element by element. Calc hands
// a range's empty cell over as a text, and no error value at all: it does not call a function
// with a range that holds one (Err:504), and an array that holds one makes the whole result that
// error.
//
// Nothing thrown leaves the component: every error is a cell value Calc shows as that error.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <uno/lbnames.h>
#include <cellkits/XWorksheetFunctions.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/lang/XServiceName.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/LocalizedName.hpp>
#include <com/sun/star/sheet/XAddIn.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XCompatibilityNames.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/factory.hxx>
#include <cppuhelper/implbase5.hxx>
#include <cppuhelper/implementationentry.hxx>
#include <cppuhelper/supportsservice.hxx>
#include <rtl/ustring.hxx>

#include "cell_functions.h"
#include "function_texts.h"
#include "workbook_events.h"

namespace cellkits::calc {

namespace {

namespace uno = css::uno;
using css::table::CellRangeAddress;
using css::table::XCellRange;
using rtl::OUString;
using Results = uno::Sequence<uno::Sequence<double>>;
using Cells = uno::Sequence<uno::Sequence<uno::Any>>;

constexpr char IMPLEMENTATION_NAME[] = "cellkits.WorksheetFunctions";
constexpr char ADD_IN_SERVICE[] = "com.sun.star.sheet.AddIn";
constexpr char CATEGORY[] = "Add-In";

// A range of at most this many cells is read whole, and cut after its last filled row and column
// only when one of its cells is empty; a larger one is cut before it is read. The result is the
// same either way: a range without an empty cell is filled to its end.
constexpr std::int64_t CELLS_READ_UNCUT = 4096;

// Arguments: cells to cell values.

std::int64_t Rows_Of(const CellRangeAddress& address) {
    return std::int64_t{address.EndRow} - address.StartRow + 1;
}

std::int64_t Columns_Of(const CellRangeAddress& address) {
    return std::int64_t{address.EndColumn} - address.StartColumn + 1;
}

// The range up to its last row and its last column that hold anything (a number, a text, a
// formula); none when no cell of it does. Calc finds those cells from its own record of what
// each column holds, without visiting the empty ones.
CellRangeAddress Filled_Part(const uno::Reference<XCellRange>& range,
                             const CellRangeAddress& address) {
    constexpr sal_Int16 CONTENT = css::sheet::CellFlags::VALUE | css::sheet::CellFlags::DATETIME |
                                  css::sheet::CellFlags::STRING | css::sheet::CellFlags::FORMULA;
    const uno::Sequence<CellRangeAddress> filled =
        uno::Reference<css::sheet::XCellRangesQuery>(range, uno::UNO_QUERY_THROW)
            ->queryContentCells(CONTENT)
            ->getRangeAddresses();
    CellRangeAddress part = address;
    part.EndColumn = address.StartColumn - 1;
    part.EndRow = address.StartRow - 1;
    for (const CellRangeAddress& block : filled) {
        part.EndColumn = std::max(part.EndColumn, block.EndColumn);
        part.EndRow = std::max(part.EndRow, block.EndRow);
    }
    return part;
}

bool Is_Empty(const CellRangeAddress& address) {
    return address.StartColumn > address.EndColumn || address.StartRow > address.EndRow;
}

// The cell values of a range: a number as it is, a text or an empty cell as NOT_A_NUMBER (Calc
// gives both as a string), an error value (Calc gives none) as that error, from the cell.
Block Values_Of(const uno::Reference<XCellRange>& range, bool* has_empty_cell) {
    const uno::Sequence<uno::Sequence<uno::Any>> rows =
        uno::Reference<css::sheet::XCellRangeData>(range, uno::UNO_QUERY_THROW)->getDataArray();
    Block block;
    block.rows = rows.getLength();
    block.columns = block.rows > 0 ? rows[0].getLength() : 0;
    block.cells.reserve(static_cast<std::size_t>(block.rows) *
                        static_cast<std::size_t>(block.columns));
    *has_empty_cell = false;
    for (std::int32_t i = 0; i < block.rows; ++i) {
        const uno::Any* row = rows[i].getConstArray();
        for (std::int32_t j = 0; j < block.columns; ++j) {
            double number;
            if (row[j] >>= number) {
                block.cells.push_back(number);
            } else if (row[j].hasValue()) {
                OUString text;
                row[j] >>= text;
                *has_empty_cell = *has_empty_cell || text.isEmpty();
                block.cells.push_back(NOT_A_NUMBER);
            } else {
                const auto code = range->getCellByPosition(j, i)->getError();
                block.cells.push_back(Error_Value(static_cast<std::uint16_t>(code)));
            }
        }
    }
    return block;
}

// The part of a block that lies in part, given the block's own address.
Block Cut(const Block& block, const CellRangeAddress& address, const CellRangeAddress& part) {
    Block cut;
    if (Is_Empty(part)) {
        return cut;
    }
    cut.rows = static_cast<std::int32_t>(Rows_Of(part));
    cut.columns = static_cast<std::int32_t>(Columns_Of(part));
    cut.cells.reserve(static_cast<std::size_t>(cut.rows) * static_cast<std::size_t>(cut.columns));
    for (std::int32_t i = part.StartRow; i <= part.EndRow; ++i) {
        for (std::int32_t j = part.StartColumn; j <= part.EndColumn; ++j) {
            cut.cells.push_back(block.At(i - address.StartRow, j - address.StartColumn));
        }
    }
    return cut;
}

// A range argument's cell values, up to its last filled row and column.
Block Range_Cells(const uno::Reference<XCellRange>& range) {
    const CellRangeAddress address =
        uno::Reference<css::sheet::XCellRangeAddressable>(range, uno::UNO_QUERY_THROW)
            ->getRangeAddress();
    bool has_empty_cell = false;
    if (Rows_Of(address) * Columns_Of(address) <= CELLS_READ_UNCUT) {
        Block block = Values_Of(range, &has_empty_cell);
        return has_empty_cell ? Cut(block, address, Filled_Part(range, address)) : block;
    }
    const CellRangeAddress part = Filled_Part(range, address);
    if (Is_Empty(part)) {
        return Block{};
    }
    return Values_Of(range->getCellRangeByPosition(
                         part.StartColumn - address.StartColumn, part.StartRow - address.StartRow,
                         part.EndColumn - address.StartColumn, part.EndRow - address.StartRow),
                     &has_empty_cell);
}

// A value argument's cell value: the number of its one cell; anything else (a text, a range of
// several cells) is no number.
double Value_Of(const Cells& value) {
    double number;
    if (value.getLength() == 1 && value[0].getLength() == 1 && (value[0][0] >>= number)) {
        return number;
    }
    return NOT_A_NUMBER;
}

// One cell: what a number or a one-cell reference arrives as.
bool Is_One_Cell(const Cells& value) { return value.getLength() == 1 && value[0].getLength() == 1; }

// A value argument's cell values, for a function that spreads over them: a number as it is,
// anything else (a text, an empty cell of a range, which Calc hands over as "") as NOT_A_NUMBER.
// The first row's length is every row's: Calc hands over rectangles, and a shorter row would be
// no numbers past its end.
Block Block_Of(const Cells& value) {
    Block block;
    block.rows = value.getLength();
    block.columns = block.rows > 0 ? value[0].getLength() : 0;
    block.cells.reserve(static_cast<std::size_t>(block.rows) *
                        static_cast<std::size_t>(block.columns));
    for (const uno::Sequence<uno::Any>& row : value) {
        for (std::int32_t j = 0; j < block.columns; ++j) {
            double number;
            block.cells.push_back(j < row.getLength() && (row[j] >>= number) ? number
                                                                             : NOT_A_NUMBER);
        }
    }
    return block;
}

// Results: cell values to what Calc takes.

Results Results_Of(const Block& block) {
    Results rows(block.rows);
    uno::Sequence<double>* row = rows.getArray();
    for (std::int32_t i = 0; i < block.rows; ++i) {
        row[i] = uno::Sequence<double>(
            &block.cells[static_cast<std::size_t>(i) * static_cast<std::size_t>(block.columns)],
            block.columns);
    }
    return rows;
}

Results Failed_Results(Cell_Error error) {
    const double cell = Error_Value(error);
    Results rows(1);
    rows.getArray()[0] = uno::Sequence<double>(&cell, 1);
    return rows;
}

double Failed_Number(Cell_Error error) { return Error_Value(error); }

// A spread result: one cell as a plain number, as a one-value call returns it, else the block.
uno::Any Spread_Result(const Block& block) {
    if (block.cells.size() == 1) {
        return uno::Any(block.cells[0]);
    }
    return uno::Any(Results_Of(block));
}

uno::Any Failed_Spread(Cell_Error error) { return uno::Any(Error_Value(error)); }

// A one-value function over its value arguments: function, called with cell values (doubles)
// when each argument is one cell, and spread over their blocks otherwise.
template <class Function, class... Arguments>
uno::Any Spread_Call(Function function, const Arguments&... arguments) {
    return Guarded(
        [&] {
            if ((Is_One_Cell(arguments) && ...)) {
                return uno::Any(function(Value_Of(arguments)...));
            }
            return Spread_Result(function(Block_Of(arguments)...));
        },
        Failed_Spread);
}

template <class Computation>
Results Guarded_Results(Computation compute) {
    return Guarded([&] { return Results_Of(compute()); }, Failed_Results);
}

template <class Computation>
double Guarded_Number(Computation compute) {
    return Guarded(compute, Failed_Number);
}

// The Insert Function texts of a function, by the name a user types; none for another name.
const Function_Text* Text_Of(const OUString& name) {
    for (const Function_Text& text : FUNCTION_TEXTS) {
        if (name.equalsAscii(text.name)) {
            return &text;
        }
    }
    return nullptr;
}

const Argument_Text* Argument_Of(const OUString& function, sal_Int32 argument) {
    const Function_Text* text = Text_Of(function);
    if (text == nullptr || argument < 0 || argument >= text->argument_count) {
        return nullptr;
    }
    return &text->arguments[argument];
}

OUString Text(const char* utf8) {
    return OUString(utf8, static_cast<sal_Int32>(std::strlen(utf8)), RTL_TEXTENCODING_UTF8);
}

class Worksheet_Functions
    : public cppu::WeakImplHelper5<cellkits::XWorksheetFunctions, css::sheet::XAddIn,
                                   css::sheet::XCompatibilityNames, css::lang::XServiceName,
                                   css::lang::XServiceInfo> {
public:
    explicit Worksheet_Functions(const uno::Reference<uno::XComponentContext>&) {}

    // The functions, one method each, named as a user types them.

    Results SAL_CALL CKSOLVE(const uno::Reference<XCellRange>& system) override {
        return Guarded_Results([&] { return Solve(Range_Cells(system)); });
    }
    Results SAL_CALL CKSOLVE_MATRIX(const uno::Reference<XCellRange>& system) override {
        return Guarded_Results([&] { return Solve_Matrix(Range_Cells(system)); });
    }
    Results SAL_CALL CKROW_TOTALS(const uno::Reference<XCellRange>& table) override {
        return Guarded_Results([&] { return Row_Totals(Range_Cells(table)); });
    }
    Results SAL_CALL CKCOLUMN_MEANS(const uno::Reference<XCellRange>& table) override {
        return Guarded_Results([&] { return Column_Means(Range_Cells(table)); });
    }
    Results SAL_CALL CKADD(const uno::Reference<XCellRange>& a,
                           const uno::Reference<XCellRange>& b) override {
        return Guarded_Results([&] { return Add(Range_Cells(a), Range_Cells(b)); });
    }
    double SAL_CALL CKMEAN(const uno::Reference<XCellRange>& x) override {
        return Guarded_Number([&] { return Mean(Range_Cells(x)); });
    }
    Results SAL_CALL CKSTAGED_SUM(const uno::Reference<XCellRange>& a,
                                  const uno::Reference<XCellRange>& b) override {
        return Guarded_Results([&] { return Staged_Sum(Range_Cells(a), Range_Cells(b)); });
    }
    double SAL_CALL CKSTAGED_MEAN(const uno::Reference<XCellRange>& a,
                                  const uno::Reference<XCellRange>& b) override {
        return Guarded_Number([&] { return Staged_Mean(Range_Cells(a), Range_Cells(b)); });
    }
    Results SAL_CALL CKMIXED_SUM(const uno::Reference<XCellRange>& k,
                                 const uno::Reference<XCellRange>& x) override {
        return Guarded_Results([&] { return Mixed_Sum(Range_Cells(k), Range_Cells(x)); });
    }
    double SAL_CALL CKMIXED_MEAN(const uno::Reference<XCellRange>& k,
                                 const uno::Reference<XCellRange>& x) override {
        return Guarded_Number([&] { return Mixed_Mean(Range_Cells(k), Range_Cells(x)); });
    }
    uno::Any SAL_CALL CKPAYMENT(const Cells& target, const Cells& rate,
                                const Cells& periods) override {
        return Spread_Call([](const auto&... a) { return Payment(a...); }, target, rate, periods);
    }
    Results SAL_CALL CKSCHEDULE(const Cells& rate, const Cells& periods,
                                const Cells& payment) override {
        return Guarded_Results(
            [&] { return Schedule(Value_Of(rate), Value_Of(periods), Value_Of(payment)); });
    }
    uno::Any SAL_CALL CKENTHALPY_WATER_LIQUID(const Cells& T) override {
        return Spread_Call([](const auto&... a) { return Enthalpy_Water_Liquid(a...); }, T);
    }
    uno::Any SAL_CALL CKENTHALPY_WATER_VAPOUR(const Cells& T) override {
        return Spread_Call([](const auto&... a) { return Enthalpy_Water_Vapour(a...); }, T);
    }
    uno::Any SAL_CALL CKENTHALPY_ETHANOL_LIQUID(const Cells& T) override {
        return Spread_Call([](const auto&... a) { return Enthalpy_Ethanol_Liquid(a...); }, T);
    }
    uno::Any SAL_CALL CKENTHALPY_ETHANOL_VAPOUR(const Cells& T) override {
        return Spread_Call([](const auto&... a) { return Enthalpy_Ethanol_Vapour(a...); }, T);
    }
    uno::Any SAL_CALL CKPOWER(const Cells& x, const Cells& y) override {
        return Spread_Call([](const auto&... a) { return Power(a...); }, x, y);
    }

    // What Calc lists: each function under its own name, in the category Add-In, with the
    // texts of the one list.

    OUString SAL_CALL getProgrammaticFuntionName(const OUString& display_name) override {
        return Text_Of(display_name) ? display_name : OUString();
    }
    OUString SAL_CALL getDisplayFunctionName(const OUString& name) override {
        return Text_Of(name) ? name : OUString();
    }
    OUString SAL_CALL getFunctionDescription(const OUString& name) override {
        const Function_Text* text = Text_Of(name);
        return text ? Text(text->description) : OUString();
    }
    OUString SAL_CALL getDisplayArgumentName(const OUString& name, sal_Int32 argument) override {
        const Argument_Text* text = Argument_Of(name, argument);
        return text ? Text(text->name) : OUString();
    }
    OUString SAL_CALL getArgumentDescription(const OUString& name, sal_Int32 argument) override {
        const Argument_Text* text = Argument_Of(name, argument);
        return text ? Text(text->description) : OUString();
    }
    OUString SAL_CALL getProgrammaticCategoryName(const OUString&) override {
        return OUString(CATEGORY);
    }
    OUString SAL_CALL getDisplayCategoryName(const OUString&) override {
        return OUString(CATEGORY);
    }

    // The texts are English only, whatever the office's language.
    void SAL_CALL setLocale(const css::lang::Locale& locale) override { locale_ = locale; }
    css::lang::Locale SAL_CALL getLocale() override { return locale_; }

    // A workbook of another spreadsheet program names each function as a user types it.
    uno::Sequence<css::sheet::LocalizedName> SAL_CALL
    getCompatibilityNames(const OUString& name) override {
        if (!Text_Of(name)) {
            return {};
        }
        const css::sheet::LocalizedName typed(css::lang::Locale("en", "US", ""), name);
        return uno::Sequence<css::sheet::LocalizedName>(&typed, 1);
    }

    OUString SAL_CALL getServiceName() override { return OUString(IMPLEMENTATION_NAME); }
    OUString SAL_CALL getImplementationName() override { return OUString(IMPLEMENTATION_NAME); }
    sal_Bool SAL_CALL supportsService(const OUString& service) override {
        return cppu::supportsService(this, service);
    }
    uno::Sequence<OUString> SAL_CALL getSupportedServiceNames() override { return Service_Names(); }

    static uno::Sequence<OUString> Service_Names() {
        const OUString names[] = {OUString(ADD_IN_SERVICE), OUString(IMPLEMENTATION_NAME)};
        return uno::Sequence<OUString>(names, 2);
    }

private:
    css::lang::Locale locale_{"en", "US", ""};
};

uno::Reference<uno::XInterface> SAL_CALL
Create(const uno::Reference<uno::XComponentContext>& context) {
    return static_cast<cppu::OWeakObject*>(new Worksheet_Functions(context));
}

OUString SAL_CALL Implementation_Name() { return OUString(IMPLEMENTATION_NAME); }

uno::Sequence<OUString> SAL_CALL Service_Names() { return Worksheet_Functions::Service_Names(); }

const cppu::ImplementationEntry IMPLEMENTATIONS[] = {
    {Create, Implementation_Name, Service_Names, cppu::createSingleComponentFactory, nullptr, 0},
    {Create_Workbook_Events, Workbook_Events_Name, Workbook_Events_Services,
     cppu::createSingleComponentFactory, nullptr, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

}  // namespace

}  // namespace cellkits::calc

// What the office's shared-library loader looks up in the component.
extern "C" SAL_DLLPUBLIC_EXPORT void* SAL_CALL component_getFactory(const char* implementation,
                                                                    void* service_manager,
                                                                    void* registry_key);
extern "C" SAL_DLLPUBLIC_EXPORT void SAL_CALL
component_getImplementationEnvironment(const char** environment, uno_Environment**);

extern "C" SAL_DLLPUBLIC_EXPORT void* SAL_CALL component_getFactory(const char* implementation,
                                                                    void* service_manager,
                                                                    void* registry_key) {
    return cppu::component_getFactoryHelper(implementation, service_manager, registry_key,
                                            cellkits::calc::IMPLEMENTATIONS);
}

extern "C" SAL_DLLPUBLIC_EXPORT void SAL_CALL
component_getImplementationEnvironment(const char** environment, uno_Environment**) {
    *environment = CPPU_CURRENT_LANGUAGE_BINDING_NAME;
}
