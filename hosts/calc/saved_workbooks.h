// The worksheet functions' names in a workbook Calc has saved as .xlsx or .xlsm
// (saved_workbooks.cpp).
#ifndef CELLKITS_CALC_SAVED_WORKBOOKS_H
#define CELLKITS_CALC_SAVED_WORKBOOKS_H

#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

namespace cellkits::calc {

// The package Calc has just stored at url for the document model, its worksheets and workbook
// rewritten with the names typed. The rewritten package is written and flushed in full beside
// the file before it takes the file's place, so that whatever fails leaves Calc's own file as it
// was; when the names cannot be written, the user is told so (the office's log, and an infobar
// over the document where it has a window).
void Type_Names_In_Saved_Workbook(const css::uno::Reference<css::uno::XComponentContext>& context,
                                  const css::uno::Reference<css::frame::XModel>& model,
                                  const rtl::OUString& url);

}  // namespace cellkits::calc

#endif
