// The worksheet functions' names in a workbook from Excel. An .xlsx or .xlsm whose cells call
// CKSOLVE, CKPOWER, … as Excel stores a call of the VBA module's functions opens in LibreOffice
// 7.4 with those calls unresolved, shown as #NAME?: its Office Open XML filter does not ask an
// add-in for its compatibility names, which its Excel 97-2003 filter does. So the component
// listens to every document the office opens (from the moment Calc first loads it, which is
// while it reads the first formula of the first workbook) and, in a workbook from Excel, enters
// each formula, of a cell or a named expression, that calls one of those names again under the
// name a user types, which Calc resolves to this extension. The document stays unmodified: nothing
// the user changed. The same listener hears every save, and a workbook saved as .xlsx or .xlsm is
// rewritten with the names typed (saved_workbooks.cpp), which Excel resolves to the VBA module.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/DocumentEvent.hpp>
#include <com/sun/star/document/XDocumentEventBroadcaster.hpp>
#include <com/sun/star/document/XDocumentEventListener.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/theGlobalEventBroadcaster.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XArrayFormulaRange.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XNamedRange.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRange.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <cppuhelper/implbase1.hxx>
#include <rtl/character.hxx>
#include <rtl/ustrbuf.hxx>
#include <rtl/ustring.hxx>

#include "function_texts.h"
#include "saved_workbooks.h"
#include "workbook_names.h"

