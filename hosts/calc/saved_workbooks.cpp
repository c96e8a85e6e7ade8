// The worksheet functions' names in a workbook Calc saves as .xlsx or .xlsm. LibreOffice 7.4's
// Office Open XML filter stores a call of an add-in function under the add-in's own name,
// "CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(A1,B1)", whatever the add-in's compatibility names say,
// and Excel resolves no such name to the VBA module's CKPOWER. So once Calc has stored such a
// package, the component takes that prefix off every call of a worksheet function in the
// package's formulas (stored_formulas.cpp), the way Excel stores a call it resolves to the VBA
// module. Calc reads the typed names back through the mending of workbooks from Excel
// (workbook_names.cpp).
//
// The package is rewritten in a complete copy beside the file, which then takes the file's place
// (workbook_files.cpp), so that the file Calc wrote stays whole whatever fails; a package saved
// with a password is decrypted in memory and encrypted again the same way by the office's own
// engine (encrypted_packages.cpp). Where the names cannot be written (the encryption cannot be
// undone, a read-only file, no room for the copy, any other failure) the user is told what the
// file stores and what to do.

#include <cstdio>
#include <string>
#include <string_view>

#include <osl/thread.h>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/embed/ElementModes.hpp>
#include <com/sun/star/embed/XStorage.hpp>
#include <com/sun/star/embed/XTransactedObject.hpp>
#include <com/sun/star/frame/InfobarType.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XInfobarProvider.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/io/XInputStream.hpp>
#include <com/sun/star/io/XOutputStream.hpp>
#include <com/sun/star/io/XStream.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XSingleServiceFactory.hpp>
#include <osl/file.hxx>
#include <rtl/string.hxx>

#include "encrypted_packages.h"
#include "saved_workbooks.h"
#include "stored_formulas.h"
#include "workbook_files.h"

