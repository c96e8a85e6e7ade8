// The mending of the worksheet functions' names in workbooks from Excel (workbook_names.cpp).
#ifndef CELLKITS_CALC_WORKBOOK_NAMES_H
#define CELLKITS_CALC_WORKBOOK_NAMES_H

#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/uno/Reference.hxx>

namespace cellkits::calc {

// Whether the document is a workbook Calc opened from, or stores for, Excel (its filter's).
bool Is_Excel_Workbook(const css::uno::Reference<css::frame::XModel>& model);

// The workbook, if Calc has just opened it from Excel (.xlsx, .xlsm, .xlsb), with every call
// of a worksheet function Calc has not resolved entered again under the name a user types:
// in cells, named expressions, conditional formats and validations. Nothing else changes: the
// workbook stays unmodified and the mending is no step to undo.
void Mend_Workbook_From_Excel(const css::uno::Reference<css::frame::XModel>& model);

}  // namespace cellkits::calc

#endif
