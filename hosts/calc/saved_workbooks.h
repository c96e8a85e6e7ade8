// The worksheet functions' names in a workbook Calc has saved as .xlsx or .xlsm
// (saved_workbooks.cpp).
#ifndef CELLKITS_CALC_SAVED_WORKBOOKS_H
#define CELLKITS_CALC_SAVED_WORKBOOKS_H

#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

namespace cellkits::calc {

// The package Calc has just stored at url, its worksheets and workbook rewritten with the
// names typed. The rewritten package is written beside it first and then moved over it, so
// that whatever fails leaves Calc's own file as it was.
void Type_Names_In_Saved_Workbook(const css::uno::Reference<css::uno::XComponentContext>& context,
                                  const rtl::OUString& url);

}  // namespace cellkits::calc

#endif