namespace cellkits::calc {

namespace {

namespace uno = css::uno;
namespace element_modes = css::embed::ElementModes;
using css::embed::XStorage;
using rtl::OUString;

// A part's bytes, its stream closed after them.
std::string Read_And_Close(const uno::Reference<css::io::XInputStream>& input) {
    std::string bytes = Read_All(input);
    input->closeInput();
    return bytes;
}

// The stream of the storage rewritten with the names typed; whether it changed.
bool Type_Names_In_Stream(const uno::Reference<XStorage>& storage, const OUString& name) {
    const std::string held =
        Read_And_Close(storage->openStreamElement(name, element_modes::READ)->getInputStream());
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
                           const uno::Any& source) {
    const uno::Reference<css::lang::XSingleServiceFactory> storages(
        context->getServiceManager()->createInstanceWithContext("com.sun.star.embed.StorageFactory",
                                                                context),
        uno::UNO_QUERY_THROW);
    css::beans::PropertyValue format;
    format.Name = "StorageFormat";
    format.Value <<= OUString("ZipFormat");
    const uno::Any arguments[] = {source, uno::Any(element_modes::READWRITE),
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

std::string System_Path(const OUString& url) {
    OUString path;
    if (osl::FileBase::getSystemPathFromFileURL(url, path) != osl::FileBase::E_None) {
        throw Unwritten_File{File_Problem::FAILED, "no local file", {}};
    }
    return rtl::OUStringToOString(path, osl_getThreadTextEncoding()).getStr();
}

bool Starts_With(std::string_view bytes, std::string_view signature) {
    return bytes.substr(0, signature.size()) == signature;
}

OUString File_Url(const std::string& path) {
    OUString url;
    osl::FileBase::getFileURLFromSystemPath(
        rtl::OStringToOUString(path.c_str(), osl_getThreadTextEncoding()), url);
    return url;
}

// The encryption data the document was saved with (its password and kind of encryption); none
// for a document saved without a password.
uno::Sequence<css::beans::NamedValue> Encryption_Of(
    const uno::Reference<css::frame::XModel>& model) {
    uno::Sequence<css::beans::NamedValue> encryption;
    for (const css::beans::PropertyValue& argument : model->getArgs()) {
        if (argument.Name == "EncryptionData") {
            argument.Value >>= encryption;
        }
    }
    return encryption;
}

// The copy of a package saved encrypted, rewritten through its zip decrypted in memory and
// encrypted again as it was.
bool Type_Names_In_Encrypted_Copy(const uno::Reference<uno::XComponentContext>& context,
                                  const uno::Sequence<css::beans::NamedValue>& encryption,
                                  std::string_view saved, const std::string& copy) {
    std::string encrypted;
    try {
        Package_Encryption package(context, encryption);
        const uno::Reference<css::io::XStream> zip = package.Decrypted(saved);
        if (!Type_Names_In_Package(context, uno::Any(zip))) {
            return false;
        }
        encrypted = package.Encrypted(zip);
    } catch (const uno::Exception& failure) {
        throw Unwritten_File{File_Problem::ENCRYPTED, failure.Message.toUtf8().getStr(), {}};
    }
    Write_File(copy, encrypted);
    return true;
}

// The copy of a saved package rewritten with the names typed; whether it changed.
bool Type_Names_In_Copy(const uno::Reference<uno::XComponentContext>& context,
                        const uno::Sequence<css::beans::NamedValue>& encryption,
                        std::string_view saved, const std::string& copy) {
    if (Is_Encrypted_Package(saved)) {
        if (!encryption.hasElements()) {
            throw Unwritten_File{File_Problem::ENCRYPTED, "the document holds no password", {}};
        }
        return Type_Names_In_Encrypted_Copy(context, encryption, saved, copy);
    }
    if (!Starts_With(saved, "PK\x03\x04")) {
        throw Unwritten_File{File_Problem::FAILED, "the file is no zip package", {}};
    }
    return Type_Names_In_Package(context, uno::Any(File_Url(copy)));
}

std::string Message(const std::string& path, const Unwritten_File& unwritten) {
    const std::string name = path.substr(path.rfind('/') + 1);
    if (!unwritten.kept.empty()) {
        return name + " could not be written (" + unwritten.detail +
               "), nor put back as Calc wrote it, so it may be incomplete. A complete copy, with "
               "the names Excel knows, is " +
               unwritten.kept + ": put it in the file's place.";
    }
    std::string message = name +
                          " is saved as Calc writes it: its cells call the cellkits functions as "
                          "CELLKITS.WORKSHEETFUNCTIONS.CKSOLVE(…), which Excel shows as #NAME?, "
                          "because ";
    switch (unwritten.problem) {
        case File_Problem::ENCRYPTED:
            message +=
                "it is saved with a password, and its encryption could not be undone "
                "and done again here (" +
                unwritten.detail + "). For Excel, save it as .xlsx without a password.";
            break;
        case File_Problem::READ_ONLY:
            message += "it could not be rewritten (" + unwritten.detail +
                       "). For Excel, save it where you may write.";
            break;
        case File_Problem::NO_ROOM:
            message += "there is no room for the rewritten copy beside it (" + unwritten.detail +
                       "). For Excel, free some room and save it again.";
            break;
        case File_Problem::FAILED:
            message +=
                "it could not be rewritten (" + unwritten.detail + "). For Excel, save it again.";
            break;
    }
    return message;
}

// The user told, once for this save: in the office's log (its standard error), and on an
// infobar over the document where it has a window (a headless office has none).
void Tell_User(const uno::Reference<css::frame::XModel>& model, const std::string& message) {
    std::fprintf(stderr, "cellkits: %s\n", message.c_str());
    std::fflush(stderr);
    try {
        const uno::Reference<css::frame::XInfobarProvider> infobars(model->getCurrentController(),
                                                                    uno::UNO_QUERY);
        if (!infobars.is()) {
            return;
        }
        const OUString id("cellkits.saved-names");
        if (infobars->hasInfobar(id)) {
            infobars->removeInfobar(id);
        }
        infobars->appendInfobar(id, "cellkits", OUString::fromUtf8(message.c_str()),
                                css::frame::InfobarType::WARNING, {}, true);
    } catch (...) {
    }
}

}  // namespace

void Type_Names_In_Saved_Workbook(const uno::Reference<uno::XComponentContext>& context,
                                  const uno::Reference<css::frame::XModel>& model,
                                  const OUString& url) {
    std::string path;
    try {
        path = System_Path(url);
        const uno::Sequence<css::beans::NamedValue> encryption = Encryption_Of(model);
        Rewrite_File(path, [&](std::string_view saved, const std::string& copy) {
            return Type_Names_In_Copy(context, encryption, saved, copy);
        });
    } catch (const Unwritten_File& unwritten) {
        Tell_User(model, Message(path, unwritten));
    } catch (const uno::Exception& failure) {
        Tell_User(model,
                  Message(path, Unwritten_File{
                                    File_Problem::FAILED, failure.Message.toUtf8().getStr(), {}}));
    } catch (const std::exception& failure) {
        Tell_User(model, Message(path, Unwritten_File{File_Problem::FAILED, failure.what(), {}}));
    }
}

}  // namespace cellkits::calc
