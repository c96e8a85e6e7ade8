// The component that hears the office's document events for the extension
// (workbook_events.cpp): what the component's loader needs to create it.
#ifndef CELLKITS_CALC_WORKBOOK_EVENTS_H
#define CELLKITS_CALC_WORKBOOK_EVENTS_H

#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/Sequence.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/uno/XInterface.hpp>
#include <rtl/ustring.hxx>

namespace cellkits::calc {

css::uno::Reference<css::uno::XInterface> SAL_CALL
Create_Workbook_Events(const css::uno::Reference<css::uno::XComponentContext>& context);
rtl::OUString SAL_CALL Workbook_Events_Name();
css::uno::Sequence<rtl::OUString> SAL_CALL Workbook_Events_Services();

}  // namespace cellkits::calc

#endif
