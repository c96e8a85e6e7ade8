// The worksheet functions' names in a workbook Calc saves as .xlsx or .xlsm. LibreOffice 7.4's
// Office Open XML filter stores a call of an add-in function under the add-in's own name,
// "CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(A1,B1)", whatever the add-in's compatibility names say,
// and Excel resolves no such name to the VBA module's CKPOWER. So once Calc has stored such a
// package, the component takes that prefix off every call of a worksheet function in the
// package's formulas (stored_formulas.cpp), the way Excel stores a call it resolves to the VBA
// module. Calc reads the typed names back through the mending of workbooks from Excel
// (workbook_names.cpp). A package with no worksheets of XML (.xlsb, which Calc opens but does
// not write) is left as it is.

#include <string>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/embed/ElementModes.hpp>
#include <com/sun/star/embed/XStorage.hpp>
#include <com/sun/star/embed/XTransactedObject.hpp>
#include <com/sun/star/io/XInputStream.hpp>
#include <com/sun/star/io/XOutputStream.hpp>
#include <com/sun/star/io/XStream.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XSingleServiceFactory.hpp>
#include <osl/file.hxx>

#include "saved_workbooks.h"
#include "stored_formulas.h"

namespace cellkits::calc {

namespace {

namespace uno = css::uno;
namespace element_modes = css::embed::ElementModes;
using css::embed::XStorage;
using rtl::OUString;

std::string Read_All(const uno::Reference<css::io::XInputStream>& input) {
    std::string bytes;
    uno::Sequence<sal_Int8> chunk;
    while (input->readBytes(chunk, 65536) > 0) {
        bytes.append(reinterpret_cast<const char*>(chunk.getConstArray()),
                     static_cast<std::size_t>(chunk.getLength()));
    }
    input->closeInput();
    return bytes;
}

// The stream of the storage rewritten with the names typed; whether it changed.
bool Type_Names_In_Stream(const uno::Reference<XStorage>& storage, const OUString& name) {
    const std::string held =
        Read_All(storage->openStreamElement(name, element_modes::READ)->getInputStream());
    const std::string typed = Typed_Names_In_Part(held);
    if (typed == held) {
        return false;
    }
    const uno::Reference<css::io::XOutputStream> output =
        storage->openStreamElement(name, element_modes::WRITE | element_modes::TRUNCATE)
            ->getOutputStream();
    output->writeBytes(uno::Sequence<sal_Int8>(reinterpret_cast<const sal_Int8*>(typed.data()),
                                               static_cast<sal_Int32>(typed.size())));
    output->closeOutput();
    return true;
}

void Commit(const uno::Reference<XStorage>& storage) {
    uno::Reference<css::embed::XTransactedObject>(storage, uno::UNO_QUERY_THROW)->commit();
}

// Every worksheet of the folder xl/worksheets rewritten; whether one changed.
bool Type_Names_In_Worksheets(const uno::Reference<XStorage>& workbook) {
    if (!workbook->hasByName("worksheets") || !workbook->isStorageElement("worksheets")) {
        return false;
    }
    const uno::Reference<XStorage> worksheets =
        workbook->openStorageElement("worksheets", element_modes::READWRITE);
    bool changed = false;
    for (const OUString& name : worksheets->getElementNames()) {
        if (name.endsWith(".xml") && worksheets->isStreamElement(name)) {
            changed = Type_Names_In_Stream(worksheets, name) || changed;
        }
    }
    if (changed) {
        Commit(worksheets);
    }
    return changed;
}

// The package at url (a plain zip: its [Content_Types].xml and _rels are parts like any other)
// with its worksheets and its workbook's defined names rewritten; whether one changed.
bool Type_Names_In_Package(const uno::Reference<uno::XComponentContext>& context,
                           const OUString& url) {
    const uno::Reference<css::lang::XSingleServiceFactory> storages(
        context->getServiceManager()->createInstanceWithContext("com.sun.star.embed.StorageFactory",
                                                                context),
        uno::UNO_QUERY_THROW);
    css::beans::PropertyValue format;
    format.Name = "StorageFormat";
    format.Value <<= OUString("ZipFormat");
    const uno::Any arguments[] = {uno::Any(url), uno::Any(element_modes::READWRITE),
                                  uno::Any(uno::Sequence<css::beans::PropertyValue>(&format, 1))};
    // The storage factory offers nothing but the deprecated single-service interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const uno::Reference<XStorage> package(
        storages->createInstanceWithArguments(uno::Sequence<uno::Any>(arguments, 3)),
        uno::UNO_QUERY_THROW);
#pragma GCC diagnostic pop
    bool changed = false;
    try {
        if (package->hasByName("xl") && package->isStorageElement("xl")) {
            const uno::Reference<XStorage> workbook =
                package->openStorageElement("xl", element_modes::READWRITE);
            changed = Type_Names_In_Worksheets(workbook);
            if (workbook->hasByName("workbook.xml") && workbook->isStreamElement("workbook.xml")) {
                changed = Type_Names_In_Stream(workbook, "workbook.xml") || changed;
            }
            if (changed) {
                Commit(workbook);
                Commit(package);
            }
        }
    } catch (...) {
        uno::Reference<css::lang::XComponent>(package, uno::UNO_QUERY_THROW)->dispose();
        throw;
    }
    uno::Reference<css::lang::XComponent>(package, uno::UNO_QUERY_THROW)->dispose();
    return changed;
}

// The rewritten file dated as Calc's was: Calc remembers the date of the file it saved, and
// before it saves over it again it asks whether to overwrite a file changed by someone else
// when the date on disk differs.
void Keep_Date(const OUString& saved, const OUString& rewritten) {
    osl::DirectoryItem item;
    osl::FileStatus status(osl_FileStatus_Mask_ModifyTime | osl_FileStatus_Mask_AccessTime);
    if (osl::DirectoryItem::get(saved, item) == osl::FileBase::E_None &&
        item.getFileStatus(status) == osl::FileBase::E_None) {
        osl::File::setTime(rewritten, status.getModifyTime(), status.getAccessTime(),
                           status.getModifyTime());
    }
}

}  // namespace

void Type_Names_In_Saved_Workbook(const uno::Reference<uno::XComponentContext>& context,
                                  const OUString& url) {
    OUString folder = url.copy(0, url.lastIndexOf('/'));
    OUString rewritten;
    if (osl::File::createTempFile(&folder, nullptr, &rewritten) != osl::FileBase::E_None) {
        return;
    }
    bool moved = false;
    try {
        // The copy keeps the saved file's permissions, which the move then keeps too.
        if (osl::File::copy(url, rewritten) == osl::FileBase::E_None &&
            Type_Names_In_Package(context, rewritten)) {
            Keep_Date(url, rewritten);
            moved = osl::File::move(rewritten, url) == osl::FileBase::E_None;
        }
    } catch (...) {
    }
    if (!moved) {
        osl::File::remove(rewritten);
    }
}

}  // namespace cellkits::calc
