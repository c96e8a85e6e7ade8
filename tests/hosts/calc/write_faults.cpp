// A preload library for the Calc workbook-file test only, never shipped: it fails the office's
// writes to chosen files with EIO, the way a failing disk does, and notes the date a file had
// when the office finished writing it. The test names a control file in CK_WRITE_FAULTS, whose
// lines are
//   watch PATH     the first descriptor written on PATH and then closed arms the faults, and
//                  PATH's modification time at that close goes to CONTROL.date (seconds and
//                  nanoseconds);
//   fail PATTERN   once armed, every write to a file whose path matches PATTERN (fnmatch) fails;
//   fail-once PATTERN  the same for the first such write only;
//   deny-chown PATTERN  fchown of a file whose path matches fails with EPERM, armed or not, as
//                  for a user who may not give a file away.
// A changed control file starts afresh; without one, every call passes through.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

struct Control {
    std::string watch;
    std::string fail;
    bool once = false;
    std::string deny_chown;
    struct timespec changed {};
    bool armed = false;
    bool written[4096] = {};
};

Control control;
// The office writes from several threads; the hooks call each other (fclose closes).
std::recursive_mutex guard;

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

std::string Path_Of(int fd) {
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// The control file read again when it has changed.
void Refresh() {
    const char* name = std::getenv("CK_WRITE_FAULTS");
    struct stat status {};
    if (name == nullptr || ::stat(name, &status) != 0) {
        control.watch.clear();
        control.fail.clear();
        control.deny_chown.clear();
        return;
    }
    if (status.st_mtim.tv_sec == control.changed.tv_sec &&
        status.st_mtim.tv_nsec == control.changed.tv_nsec) {
        return;
    }
    control = Control();
    control.changed = status.st_mtim;
    if (FILE* file = std::fopen(name, "r")) {
        char line[4200];
        while (std::fgets(line, sizeof line, file) != nullptr) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
                text.pop_back();
            }
            if (text.rfind("watch ", 0) == 0) {
                control.watch = text.substr(6);
            } else if (text.rfind("fail ", 0) == 0) {
                control.fail = text.substr(5);
            } else if (text.rfind("deny-chown ", 0) == 0) {
                control.deny_chown = text.substr(11);
            } else if (text.rfind("fail-once ", 0) == 0) {
                control.fail = text.substr(10);
                control.once = true;
            }
        }
        std::fclose(file);
    }
}

// Whether a write to fd must fail; a write to the watched file is noted.
bool Must_Fail(int fd) {
    const std::lock_guard<std::recursive_mutex> hold(guard);
    Refresh();
    if (control.watch.empty() || fd < 0) {
        return false;
    }
    const std::string path = Path_Of(fd);
    if (!control.armed && path == control.watch && fd < 4096) {
        control.written[fd] = true;
    }
    if (!control.armed || control.fail.empty() ||
        ::fnmatch(control.fail.c_str(), path.c_str(), 0) != 0) {
        return false;
    }
    if (control.once) {
        control.fail.clear();
    }
    return true;
}

void Note_Date(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return;
    }
    const std::string name = std::string(std::getenv("CK_WRITE_FAULTS")) + ".date";
    if (FILE* file = std::fopen(name.c_str(), "w")) {
        std::fprintf(file, "%lld %ld\n", static_cast<long long>(status.st_mtim.tv_sec),
                     status.st_mtim.tv_nsec);
        std::fclose(file);
    }
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (Must_Fail(fd)) {
        errno = EIO;
        return -1;
    }
    return next(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (Must_Fail(fd)) {
        errno = EIO;
        return -1;
    }
    return next(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    if (Must_Fail(fd)) {
        errno = EIO;
        return -1;
    }
    return next(fd, data, size, offset);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
    static const auto next = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    if (Must_Fail(fd)) {
        errno = EIO;
        return -1;
    }
    return next(fd, parts, count);
}

int fchown(int fd, uid_t owner, gid_t group) {
    static const auto next = Next<int (*)(int, uid_t, gid_t)>("fchown");
    {
        const std::lock_guard<std::recursive_mutex> hold(guard);
        Refresh();
        if (!control.deny_chown.empty() &&
            ::fnmatch(control.deny_chown.c_str(), Path_Of(fd).c_str(), 0) == 0) {
            errno = EPERM;
            return -1;
        }
    }
    return next(fd, owner, group);
}

int close(int fd) {
    static const auto next = Next<int (*)(int)>("close");
    const std::lock_guard<std::recursive_mutex> hold(guard);
    if (fd >= 0 && fd < 4096 && control.written[fd]) {
        control.written[fd] = false;
        if (!control.armed) {
            control.armed = true;
            Note_Date(fd);
        }
    }
    return next(fd);
}
}
