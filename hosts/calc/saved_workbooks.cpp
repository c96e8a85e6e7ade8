// The worksheet functions' names in a workbook Calc saves as .xlsx or .xlsm. LibreOffice 7.4's
// Office Open XML filter stores a call of an add-in function under the add-in's own name,
// "CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(A1,B1)", whatever the add-in's compatibility names say,
// and Excel resolves no such name to the VBA module's CKPOWER. So once Calc has stored such a
// package, the component takes that prefix off every call of a worksheet function in the
// package's formulas (stored_formulas.cpp), the way Excel stores a call it resolves to the VBA
// module. Calc reads the typed names back through the mending of workbooks from Excel
// (workbook_names.cpp).
//
// The file Calc wrote stays whole whatever fails: the rewritten package is written and flushed
// in full beside the file the saved name leads to (through a symbolic link, beside its target),
// then takes its place with its mode, owner, group and date, and the office's descriptor and
// lock on the file move onto it; a file of several links, or one whose owner cannot be given to
// the copy, is written in place from that complete copy instead, as Calc writes such a file.
// Where the names cannot be written (an encrypted package, a read-only file, no room for the
// copy, any other failure) the user is told what the file stores and what to do.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <osl/thread.h>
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

// Why the names could not be written for Excel, as the user is told it.
enum class Reason { ENCRYPTED, READ_ONLY, NO_ROOM, FAILED };

// A rewrite that stopped: the saved file is as Calc wrote it, unless kept names a complete
// rewritten copy left beside it because not even Calc's own bytes could be put back.
struct Unwritten {
    Reason reason;
    std::string detail;
    std::string kept;
};

Reason Reason_Of(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return Reason::READ_ONLY;
        case ENOSPC:
        case EDQUOT:
            return Reason::NO_ROOM;
        default:
            return Reason::FAILED;
    }
}

[[noreturn]] void Fail(int error, const std::string& what) {
    throw Unwritten{Reason_Of(error), what + ": " + std::strerror(error), {}};
}

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

Descriptor Open(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        Fail(errno, "cannot open " + path);
    }
    return Descriptor(fd);
}

struct stat Status_Of(int fd, const std::string& path) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        Fail(errno, "cannot look at " + path);
    }
    return status;
}

void Write_All(int fd, std::string_view bytes, const std::string& path) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::pwrite(fd, bytes.data() + written, bytes.size() - written,
                                       static_cast<off_t>(written));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            Fail(count < 0 ? errno : EIO, "cannot write " + path);
        }
        written += static_cast<std::size_t>(count);
    }
}

std::string Read_File(int fd, const std::string& path) {
    std::string bytes;
    char chunk[65536];
    for (off_t offset = 0;;) {
        const ssize_t count = ::pread(fd, chunk, sizeof chunk, offset);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            Fail(errno, "cannot read " + path);
        }
        if (count == 0) {
            return bytes;
        }
        bytes.append(chunk, static_cast<std::size_t>(count));
        offset += count;
    }
}

void Flush(int fd, const std::string& path) {
    if (::fsync(fd) != 0) {
        Fail(errno, "cannot flush " + path);
    }
}

// The rewritten file dated as Calc's was: Calc remembers the date of the file it saved, and
// before it saves over it again it asks whether to overwrite a file changed by someone else
// when the date on disk differs.
void Keep_Date(int fd, const struct stat& saved, const std::string& path) {
    const struct timespec times[2] = {saved.st_atim, saved.st_mtim};
    if (::futimens(fd, times) != 0) {
        Fail(errno, "cannot date " + path);
    }
}

// A descriptor the office holds on the saved file (Calc keeps the document's file open, and
// locked, while the document is open) and its access mode.
struct Office_Descriptor {
    int fd;
    int access;
};

// The office's POSIX lock on a file, from /proc/locks: F_WRLCK, F_RDLCK or F_UNLCK for none.
short Process_Lock_On(const struct stat& file) {
    std::ifstream locks("/proc/locks");
    char device[64];
    std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
                  static_cast<unsigned long long>(file.st_ino));
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, advisory, type, owner, where;
        fields >> number >> kind >> advisory >> type >> owner >> where;
        if (kind == "POSIX" && where == device && owner == std::to_string(::getpid())) {
            return type == "WRITE" ? F_WRLCK : F_RDLCK;
        }
    }
    return F_UNLCK;
}

// What the office holds on the saved file, so that it holds the same on the file that stays
// under the name: a descriptor, once the file is replaced, must be on the new file, and a lock
// of the process on a file goes with the close of any descriptor of it (ours too), so it is
// taken again.
class Office_Hold {
public:
    explicit Office_Hold(const std::string& path) : path_(path) {
        struct stat file {};
        if (::stat(path.c_str(), &file) != 0) {
            return;
        }
        lock_ = Process_Lock_On(file);
        DIR* descriptors = ::opendir("/proc/self/fd");
        if (descriptors == nullptr) {
            return;
        }
        while (const dirent* entry = ::readdir(descriptors)) {
            const int fd = std::atoi(entry->d_name);
            struct stat held {};
            if (entry->d_name[0] != '.' && fd != ::dirfd(descriptors) && ::fstat(fd, &held) == 0 &&
                held.st_dev == file.st_dev && held.st_ino == file.st_ino) {
                descriptors_.push_back({fd, ::fcntl(fd, F_GETFL) & O_ACCMODE});
            }
        }
        ::closedir(descriptors);
    }
    Office_Hold(const Office_Hold&) = delete;
    Office_Hold& operator=(const Office_Hold&) = delete;

