// The mending of the worksheet functions' names in workbooks from Excel (workbook_names.cpp).
#ifndef CELLKITS_CALC_WORKBOOK_NAMES_H
#define CELLKITS_CALC_WORKBOOK_NAMES_H

#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

namespace cellkits::calc {

// The formula with every call of a worksheet function, whatever the case of its name, under the
// name a user types: "=cksolve(A1:D3)" becomes "=CKSOLVE(A1:D3)".
rtl::OUString Typed_Names(const rtl::OUString& formula);

// From now on, every workbook from Excel the office opens is mended (once per office process).
void Mend_Workbooks_From_Excel(const css::uno::Reference<css::uno::XComponentContext>& context);

}  // namespace cellkits::calc

#endif
