// The floor of the Calc benchmark: a Calc add-in whose one function, CKFLOOR(x), returns the
// number of its one-cell argument. It takes its argument as the worksheet functions take a
// value (any[][]) and returns a double, as they do, so timing it shows what Calc spends on
// calling an add-in function, before any function does anything.

#include <uno/lbnames.h>
#include <cellkits/bench/XCalcFloor.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/lang/XServiceName.hpp>
#include <com/sun/star/sheet/XAddIn.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/factory.hxx>
#include <cppuhelper/implbase4.hxx>
#include <cppuhelper/implementationentry.hxx>
#include <cppuhelper/supportsservice.hxx>
#include <rtl/ustring.hxx>

namespace {

namespace uno = css::uno;
using rtl::OUString;
using Cells = uno::Sequence<uno::Sequence<uno::Any>>;

// Packages one worksheet function as a UNO component. A loader asks component_getFactory for an
// implementation by name, the IMPLEMENTATIONS table leads it to Create, and the resulting
// Calc_Floor object both describes the function to Calc and computes it. Object and table take
// their names from the same constants, so the two agree. An object's only state of its own is its
// locale, which none of the texts depend on.
constexpr char IMPLEMENTATION_NAME[] = "cellkits.bench.CalcFloor";
constexpr char ADD_IN_SERVICE[] = "com.sun.star.sheet.AddIn";

class Calc_Floor : public cppu::WeakImplHelper4<cellkits::bench::XCalcFloor, css::sheet::XAddIn,
                                                css::lang::XServiceName, css::lang::XServiceInfo> {
public:
    double SAL_CALL CKFLOOR(const Cells& x) override {
        // The result stays 0 for anything but a 1 × 1 range, and for a cell holding text, because
        // >>= leaves its target untouched when the value does not convert. A cell with 7.5 gives
        // 7.5; a range of two cells gives 0.
        double number = 0;
        if (x.getLength() == 1 && x[0].getLength() == 1) {
            x[0][0] >>= number;
        }
        return number;
    }

    // The method's spelling is that of the XAddIn interface and must stay, or the override would
    // match nothing.
    OUString SAL_CALL getProgrammaticFuntionName(const OUString& name) override { return name; }
    OUString SAL_CALL getDisplayFunctionName(const OUString& name) override { return name; }
    OUString SAL_CALL getFunctionDescription(const OUString&) override {
        return OUString("Returns its argument: the cost of calling an add-in function.");
    }
    OUString SAL_CALL getDisplayArgumentName(const OUString&, sal_Int32) override {
        return OUString("x");
    }
    OUString SAL_CALL getArgumentDescription(const OUString&, sal_Int32) override {
        return OUString("A number.");
    }
    OUString SAL_CALL getProgrammaticCategoryName(const OUString&) override {
        return OUString("Add-In");
    }
    OUString SAL_CALL getDisplayCategoryName(const OUString&) override {
        return OUString("Add-In");
    }
    void SAL_CALL setLocale(const css::lang::Locale& locale) override { locale_ = locale; }
    css::lang::Locale SAL_CALL getLocale() override { return locale_; }

    OUString SAL_CALL getServiceName() override { return OUString(IMPLEMENTATION_NAME); }
    OUString SAL_CALL getImplementationName() override { return OUString(IMPLEMENTATION_NAME); }
    // The helper searches the list from getSupportedServiceNames, so the AddIn service gives true
    // and the name returned by getServiceName gives false.
    sal_Bool SAL_CALL supportsService(const OUString& service) override {
        return cppu::supportsService(this, service);
    }
    uno::Sequence<OUString> SAL_CALL getSupportedServiceNames() override { return Service_Names(); }

    // Static, so that the factory table can list the services without an object.
    static uno::Sequence<OUString> Service_Names() {
        const OUString service(ADD_IN_SERVICE);
        return uno::Sequence<OUString>(&service, 1);
    }

private:
    css::lang::Locale locale_{"en", "US", ""};
};

uno::Reference<uno::XInterface> SAL_CALL Create(const uno::Reference<uno::XComponentContext>&) {
    // The class reaches XInterface through several bases, so the cast to OWeakObject picks one
    // unambiguous path. The returned Reference holds the new object, which deletes itself when its
    // last reference is released.
    return static_cast<cppu::OWeakObject*>(new Calc_Floor);
}

OUString SAL_CALL Implementation_Name() { return OUString(IMPLEMENTATION_NAME); }

uno::Sequence<OUString> SAL_CALL Service_Names() { return Calc_Floor::Service_Names(); }

// The row of null pointers ends the table: the factory helper is given no count, so new entries
// must go before it.
const cppu::ImplementationEntry IMPLEMENTATIONS[] = {
    {Create, Implementation_Name, Service_Names, cppu::createSingleComponentFactory, nullptr, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

}  // namespace

extern "C" SAL_DLLPUBLIC_EXPORT void* SAL_CALL component_getFactory(const char* implementation,
                                                                    void* service_manager,
                                                                    void* registry_key);
extern "C" SAL_DLLPUBLIC_EXPORT void SAL_CALL
component_getImplementationEnvironment(const char** environment, uno_Environment**);

extern "C" SAL_DLLPUBLIC_EXPORT void* SAL_CALL component_getFactory(const char* implementation,
                                                                    void* service_manager,
                                                                    void* registry_key) {
    return cppu::component_getFactoryHelper(implementation, service_manager, registry_key,
                                            IMPLEMENTATIONS);
}

// Names the C++ binding this library was built with, from which the loader can tell whether calls
// need a bridge.
extern "C" SAL_DLLPUBLIC_EXPORT void SAL_CALL
component_getImplementationEnvironment(const char** environment, uno_Environment**) {
    *environment = CPPU_CURRENT_LANGUAGE_BINDING_NAME;
}