    // The file under the name has been replaced: each descriptor is moved onto the new one.
    void Replaced() { replaced_ = true; }

    ~Office_Hold() {
        for (const Office_Descriptor& held : descriptors_) {
            if (replaced_) {
                Move_Onto_File(held);
            }
        }
        for (const Office_Descriptor& held : descriptors_) {
            if (lock_ != F_UNLCK && Can_Take(held)) {
                struct flock whole {};
                whole.l_type = lock_;
                whole.l_whence = SEEK_SET;
                if (::fcntl(held.fd, F_SETLK, &whole) == 0) {
                    break;
                }
            }
        }
    }

private:
    bool Can_Take(const Office_Descriptor& held) const {
        return held.access == O_RDWR || held.access == (lock_ == F_WRLCK ? O_WRONLY : O_RDONLY);
    }

    void Move_Onto_File(const Office_Descriptor& held) const {
        const int fresh = ::open(path_.c_str(), held.access | O_CLOEXEC);
        if (fresh < 0) {
            return;
        }
        const int flags = ::fcntl(held.fd, F_GETFD);
        ::dup3(fresh, held.fd, (flags >= 0 && (flags & FD_CLOEXEC) != 0) ? O_CLOEXEC : 0);
        ::close(fresh);
    }

    std::string path_;
    short lock_ = F_UNLCK;
    bool replaced_ = false;
    std::vector<Office_Descriptor> descriptors_;
};

// A file beside the saved one that the rewrite writes, removed unless it replaced the saved
// file or is kept. Its name carries the saved file's, cut so that it stays a legal name.
class Beside_File {
public:
    explicit Beside_File(const std::string& target) {
        const std::size_t slash = target.rfind('/');
        path_ =
            target.substr(0, slash + 1) + ".~cellkits." + target.substr(slash + 1, 200) + ".XXXXXX";
        fd_ = ::mkstemp(path_.data());
        if (fd_ < 0) {
            Fail(errno, "cannot create a file beside " + target);
        }
        ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    }
    Beside_File(const Beside_File&) = delete;
    Beside_File& operator=(const Beside_File&) = delete;
    ~Beside_File() {
        ::close(fd_);
        if (!kept_) {
            ::unlink(path_.c_str());
        }
    }
    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }
    void Keep() { kept_ = true; }

    // The descriptor opened again on the file under the name, whatever the office's storage
    // did to write it (it may have put another file there).
    void Reopen() {
        const int fresh = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
        if (fresh < 0) {
            Fail(errno, "cannot open " + path_);
        }
        ::close(fd_);
        fd_ = fresh;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool kept_ = false;
};

std::string System_Path(const OUString& url) {
    OUString path;
    if (osl::FileBase::getSystemPathFromFileURL(url, path) != osl::FileBase::E_None) {
        throw Unwritten{Reason::FAILED, "no local file", {}};
    }
    return rtl::OUStringToOString(path, osl_getThreadTextEncoding()).getStr();
}

OUString File_Url(const std::string& path) {
    OUString url;
    osl::FileBase::getFileURLFromSystemPath(
        rtl::OStringToOUString(path.c_str(), osl_getThreadTextEncoding()), url);
    return url;
}

// The file the saved name leads to: a symbolic link stays a link, and the data goes to the
// file it names, in that file's folder.
std::string Real_Path(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        Fail(errno, "cannot follow " + path);
    }
    std::string resolved(real);
    std::free(real);
    return resolved;
}

bool Starts_With(std::string_view bytes, std::string_view signature) {
    return bytes.substr(0, signature.size()) == signature;
}

// The saved file given the rewritten bytes in place, for a file that cannot be replaced (a
// file of several links stays one file under all its names). The room is taken first; should
// a write fail midway, Calc's bytes are put back, and should that fail too, the complete
// rewritten copy is kept for the user.
void Write_In_Place(const std::string& target, const struct stat& saved,
                    std::string_view calc_bytes, Beside_File& copy) {
    const std::string rewritten = Read_File(copy.Fd(), copy.Path());
    const Descriptor file = Open(target, O_WRONLY);
    if (rewritten.size() > calc_bytes.size()) {
        const int error = ::posix_fallocate(file.Get(), 0, static_cast<off_t>(rewritten.size()));
        if (error != 0) {
            Fail(error, "no room to rewrite " + target);
        }
    }
    const auto put = [&](std::string_view bytes) {
        Write_All(file.Get(), bytes, target);
        if (::ftruncate(file.Get(), static_cast<off_t>(bytes.size())) != 0) {
            Fail(errno, "cannot cut " + target);
        }
        Flush(file.Get(), target);
    };
    try {
        put(rewritten);
    } catch (Unwritten& failed) {
        try {
            put(calc_bytes);
            Keep_Date(file.Get(), saved, target);
        } catch (const Unwritten&) {
            copy.Keep();
            failed.kept = copy.Path();
        }
        throw;
    }
    Keep_Date(file.Get(), saved, target);
}

