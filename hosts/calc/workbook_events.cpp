// The component that hears the office's document events for the extension: a job of the
// office's job executor, which workbook_events.xcu binds to the events it needs and which the
// office creates for each of them, whether or not a worksheet function has been called. A
// workbook read from Excel is mended (workbook_names.cpp) as soon as it is read
// (OnLoadFinished, which the office sends for a document loaded hidden too, unlike OnLoad);
// a workbook saved as .xlsx or .xlsm is rewritten with the names typed once Calc has stored it
// (saved_workbooks.cpp).

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <cppuhelper/implbase2.hxx>
#include <cppuhelper/supportsservice.hxx>
#include <rtl/ustring.hxx>

#include "saved_workbooks.h"
#include "workbook_events.h"
#include "workbook_names.h"

namespace cellkits::calc {

namespace {

namespace uno = css::uno;
using css::beans::NamedValue;
using rtl::OUString;

constexpr char IMPLEMENTATION_NAME[] = "cellkits.WorkbookEvents";

// The value of a named argument, or nothing.
uno::Any Argument(const uno::Sequence<NamedValue>& arguments, const char* name) {
    for (const NamedValue& argument : arguments) {
        if (argument.Name.equalsAscii(name)) {
            return argument.Value;
        }
    }
    return uno::Any();
}

// A workbook Calc has saved for Excel, where the model now lies (Save and Save As; Export and
// Save a Copy, OnCopyToDone, leave the model's location and filter as they were, and the event
// names no target).
void Type_Names_If_Saved_For_Excel(const uno::Reference<uno::XComponentContext>& context,
                                   const uno::Reference<css::frame::XModel>& model) {
    const OUString url = model->getURL();
    if (url.startsWithIgnoreAsciiCase("file:") && Is_Excel_Workbook(model)) {
        Type_Names_In_Saved_Workbook(context, model, url);
    }
}

class Workbook_Events : public cppu::WeakImplHelper2<css::task::XJob, css::lang::XServiceInfo> {
public:
    explicit Workbook_Events(const uno::Reference<uno::XComponentContext>& context)
        : context_(context) {}

    // The event, with its document, in the job's environment. A workbook this cannot mend
    // stays as it opened or was saved: nothing thrown leaves the job.
    uno::Any SAL_CALL execute(const uno::Sequence<NamedValue>& arguments) override {
        try {
            uno::Sequence<NamedValue> environment;
            Argument(arguments, "Environment") >>= environment;
            OUString event;
            Argument(environment, "EventName") >>= event;
            uno::Reference<css::frame::XModel> model(Argument(environment, "Model"),
                                                     uno::UNO_QUERY);
            if (!model.is()) {
                return uno::Any();
            }
            if (event == "OnLoadFinished") {
                Mend_Workbook_From_Excel(model);
            } else if (event == "OnSaveDone" || event == "OnSaveAsDone") {
                Type_Names_If_Saved_For_Excel(context_, model);
            }
        } catch (...) {
        }
        return uno::Any();
    }

    OUString SAL_CALL getImplementationName() override { return Workbook_Events_Name(); }
    sal_Bool SAL_CALL supportsService(const OUString& service) override {
        return cppu::supportsService(this, service);
    }
    uno::Sequence<OUString> SAL_CALL getSupportedServiceNames() override {
        return Workbook_Events_Services();
    }

private:
    uno::Reference<uno::XComponentContext> context_;
};

}  // namespace

uno::Reference<uno::XInterface> SAL_CALL
Create_Workbook_Events(const uno::Reference<uno::XComponentContext>& context) {
    return static_cast<cppu::OWeakObject*>(new Workbook_Events(context));
}

OUString SAL_CALL Workbook_Events_Name() { return OUString(IMPLEMENTATION_NAME); }

uno::Sequence<OUString> SAL_CALL Workbook_Events_Services() {
    const OUString name(IMPLEMENTATION_NAME);
    return uno::Sequence<OUString>(&name, 1);
}

}  // namespace cellkits::calc
