// The worksheet functions' names in a workbook from Excel. An .xlsx or .xlsm whose cells call
// CKSOLVE, CKPOWER, … as Excel stores a call of the VBA module's functions opens in LibreOffice
// 7.4 with those calls unresolved, shown as #NAME?: its Office Open XML filter does not ask an
// add-in for its compatibility names, which its Excel 97-2003 filter does. So once such a
// workbook is read (workbook_events.cpp), each formula that calls one of those names, of a
// cell, a named expression, a conditional format or a validation, is entered again under the
// name a user types, which Calc resolves to this extension. The copies of one formula down a
// column are entered by one fill (Enter_Copies says why), with calculation, repainting, row
// heights and undo held, so that a sheet of many such cells opens in time proportional to its
// cells.

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/XActionLockable.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/ConditionEntryType.hpp>
#include <com/sun/star/sheet/FillDirection.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XArrayFormulaRange.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XCellFormatRangesSupplier.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XCellSeries.hpp>
#include <com/sun/star/sheet/XConditionEntry.hpp>
#include <com/sun/star/sheet/XConditionalFormat.hpp>
#include <com/sun/star/sheet/XConditionalFormats.hpp>
#include <com/sun/star/sheet/XNamedRange.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRange.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSheetCondition.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XUniqueCellFormatRangesSupplier.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <rtl/string.hxx>
#include <rtl/ustring.hxx>
#include <sal/log.hxx>

#include "formula_text.h"
#include "workbook_names.h"