// The copy, rewritten and flushed, takes the saved file's place under its name, with its
// mode, owner, group and date; false, with nothing changed, when the owner cannot be kept.
bool Replace(const std::string& target, const struct stat& saved, Beside_File& copy,
             Office_Hold& office) {
    if (::fchown(copy.Fd(), saved.st_uid, saved.st_gid) != 0) {
        const struct stat made = Status_Of(copy.Fd(), copy.Path());
        if (made.st_uid != saved.st_uid || made.st_gid != saved.st_gid) {
            return false;
        }
    }
    if (::fchmod(copy.Fd(), saved.st_mode & 07777) != 0) {
        Fail(errno, "cannot give " + copy.Path() + " the saved file's mode");
    }
    Keep_Date(copy.Fd(), saved, copy.Path());
    Flush(copy.Fd(), copy.Path());
    if (::rename(copy.Path().c_str(), target.c_str()) != 0) {
        Fail(errno, "cannot replace " + target);
    }
    copy.Keep();
    office.Replaced();
    const Descriptor folder = Open(target.substr(0, target.rfind('/') + 1), O_RDONLY | O_DIRECTORY);
    ::fsync(folder.Get());
    return true;
}

// The saved workbook at path rewritten with the names typed, or an Unwritten thrown with the
// file as Calc wrote it.
void Rewrite_Saved_File(const uno::Reference<uno::XComponentContext>& context,
                        const std::string& path) {
    const std::string target = Real_Path(path);
    Office_Hold office(target);
    std::string calc_bytes;
    struct stat saved {};
    {
        const Descriptor file = Open(target, O_RDONLY);
        saved = Status_Of(file.Get(), target);
        calc_bytes = Read_File(file.Get(), target);
    }
    // An encrypted package is a compound file that holds the zip encrypted.
    if (Starts_With(calc_bytes, std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) {
        throw Unwritten{Reason::ENCRYPTED, "the file is encrypted", {}};
    }
    if (!Starts_With(calc_bytes, "PK\x03\x04")) {
        throw Unwritten{Reason::FAILED, "the file is no zip package", {}};
    }
    Beside_File copy(target);
    Write_All(copy.Fd(), calc_bytes, copy.Path());
    if (!Type_Names_In_Package(context, File_Url(copy.Path()))) {
        return;
    }
    copy.Reopen();
    Flush(copy.Fd(), copy.Path());
    if (saved.st_nlink == 1 && Replace(target, saved, copy, office)) {
        return;
    }
    Write_In_Place(target, saved, calc_bytes, copy);
}

std::string Message(const std::string& path, const Unwritten& unwritten) {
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
    switch (unwritten.reason) {
        case Reason::ENCRYPTED:
            message +=
                "it is saved with a password, and the names in an encrypted file cannot be "
                "changed. For Excel, save it as .xlsx without a password.";
            break;
        case Reason::READ_ONLY:
            message += "it could not be rewritten (" + unwritten.detail +
                       "). For Excel, save it where you may write.";
            break;
        case Reason::NO_ROOM:
            message += "there is no room for the rewritten copy beside it (" + unwritten.detail +
                       "). For Excel, free some room and save it again.";
            break;
        case Reason::FAILED:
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

bool Is_Office_Open_Xml_Filter(const OUString& filter) {
    // "Calc MS Excel 2007 XML", "… VBA XML", "… XML Template", "Calc Office Open XML", "…
    // Template"; "Calc MS Excel 2007 Binary" (.xlsb) is no XML package.
    return (filter.indexOf("Excel 2007") >= 0 && filter.indexOf("XML") >= 0) ||
           filter.indexOf("Office Open XML") >= 0;
}

void Type_Names_In_Saved_Workbook(const uno::Reference<uno::XComponentContext>& context,
                                  const uno::Reference<css::frame::XModel>& model,
                                  const OUString& url) {
    std::string path;
    try {
        path = System_Path(url);
        Rewrite_Saved_File(context, path);
    } catch (const Unwritten& unwritten) {
        Tell_User(model, Message(path, unwritten));
    } catch (const uno::Exception& failure) {
        Tell_User(model,
                  Message(path, Unwritten{Reason::FAILED, failure.Message.toUtf8().getStr(), {}}));
    } catch (const std::exception& failure) {
        Tell_User(model, Message(path, Unwritten{Reason::FAILED, failure.what(), {}}));
    }
}

}  // namespace cellkits::calc
