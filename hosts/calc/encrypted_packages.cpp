// The zip inside a workbook Calc has saved with a password. Calc's Office Open XML filter
// encrypts the package it writes into an OLE compound file (ECMA-376 encryption); the office
// offers that encryption as a component of its own (XPackageEncryption, the service the filter
// itself uses), so the rewrite decrypts the saved package with the password the document was
// saved with, rewrites the zip, and encrypts it again the same way. Nothing decrypted touches
// the disk: the zip lies in a memory stream.

#include <initializer_list>
#include <string>
#include <string_view>

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/embed/XTransactedObject.hpp>
#include <com/sun/star/io/XInputStream.hpp>
#include <com/sun/star/io/XOutputStream.hpp>
#include <com/sun/star/io/XSeekable.hpp>
#include <com/sun/star/io/XStream.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/packages/XPackageEncryption.hpp>
#include <rtl/ustring.hxx>

#include "encrypted_packages.h"

namespace cellkits::calc {

namespace {

namespace uno = css::uno;
using rtl::OUString;

// Only the front of a file is compared with these bytes. The view takes its length from the
// literal, which holds no zero byte, so all eight count.
constexpr std::string_view COMPOUND_FILE = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

uno::Sequence<uno::Any> Arguments(std::initializer_list<uno::Any> arguments) {
    return uno::Sequence<uno::Any>(arguments.begin(), static_cast<sal_Int32>(arguments.size()));
}

// Creates an office service by name; with no arguments it takes the plain creation call. A missing
// service becomes an exception carrying its name, so callers never receive a null reference.
uno::Reference<uno::XInterface> Service(const uno::Reference<uno::XComponentContext>& context,
                                        const OUString& name,
                                        const uno::Sequence<uno::Any>& arguments = {}) {
    const uno::Reference<uno::XInterface> service =
        arguments.hasElements()
            ? context->getServiceManager()->createInstanceWithArgumentsAndContext(name, arguments,
                                                                                  context)
            : context->getServiceManager()->createInstanceWithContext(name, context);
    if (!service.is()) {
        throw uno::RuntimeException("the office has no " + name);
    }
    return service;
}

uno::Sequence<sal_Int8> Byte_Sequence(std::string_view bytes) {
    return uno::Sequence<sal_Int8>(reinterpret_cast<const sal_Int8*>(bytes.data()),
                                   static_cast<sal_Int32>(bytes.size()));
}

uno::Reference<css::io::XInputStream> Input_Of(
    const uno::Reference<uno::XComponentContext>& context, const uno::Sequence<sal_Int8>& bytes) {
    return uno::Reference<css::io::XInputStream>(
        Service(context, "com.sun.star.io.SequenceInputStream", Arguments({uno::Any(bytes)})),
        uno::UNO_QUERY_THROW);
}

uno::Reference<css::io::XStream> Memory_Stream(
    const uno::Reference<uno::XComponentContext>& context) {
    return uno::Reference<css::io::XStream>(Service(context, "com.sun.star.comp.MemoryStream"),
                                            uno::UNO_QUERY_THROW);
}

// A memory stream just written stands behind its last byte, so whoever reads it next would find
// nothing without this step. Throws when the stream cannot seek.
void Rewind(const uno::Reference<css::io::XStream>& stream) {
    uno::Reference<css::io::XSeekable>(stream, uno::UNO_QUERY_THROW)->seek(0);
}

// Takes the first entry of that name whose value really is a string. An entry of another type
// fails the extraction and the search goes on; running out of entries throws rather than giving an
// empty password.
OUString Password_Of(const uno::Sequence<css::beans::NamedValue>& encryption) {
    for (const css::beans::NamedValue& value : encryption) {
        OUString password;
        if (value.Name == "OOXPassword" && (value.Value >>= password)) {
            return password;
        }
    }
    throw uno::RuntimeException("the document holds no password for its encryption");
}

}  // namespace

// Each read sets the chunk to the bytes it got, so the length appended is the chunk's own and not
// the size asked for. A stream of 150000 bytes comes as 65536, 65536 and 18928, and the next read
// gives 0 and ends the loop.
std::string Read_All(const uno::Reference<css::io::XInputStream>& input) {
    std::string bytes;
    uno::Sequence<sal_Int8> chunk;
    while (input->readBytes(chunk, 65536) > 0) {
        bytes.append(reinterpret_cast<const char*>(chunk.getConstArray()),
                     static_cast<std::size_t>(chunk.getLength()));
    }
    return bytes;
}

// substr stops at the end of the data, so a file shorter than the signature, even an empty one,
// compares unequal instead of throwing.
bool Is_Encrypted_Package(std::string_view bytes) {
    return bytes.substr(0, COMPOUND_FILE.size()) == COMPOUND_FILE;
}

// One engine serves both directions: Encrypted sets up the same object that read the package's
// encryption information in Decrypted, which is why Decrypted has to come first.
Package_Encryption::Package_Encryption(const uno::Reference<uno::XComponentContext>& context,
                                       const uno::Sequence<css::beans::NamedValue>& encryption)
    : context_(context),
      encryption_(encryption),
      engine_(Service(context, "com.sun.star.comp.oox.crypto.StrongEncryptionDataSpace"),
              uno::UNO_QUERY_THROW) {}

uno::Reference<css::io::XStream> Package_Encryption::Decrypted(std::string_view package) {
    const uno::Reference<css::container::XNameAccess> compound(
        Service(context_, "com.sun.star.embed.OLESimpleStorage",
                Arguments({uno::Any(Input_Of(context_, Byte_Sequence(package))), uno::Any(false)})),
        uno::UNO_QUERY_THROW);
    // The engine takes the compound file's parts as bytes; which engine (Standard, Agile) the
    // encryption information says.
    uno::Sequence<css::beans::NamedValue> parts(compound->getElementNames().getLength());
    // Counts the entries that are streams. Others are skipped, so with 5 names of which 1 is no
    // stream, 4 places are filled and the realloc below drops the empty fifth.
    sal_Int32 count = 0;
    for (const OUString& name : compound->getElementNames()) {
        uno::Reference<css::io::XInputStream> part;
        compound->getByName(name) >>= part;
        if (part.is()) {
            parts.getArray()[count++] =
                css::beans::NamedValue(name, uno::Any(Byte_Sequence(Read_All(part))));
        }
    }
    parts.realloc(count);
    // The order matters: the key is made from the password by what the encryption information
    // says, so that is read first, and a failure there stops before the password is tried.
    if (!engine_->readEncryptionInfo(parts) ||
        !engine_->generateEncryptionKey(Password_Of(encryption_))) {
        throw uno::RuntimeException(
            "its encryption cannot be read, or the password is not its own");
    }
    // The loop above has read this entry's stream to its end, so it is asked for again by name. It
    // stays null if the entry is no stream, which the check below turns into an exception.
    uno::Reference<css::io::XInputStream> encrypted;
    compound->getByName("EncryptedPackage") >>= encrypted;
    const uno::Reference<css::io::XStream> zip = Memory_Stream(context_);
    uno::Reference<css::io::XOutputStream> output = zip->getOutputStream();
    // Evaluated left to right: the integrity check follows decrypt because it concerns the data
    // just decrypted. If it fails, the zip already written to memory is dropped and never
    // returned.
    if (!encrypted.is() || !engine_->decrypt(encrypted, output) || !engine_->checkDataIntegrity()) {
        throw uno::RuntimeException("it cannot be decrypted");
    }
    Rewind(zip);
    return zip;
}

std::string Package_Encryption::Encrypted(const uno::Reference<css::io::XStream>& zip) {
    if (!engine_->setupEncryption(encryption_)) {
        throw uno::RuntimeException("its encryption cannot be set up again");
    }
    // The caller may have left the zip at any position, and encryption has to start from its first
    // byte.
    Rewind(zip);
    const uno::Sequence<css::beans::NamedValue> parts = engine_->encrypt(zip->getInputStream());
    const uno::Reference<css::io::XStream> file = Memory_Stream(context_);
    const uno::Reference<css::container::XNameContainer> compound(
        Service(context_, "com.sun.star.embed.OLESimpleStorage",
                Arguments({uno::Any(file), uno::Any(false)})),
        uno::UNO_QUERY_THROW);
    if (!parts.hasElements()) {
        throw uno::RuntimeException("it cannot be encrypted again");
    }
    for (const css::beans::NamedValue& part : parts) {
        uno::Sequence<sal_Int8> bytes;
        // Each part is stored directly under the root of the compound file. A name such as "A/B"
        // would need a storage inside it, which is not built here, so it throws, as does a value
        // that is not bytes.
        if (part.Name.indexOf('/') >= 0 || !(part.Value >>= bytes)) {
            throw uno::RuntimeException("its encryption gives a part of another kind: " +
                                        part.Name);
        }
        compound->insertByName(part.Name, uno::Any(Input_Of(context_, bytes)));
    }
    // The storage is transacted: the inserted parts reach the memory stream only with this commit,
    // so it must come before the file is rewound and read.
    uno::Reference<css::embed::XTransactedObject>(compound, uno::UNO_QUERY_THROW)->commit();
    Rewind(file);
    return Read_All(file->getInputStream());
}

}  // namespace cellkits::calc
