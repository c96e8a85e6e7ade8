// The file of a workbook Calc has saved, rewritten without ever costing the user the file
// (workbook_files.h). Calc keeps a saved document's file open and locked while the document is
// open (a POSIX write lock, which the process loses on the close of any descriptor of the
// file, this component's too), writes a file of several links in place and a symbolic link's
// target in place, and keeps mode and group; the rewrite leaves the same behind.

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
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "workbook_files.h"

namespace cellkits::calc {

namespace {

File_Problem Problem_Of(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return File_Problem::READ_ONLY;
        case ENOSPC:
        case EDQUOT:
            return File_Problem::NO_ROOM;
        default:
            return File_Problem::FAILED;
    }
}

[[noreturn]] void Fail(int error, const std::string& what) {
    throw Unwritten_File{Problem_Of(error), what + ": " + std::strerror(error), {}};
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

// The status of a file, asked of the kernel itself: the C library's stat and fstat are symbols
// of glibc 2.33, newer than anything else the component needs (the kernel's struct stat is the
// C library's on 64-bit Linux).
int Kernel_Status(int fd, struct stat& status) {
    return static_cast<int>(::syscall(SYS_fstat, fd, &status));
}

int Kernel_Status(const std::string& path, struct stat& status) {
    return static_cast<int>(::syscall(SYS_newfstatat, AT_FDCWD, path.c_str(), &status, 0));
}

struct stat Status_Of(int fd, const std::string& path) {
    struct stat status {};
    if (Kernel_Status(fd, status) != 0) {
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
        if (Kernel_Status(path, file) != 0) {
            return;
        }
        lock_ = Process_Lock_On(file);
        device_ = file.st_dev;
        inode_ = file.st_ino;
        DIR* descriptors = ::opendir("/proc/self/fd");
        if (descriptors == nullptr) {
            return;
        }
        while (const dirent* entry = ::readdir(descriptors)) {
            const int fd = std::atoi(entry->d_name);
            struct stat held {};
            if (entry->d_name[0] != '.' && fd != ::dirfd(descriptors) &&
                Kernel_Status(fd, held) == 0 && held.st_dev == file.st_dev &&
                held.st_ino == file.st_ino) {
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

    // Still the descriptor of the replaced file: a number the office closed and reused since
    // for another file must be left alone.
    bool Still_On_Replaced_File(int fd) const {
        struct stat held {};
        return Kernel_Status(fd, held) == 0 && held.st_dev == device_ && held.st_ino == inode_;
    }

    void Move_Onto_File(const Office_Descriptor& held) const {
        const int fresh = ::open(path_.c_str(), held.access | O_CLOEXEC);
        if (fresh < 0) {
            return;
        }
        if (!Still_On_Replaced_File(held.fd)) {
            ::close(fresh);
            return;
        }
        const int flags = ::fcntl(held.fd, F_GETFD);
        ::dup3(fresh, held.fd, (flags >= 0 && (flags & FD_CLOEXEC) != 0) ? O_CLOEXEC : 0);
        ::close(fresh);
    }

    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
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
    } catch (Unwritten_File& failed) {
        try {
            put(calc_bytes);
            Keep_Date(file.Get(), saved, target);
        } catch (const Unwritten_File&) {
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

}  // namespace

void Rewrite_File(const std::string& path, const File_Rewrite& rewrite) {
    const std::string target = Real_Path(path);
    Office_Hold office(target);
    std::string calc_bytes;
    struct stat saved {};
    {
        const Descriptor file = Open(target, O_RDONLY);
        saved = Status_Of(file.Get(), target);
        calc_bytes = Read_File(file.Get(), target);
    }
    Beside_File copy(target);
    Write_All(copy.Fd(), calc_bytes, copy.Path());
    if (!rewrite(calc_bytes, copy.Path())) {
        return;
    }
    copy.Reopen();
    Flush(copy.Fd(), copy.Path());
    if (saved.st_nlink == 1 && Replace(target, saved, copy, office)) {
        return;
    }
    Write_In_Place(target, saved, calc_bytes, copy);
}

void Write_File(const std::string& path, std::string_view bytes) {
    const Descriptor file = Open(path, O_WRONLY);
    Write_All(file.Get(), bytes, path);
    if (::ftruncate(file.Get(), static_cast<off_t>(bytes.size())) != 0) {
        Fail(errno, "cannot cut " + path);
    }
}

}  // namespace cellkits::calc