namespace cellkits::calc {

namespace {

namespace uno = css::uno;
using css::table::CellRangeAddress;
using rtl::OUString;

bool Is_Name_Character(sal_Unicode c) {
    return rtl::isAsciiAlphanumeric(c) || c == '_' || c == '.';
}

// The worksheet function whose name, in any case, starts at position, followed by "(".
const Function_Text* Call_At(const OUString& formula, sal_Int32 position) {
    if (position > 0 && Is_Name_Character(formula[position - 1])) {
        return nullptr;
    }
    for (const Function_Text& text : FUNCTION_TEXTS) {
        const auto length = static_cast<sal_Int32>(std::strlen(text.name));
        if (position + length < formula.getLength() && formula[position + length] == '(' &&
            formula.matchIgnoreAsciiCaseAsciiL(text.name, length, position)) {
            return &text;
        }
    }
    return nullptr;
}

bool Is_Excel_Workbook(const uno::Reference<css::frame::XModel>& model) {
    for (const css::beans::PropertyValue& argument : model->getArgs()) {
        OUString filter;
        if (argument.Name == "FilterName" && (argument.Value >>= filter)) {
            return filter.indexOf("Excel 2007") >= 0 || filter.indexOf("Office Open XML") >= 0;
        }
    }
    return false;
}

// An array formula, given one of its cells, entered again with the names typed: once, from its
// top left cell.
void Resolve_Array(const uno::Reference<css::sheet::XSpreadsheet>& sheet, sal_Int32 column,
                   sal_Int32 row) {
    uno::Reference<css::sheet::XSheetCellCursor> array =
        sheet->createCursorByRange(uno::Reference<css::sheet::XSheetCellRange>(
            sheet->getCellRangeByPosition(column, row, column, row), uno::UNO_QUERY_THROW));
    array->collapseToCurrentArray();
    const CellRangeAddress address =
        uno::Reference<css::sheet::XCellRangeAddressable>(array, uno::UNO_QUERY_THROW)
            ->getRangeAddress();
    if (address.StartColumn != column || address.StartRow != row) {
        return;
    }
    uno::Reference<css::sheet::XArrayFormulaRange> range(array, uno::UNO_QUERY_THROW);
    // The array's formula reads "{=…}"; it is entered without the braces.
    OUString held = range->getArrayFormula();
    if (held.startsWith("{") && held.endsWith("}")) {
        held = held.copy(1, held.getLength() - 2);
    }
    range->setArrayFormula(Typed_Names(held));
}

// Each formula of the sheet that calls a worksheet function by a name Calc has not resolved
// (Calc shows it as written, "=cksolve(A1:D3)"; a resolved call reads
// "=CELLKITS.WORKSHEETFUNCTIONS.CKSOLVE(A1:D3)"), entered again as typed. The cells' results
// are not looked at: an opened workbook shows the results Excel saved until it is recalculated.
void Resolve_Sheet(const uno::Reference<css::sheet::XSpreadsheet>& sheet) {
    using css::sheet::FormulaResult::ERROR;
    using css::sheet::FormulaResult::STRING;
    using css::sheet::FormulaResult::VALUE;
    const uno::Sequence<CellRangeAddress> formulas =
        uno::Reference<css::sheet::XCellRangesQuery>(sheet, uno::UNO_QUERY_THROW)
            ->queryFormulaCells(VALUE | STRING | ERROR)
            ->getRangeAddresses();
    for (const CellRangeAddress& block : formulas) {
        const uno::Sequence<uno::Sequence<OUString>> held =
            uno::Reference<css::sheet::XCellRangeFormula>(
                sheet->getCellRangeByPosition(block.StartColumn, block.StartRow, block.EndColumn,
                                              block.EndRow),
                uno::UNO_QUERY_THROW)
                ->getFormulaArray();
        for (sal_Int32 i = 0; i < held.getLength(); ++i) {
            for (sal_Int32 j = 0; j < held[i].getLength(); ++j) {
                const OUString& formula = held[i][j];
                const OUString typed = Typed_Names(formula);
                if (typed == formula) {
                    continue;
                }
                const sal_Int32 row = block.StartRow + i;
                const sal_Int32 column = block.StartColumn + j;
                if (formula.startsWith("{")) {
                    Resolve_Array(sheet, column, row);
                } else {
                    sheet->getCellByPosition(column, row)->setFormula(typed);
                }
            }
        }
    }
}

// Each named expression of a workbook or a sheet (its "NamedRanges") that calls a worksheet
// function by a name Calc has not resolved, given again as typed.
void Resolve_Names(const uno::Reference<css::uno::XInterface>& holder) {
    uno::Reference<css::container::XNameAccess> names(
        uno::Reference<css::beans::XPropertySet>(holder, uno::UNO_QUERY_THROW)
            ->getPropertyValue("NamedRanges"),
        uno::UNO_QUERY_THROW);
    for (const OUString& name : names->getElementNames()) {
        uno::Reference<css::sheet::XNamedRange> named(names->getByName(name), uno::UNO_QUERY_THROW);
        const OUString content = named->getContent();
        const OUString typed = Typed_Names(content);
        if (typed != content) {
            named->setContent(typed);
        }
    }
}

void Resolve_Workbook(const uno::Reference<css::frame::XModel>& model) {
    uno::Reference<css::sheet::XSpreadsheetDocument> document(model, uno::UNO_QUERY);
    if (!document.is() || !Is_Excel_Workbook(model)) {
        return;
    }
    uno::Reference<css::util::XModifiable> modifiable(model, uno::UNO_QUERY);
    const bool was_modified = modifiable.is() && modifiable->isModified();
    uno::Reference<css::container::XIndexAccess> sheets(document->getSheets(),
                                                        uno::UNO_QUERY_THROW);
    Resolve_Names(document);
    for (sal_Int32 index = 0; index < sheets->getCount(); ++index) {
        Resolve_Names(sheets->getByIndex(index).get<uno::Reference<css::uno::XInterface>>());
        Resolve_Sheet(uno::Reference<css::sheet::XSpreadsheet>(sheets->getByIndex(index),
                                                               uno::UNO_QUERY_THROW));
    }
    if (modifiable.is() && !was_modified) {
        modifiable->setModified(false);
    }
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

// A workbook Calc has saved as .xlsx or .xlsm, where the model now lies (Save and Save As;
// Export and Save a Copy, OnCopyToDone, leave the model's location and filter as they were,
// and the event names no target).
void Type_Names_If_Saved_As_Office_Open_Xml(const uno::Reference<uno::XComponentContext>& context,
                                            const uno::Reference<css::frame::XModel>& model) {
    const OUString url = model->getURL();
    if (url.startsWithIgnoreAsciiCase("file:") && Is_Office_Open_Xml_Filter(Filter_Of(model))) {
        Type_Names_In_Saved_Workbook(context, model, url);
    }
}

// Mends each workbook from Excel the office opens, as soon as it is read (OnLoadFinished, which
// the office sends for a document loaded hidden too, unlike OnLoad), and each workbook saved
// as .xlsx or .xlsm once Calc has stored it.
class Opened_Workbooks : public cppu::WeakImplHelper1<css::document::XDocumentEventListener> {
public:
    explicit Opened_Workbooks(const uno::Reference<uno::XComponentContext>& context)
        : context_(context) {}

    // A workbook this cannot mend stays as it opened or was saved: nothing thrown leaves the
    // listener.
    void SAL_CALL documentEventOccured(const css::document::DocumentEvent& event) override {
        try {
            uno::Reference<css::frame::XModel> model(event.Source, uno::UNO_QUERY);
            if (!model.is()) {
                return;
            }
            if (event.EventName == "OnLoadFinished") {
                Resolve_Workbook(model);
            } else if (event.EventName == "OnSaveDone" || event.EventName == "OnSaveAsDone") {
                Type_Names_If_Saved_As_Office_Open_Xml(context_, model);
            }
        } catch (...) {
        }
    }
    void SAL_CALL disposing(const css::lang::EventObject&) override {}

private:
    uno::Reference<uno::XComponentContext> context_;
};

}  // namespace

OUString Typed_Names(const OUString& formula) {
    rtl::OUStringBuffer typed(formula.getLength());
    // A text in double quotes or a sheet name in single quotes is left as it is (a doubled
    // quote inside one closes and reopens it, which changes nothing here).
    sal_Unicode quote = 0;
    sal_Int32 position = 0;
    while (position < formula.getLength()) {
        const sal_Unicode c = formula[position];
        const Function_Text* call = quote == 0 ? Call_At(formula, position) : nullptr;
        if (call != nullptr) {
            typed.appendAscii(call->name);
            position += static_cast<sal_Int32>(std::strlen(call->name));
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = quote == 0 ? c : (quote == c ? 0 : quote);
        }
        typed.append(c);
        ++position;
    }
    return typed.makeStringAndClear();
}

void Mend_Workbooks_From_Excel(const uno::Reference<uno::XComponentContext>& context) {
    // Once per process, whichever add-in instance asks first (a static's one initialisation,
    // which needs nothing newer of the C library than the rest of the component).
    static const bool listening = [&] {
        try {
            css::frame::theGlobalEventBroadcaster::get(context)->addDocumentEventListener(
                new Opened_Workbooks(context));
            return true;
        } catch (...) {
            return false;
        }
    }();
    static_cast<void>(listening);
}

}  // namespace cellkits::calc
