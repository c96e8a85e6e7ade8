// The zip inside a workbook Calc has saved with a password, taken out and put back through the
// office's own encryption (encrypted_packages.cpp).
#ifndef CELLKITS_CALC_ENCRYPTED_PACKAGES_H
#define CELLKITS_CALC_ENCRYPTED_PACKAGES_H

#include <string>
#include <string_view>

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/io/XInputStream.hpp>
#include <com/sun/star/io/XStream.hpp>
#include <com/sun/star/packages/XPackageEncryption.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/Sequence.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

namespace cellkits::calc {

// Every byte an office stream holds from where it stands, read to its end: a package's part or
// a whole saved file (saved_workbooks.cpp reads the parts with it too).
std::string Read_All(const css::uno::Reference<css::io::XInputStream>& input);

// Whether the bytes of a saved file are an encrypted package: an OLE compound file holding the
// zip encrypted (EncryptionInfo, EncryptedPackage).
bool Is_Encrypted_Package(std::string_view bytes);

// The encryption of a package Calc saved with a password, given the encryption data it saved
// it with (the document's "EncryptionData": its password and kind of encryption), through the
// office's own encryption engine (the one its Office Open XML filter uses).
class Package_Encryption {
public:
    Package_Encryption(const css::uno::Reference<css::uno::XComponentContext>& context,
                       const css::uno::Sequence<css::beans::NamedValue>& encryption);

    // The zip of an encrypted package, decrypted in memory; throws when it cannot be.
    css::uno::Reference<css::io::XStream> Decrypted(std::string_view package);

    // The zip encrypted again, the same kind of encryption with the same password, after
    // Decrypted: the bytes of the compound file; throws when it cannot be.
    std::string Encrypted(const css::uno::Reference<css::io::XStream>& zip);

private:
    css::uno::Reference<css::uno::XComponentContext> context_;
    css::uno::Sequence<css::beans::NamedValue> encryption_;
    css::uno::Reference<css::packages::XPackageEncryption> engine_;
};

}  // namespace cellkits::calc

#endif