namespace cellkits::calc {

namespace {

namespace uno = css::uno;
using css::table::CellRangeAddress;
using rtl::OUString;

// How much the mending of one workbook entered, for the office's log.
struct Mended {
    long formulas = 0;
    long entries = 0;
};

std::string Utf8(const OUString& text) {
    const rtl::OString utf8 = rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8);
    return std::string(utf8.getStr(), static_cast<std::size_t>(utf8.getLength()));
}

// The formula as it must be entered again, or an empty string when it calls no worksheet
// function Calc has left unresolved (a resolved call carries the add-in's prefix; one that
// does not is one Calc did not resolve, whatever the case it shows it in).
OUString Mended_Formula(const OUString& formula) {
    if (formula.indexOf('(') < 0) {
        return OUString();
    }
    const std::string held = Utf8(formula);
    for (const Formula_Call& call : Calls_In(held)) {
        if (!call.has_add_in_prefix) {
            const std::string typed = Typed_Names(held);
            return OUString(typed.data(), static_cast<sal_Int32>(typed.size()),
                            RTL_TEXTENCODING_UTF8);
        }
    }
    return OUString();
}

OUString Filter_Of(const uno::Reference<css::frame::XModel>& model) {
    OUString filter;
    for (const css::beans::PropertyValue& argument : model->getArgs()) {
        if (argument.Name == "FilterName") {
            argument.Value >>= filter;
        }
    }
    return filter;
}

// An array formula, given one of its cells, entered again with the names typed: once, from its
// top left cell. The last row of the array, which the cells below it in the column belong to.
sal_Int32 Mend_Array(const uno::Reference<css::sheet::XSpreadsheet>& sheet, sal_Int32 column,
                     sal_Int32 row, Mended* mended) {
    uno::Reference<css::sheet::XSheetCellCursor> array =
        sheet->createCursorByRange(uno::Reference<css::sheet::XSheetCellRange>(
            sheet->getCellRangeByPosition(column, row, column, row), uno::UNO_QUERY_THROW));
    array->collapseToCurrentArray();
    const CellRangeAddress address =
        uno::Reference<css::sheet::XCellRangeAddressable>(array, uno::UNO_QUERY_THROW)
            ->getRangeAddress();
    if (address.StartColumn != column || address.StartRow != row) {
        return address.EndRow;
    }
    uno::Reference<css::sheet::XArrayFormulaRange> range(array, uno::UNO_QUERY_THROW);
    // The array's formula reads "{=…}"; it is entered without the braces.
    OUString held = range->getArrayFormula();
    if (held.startsWith("{") && held.endsWith("}")) {
        held = held.copy(1, held.getLength() - 2);
    }
    const OUString typed = Mended_Formula(held);
    if (!typed.isEmpty()) {
        range->setArrayFormula(typed);
        ++mended->formulas;
        ++mended->entries;
    }
    return address.EndRow;
}

// Formulas of cells down one column, all entered in one call.
void Enter_Formulas(const uno::Reference<css::table::XCellRange>& cells, const OUString* typed,
                    std::size_t count, Mended* mended) {
    uno::Sequence<uno::Sequence<OUString>> rows(static_cast<sal_Int32>(count));
    uno::Sequence<OUString>* row = rows.getArray();
    for (std::size_t i = 0; i < count; ++i) {
        row[i] = uno::Sequence<OUString>(&typed[i], 1);
    }
    try {
        uno::Reference<css::sheet::XCellRangeFormula>(cells, uno::UNO_QUERY_THROW)
            ->setFormulaArray(rows);
        ++mended->entries;
    } catch (const uno::RuntimeException&) {
        // A protected sheet refuses formulas entered by range, and takes them cell by cell.
        for (std::size_t i = 0; i < count; ++i) {
            cells->getCellByPosition(0, static_cast<sal_Int32>(i))->setFormula(typed[i]);
            ++mended->entries;
        }
    }
}

// The shape of a formula: its text with each run of digits as one "0", so that the copies of
// one formula down a column (=ckpower(A9;2), =ckpower(A10;2), …) have one shape.
std::string Shape_Of(const OUString& formula) {
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string shape;
    for (const char c : Utf8(formula)) {
        if (!is_digit(c)) {
            shape.push_back(c);
        } else if (shape.empty() || shape.back() != '0') {
            shape.push_back('0');
        }
    }
    return shape;
}

// Whether a formula Calc gives back is the typed formula with its calls resolved: the same
// text but for the add-in's prefix in front of the calls. Only formulas of one shape are
// compared, so a prefix can only stand where the typed formula has a call.
bool Is_Resolved_Form(const OUString& resolved, const OUString& typed) {
    static const OUString prefix(ADD_IN_PREFIX.data(), static_cast<sal_Int32>(ADD_IN_PREFIX.size()),
                                 RTL_TEXTENCODING_ASCII_US);
    sal_Int32 r = 0;
    sal_Int32 t = 0;
    while (r < resolved.getLength() && t < typed.getLength()) {
        if (resolved.match(prefix, r) && !typed.match(prefix, t)) {
            r += prefix.getLength();
        } else if (resolved[r] == typed[t]) {
            ++r;
            ++t;
        } else {
            return false;
        }
    }
    return r == resolved.getLength() && t == typed.getLength();
}

// Whether every cell of the range has the same attributes (format, style, validation,
// conditional format, protection, merging): Calc's fill, which copies them from the first
// cell, then changes none.
bool Has_One_Format(const uno::Reference<css::table::XCellRange>& cells) {
    return uno::Reference<css::sheet::XCellFormatRangesSupplier>(cells, uno::UNO_QUERY_THROW)
               ->getCellFormatRanges()
               ->getCount() == 1;
}

// Cells of one column whose formulas have one shape, entered again. Formulas entered into a
// column one after another (setFormulaArray too) cost Calc time in proportion to the group of
// equal formulas each one joins, so the square of the cells; a fill from the first cell makes
// the group at once. What the fill gives is read back, and each run of cells where it differs
// from the typed formula (formulas of one shape that are no copies of the first) is entered as
// it is (a protected sheet fills nothing: all of them then). Cells of different formats are
// entered as they are: a fill would change their formats.
void Enter_Copies(const uno::Reference<css::table::XCellRange>& cells, const OUString* typed,
                  std::size_t count, Mended* mended) {
    if (count == 1 || !Has_One_Format(cells)) {
        Enter_Formulas(cells, typed, count, mended);
        return;
    }
    cells->getCellByPosition(0, 0)->setFormula(typed[0]);
    mended->entries += 2;
    try {
        uno::Reference<css::sheet::XCellSeries>(cells, uno::UNO_QUERY_THROW)
            ->fillAuto(css::sheet::FillDirection_TO_BOTTOM, 1);
    } catch (const uno::RuntimeException&) {
        Enter_Formulas(cells, typed, count, mended);
        return;
    }
    const uno::Sequence<uno::Sequence<OUString>> filled =
        uno::Reference<css::sheet::XCellRangeFormula>(cells, uno::UNO_QUERY_THROW)
            ->getFormulaArray();
    std::size_t differing_from = count;
    for (std::size_t i = 1; i <= count; ++i) {
        const bool differs =
            i < count && !Is_Resolved_Form(filled[static_cast<sal_Int32>(i)][0], typed[i]);
        if (differs && differing_from == count) {
            differing_from = i;
        } else if (!differs && differing_from < count) {
            Enter_Formulas(cells->getCellRangeByPosition(0, static_cast<sal_Int32>(differing_from),
                                                         0, static_cast<sal_Int32>(i) - 1),
                           typed + differing_from, i - differing_from, mended);
            differing_from = count;
        }
    }
}

// The run of cells of one column, from row first on, entered again: each stretch of
// formulas of one shape together.
void Enter_Run(const uno::Reference<css::sheet::XSpreadsheet>& sheet, sal_Int32 column,
               sal_Int32 first, const std::vector<OUString>& typed, Mended* mended) {
    std::size_t start = 0;
    while (start < typed.size()) {
        const std::string shape = Shape_Of(typed[start]);
        std::size_t end = start + 1;
        while (end < typed.size() && Shape_Of(typed[end]) == shape) {
            ++end;
        }
        Enter_Copies(sheet->getCellRangeByPosition(column, first + static_cast<sal_Int32>(start),
                                                   column, first + static_cast<sal_Int32>(end) - 1),
                     &typed[start], end - start, mended);
        start = end;
    }
    mended->formulas += static_cast<long>(typed.size());
}

// The formula cells of one column from row first to row last that need mending, entered
// again: each run of such cells together, an array formula on its own.
void Mend_Stretch(const uno::Reference<css::sheet::XSpreadsheet>& sheet, sal_Int32 column,
                  sal_Int32 first, sal_Int32 last, Mended* mended) {
    const uno::Sequence<uno::Sequence<OUString>> held =
        uno::Reference<css::sheet::XCellRangeFormula>(
            sheet->getCellRangeByPosition(column, first, column, last), uno::UNO_QUERY_THROW)
            ->getFormulaArray();
    std::vector<OUString> run;
    sal_Int32 run_start = 0;
    for (sal_Int32 i = 0; i <= held.getLength(); ++i) {
        const OUString* formula = i < held.getLength() ? &held[i][0] : nullptr;
        const bool is_array = formula != nullptr && formula->startsWith("{");
        const OUString typed =
            formula != nullptr && !is_array ? Mended_Formula(*formula) : OUString();
        if (typed.isEmpty() && !run.empty()) {
            Enter_Run(sheet, column, first + run_start, run, mended);
            run.clear();
        }
        if (!typed.isEmpty()) {
            run_start = run.empty() ? i : run_start;
            run.push_back(typed);
        } else if (is_array && !Mended_Formula(*formula).isEmpty()) {
            // The array's other cells below in this column need nothing more.
            i = std::min(held.getLength() - 1,
                         Mend_Array(sheet, column, first + i, mended) - first);
        }
    }
}

// Each formula cell of the sheet that calls a worksheet function Calc has not resolved (Calc
// shows it as "=cksolve(A1:D3)"; a resolved call reads "=CELLKITS.WORKSHEETFUNCTIONS.
// CKSOLVE(A1:D3)"), entered again as typed. Calc gives the formula cells as blocks cut as it
// likes; they are joined into each column's stretches, so that the copies of a formula down a
// column are entered together whatever the cut.
void Mend_Cells(const uno::Reference<css::sheet::XSpreadsheet>& sheet, Mended* mended) {
    using css::sheet::FormulaResult::ERROR;
    using css::sheet::FormulaResult::STRING;
    using css::sheet::FormulaResult::VALUE;
    const uno::Sequence<CellRangeAddress> formulas =
        uno::Reference<css::sheet::XCellRangesQuery>(sheet, uno::UNO_QUERY_THROW)
            ->queryFormulaCells(VALUE | STRING | ERROR)
            ->getRangeAddresses();
    std::map<sal_Int32, std::vector<std::pair<sal_Int32, sal_Int32>>> stretches;
    for (const CellRangeAddress& block : formulas) {
        for (sal_Int32 column = block.StartColumn; column <= block.EndColumn; ++column) {
            stretches[column].emplace_back(block.StartRow, block.EndRow);
        }
    }
    for (auto& [column, rows] : stretches) {
        std::sort(rows.begin(), rows.end());
        std::size_t start = 0;
        for (std::size_t i = 1; i <= rows.size(); ++i) {
            if (i == rows.size() || rows[i].first > rows[i - 1].second + 1) {
                Mend_Stretch(sheet, column, rows[start].first, rows[i - 1].second, mended);
                start = i;
            }
        }
    }
}

// Each named expression of a workbook or a sheet (its "NamedRanges") that needs mending.
void Mend_Names(const uno::Reference<uno::XInterface>& holder, Mended* mended) {
    uno::Reference<css::container::XNameAccess> names(
        uno::Reference<css::beans::XPropertySet>(holder, uno::UNO_QUERY_THROW)
            ->getPropertyValue("NamedRanges"),
        uno::UNO_QUERY_THROW);
    for (const OUString& name : names->getElementNames()) {
        uno::Reference<css::sheet::XNamedRange> named(names->getByName(name), uno::UNO_QUERY_THROW);
        const OUString typed = Mended_Formula(named->getContent());
        if (!typed.isEmpty()) {
            named->setContent(typed);
            ++mended->formulas;
            ++mended->entries;
        }
    }
}

// The formulas of the sheet's conditional formats that need mending: the conditions'
// (cell values compared with formulas, or a formula that is the condition). Calc resolves
// the formulas of colour scales, data bars and icon sets itself.
void Mend_Conditional_Formats(const uno::Reference<css::sheet::XSpreadsheet>& sheet,
                              Mended* mended) {
    uno::Reference<css::sheet::XConditionalFormats> formats(
        uno::Reference<css::beans::XPropertySet>(sheet, uno::UNO_QUERY_THROW)
            ->getPropertyValue("ConditionalFormats"),
        uno::UNO_QUERY);
    if (!formats.is()) {
        return;
    }
    for (const uno::Reference<css::sheet::XConditionalFormat>& format :
         formats->getConditionalFormats()) {
        for (sal_Int32 k = 0; k < format->getCount(); ++k) {
            uno::Reference<css::sheet::XConditionEntry> entry(format->getByIndex(k),
                                                              uno::UNO_QUERY);
            if (!entry.is() || entry->getType() != css::sheet::ConditionEntryType::CONDITION) {
                continue;
            }
            uno::Reference<css::beans::XPropertySet> condition(entry, uno::UNO_QUERY_THROW);
            for (const char* property : {"Formula1", "Formula2"}) {
                OUString formula;
                condition->getPropertyValue(OUString::createFromAscii(property)) >>= formula;
                const OUString typed = Mended_Formula(formula);
                if (!typed.isEmpty()) {
                    condition->setPropertyValue(OUString::createFromAscii(property),
                                                uno::Any(typed));
                    ++mended->formulas;
                    ++mended->entries;
                }
            }
        }
    }
}

// The formulas of the sheet's validations that need mending: each set of cells of the same
// attributes has one validation, given back to its cells once mended.
void Mend_Validations(const uno::Reference<css::sheet::XSpreadsheet>& sheet, Mended* mended) {
    const uno::Reference<css::container::XIndexAccess> groups =
        uno::Reference<css::sheet::XUniqueCellFormatRangesSupplier>(sheet, uno::UNO_QUERY_THROW)
            ->getUniqueCellFormatRanges();
    for (sal_Int32 g = 0; g < groups->getCount(); ++g) {
        uno::Reference<css::beans::XPropertySet> cells(groups->getByIndex(g), uno::UNO_QUERY_THROW);
        uno::Reference<css::sheet::XSheetCondition> validation(
            cells->getPropertyValue("Validation"), uno::UNO_QUERY);
        if (!validation.is()) {
            continue;
        }
        const OUString first = Mended_Formula(validation->getFormula1());
        const OUString second = Mended_Formula(validation->getFormula2());
        if (first.isEmpty() && second.isEmpty()) {
            continue;
        }
        if (!first.isEmpty()) {
            validation->setFormula1(first);
            ++mended->formulas;
        }
        if (!second.isEmpty()) {
            validation->setFormula2(second);
            ++mended->formulas;
        }
        cells->setPropertyValue("Validation", uno::Any(validation));
        ++mended->entries;
    }
}

void Mend_Workbook(const uno::Reference<css::sheet::XSpreadsheetDocument>& document,
                   Mended* mended) {
    uno::Reference<css::container::XIndexAccess> sheets(document->getSheets(),
                                                        uno::UNO_QUERY_THROW);
    Mend_Names(document, mended);
    for (sal_Int32 index = 0; index < sheets->getCount(); ++index) {
        const uno::Reference<css::sheet::XSpreadsheet> sheet(sheets->getByIndex(index),
                                                             uno::UNO_QUERY_THROW);
        Mend_Names(sheet, mended);
        Mend_Cells(sheet, mended);
        Mend_Conditional_Formats(sheet, mended);
        Mend_Validations(sheet, mended);
    }
}

// While the mending runs: no calculation (each formula entered would otherwise be computed
// as it is entered), no repainting or row heights (the office's action lock), nothing on the
// undo stack (opening a workbook is nothing to undo); all released however it ends.
class Held_Office {
public:
    explicit Held_Office(const uno::Reference<css::frame::XModel>& model)
        : actions_(model, uno::UNO_QUERY), calculation_(model, uno::UNO_QUERY) {
        if (calculation_.is()) {
            automatic_ = calculation_->isAutomaticCalculationEnabled();
            calculation_->enableAutomaticCalculation(false);
        }
        uno::Reference<css::document::XUndoManagerSupplier> undo(model, uno::UNO_QUERY);
        if (undo.is()) {
            undo_ = undo->getUndoManager();
            undo_->lock();
        }
        if (actions_.is()) {
            actions_->addActionLock();
        }
    }
    ~Held_Office() {
        try {
            if (actions_.is()) {
                actions_->removeActionLock();
            }
            if (undo_.is()) {
                undo_->unlock();
            }
            if (calculation_.is() && automatic_) {
                calculation_->enableAutomaticCalculation(true);
            }
        } catch (...) {
        }
    }
    Held_Office(const Held_Office&) = delete;
    Held_Office& operator=(const Held_Office&) = delete;

private:
    uno::Reference<css::document::XActionLockable> actions_;
    uno::Reference<css::document::XUndoManager> undo_;
    uno::Reference<css::sheet::XCalculatable> calculation_;
    bool automatic_ = false;
};

}  // namespace

bool Is_Excel_Workbook(const uno::Reference<css::frame::XModel>& model) {
    return Is_Excel_Workbook_Filter(Utf8(Filter_Of(model)));
}

void Mend_Workbook_From_Excel(const uno::Reference<css::frame::XModel>& model) {
    uno::Reference<css::sheet::XSpreadsheetDocument> document(model, uno::UNO_QUERY);
    if (!document.is() || !Is_Excel_Workbook(model)) {
        return;
    }
    uno::Reference<css::util::XModifiable> modifiable(model, uno::UNO_QUERY);
    const bool was_modified = modifiable.is() && modifiable->isModified();
    Mended mended;
    {
        const Held_Office held(model);
        Mend_Workbook(document, &mended);
    }
    if (modifiable.is() && !was_modified) {
        modifiable->setModified(false);
    }
    SAL_INFO("cellkits.calc", "mended " << mended.formulas << " formulas in " << mended.entries
                                        << " entries: " << model->getURL());
}

}  // namespace cellkits::calc
