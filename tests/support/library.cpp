// Loading libraries by file name: dlopen/dlsym on ELF, LoadLibrary/GetProcAddress on Windows.

#include "library.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <unistd.h>
#endif

namespace ck_test {

namespace {

// On ELF, dlerror() hands over the pending message and clears it, so this has to be called
// straight after the failure and only once for it.
std::string Last_Error() {
#if defined(_WIN32)
    return "Windows error " + std::to_string(GetLastError());
#else
    const char* message = dlerror();
    return message ? message : "unknown error";
#endif
}

// The full path of `file` in the directory that holds the running program.
std::string Beside_This_Program(const std::string& file) {
#if defined(_WIN32)
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) throw std::runtime_error("cannot find this program");
    std::string program(path, length);
    return program.substr(0, program.find_last_of("\\/") + 1) + file;
#else
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // readlink neither terminates the text nor reports truncation, so a completely filled buffer
    // counts as a path cut short.
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof path)
        throw std::runtime_error("cannot find this program");
    std::string program(path, static_cast<std::size_t>(length));
    // "/build/tests/run" and "libx.so" give "/build/tests/libx.so". Without a slash, npos + 1
    // wraps to 0 and only the file name is left.
    return program.substr(0, program.find_last_of('/') + 1) + file;
#endif
}

}  // namespace

std::string Library_File(const std::string& name) {
#if defined(_WIN32)
    return name + ".dll";
#else
    return "lib" + name + ".so";
#endif
}

Library::Library(const std::string& name) : file_(Beside_This_Program(Library_File(name))) {
    // By full path: the loader then takes exactly the file the build put beside this program,
    // whatever its search order (a sanitizer's dlopen, for one, ignores RUNPATH).
#if defined(_WIN32)
    handle_ = reinterpret_cast<void*>(LoadLibraryA(file_.c_str()));
#else
    // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a later call;
    // RTLD_LOCAL keeps one library's exports from satisfying another's references.
    handle_ = dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (!handle_) throw std::runtime_error("cannot load " + file_ + ": " + Last_Error());
}

Library::~Library() { Unload(); }

void* Library::Find(const char* symbol) const {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), symbol));
#else
    return dlsym(handle_, symbol);
#endif
}

void* Library::Require(const char* symbol) const {
    void* address = Find(symbol);
    if (!address) throw std::runtime_error(file_ + " exports no routine named " + symbol);
    return address;
}

// Addresses obtained from Find() or Require() are dead once this succeeds. The handle is cleared
// even on failure, so a second call, or the destructor's, does nothing and returns true.
bool Library::Unload() {
    if (!handle_) return true;
#if defined(_WIN32)
    const bool ok = FreeLibrary(static_cast<HMODULE>(handle_)) != 0;
#else
    const bool ok = dlclose(handle_) == 0;
#endif
    handle_ = nullptr;
    return ok;
}

// Each name is loaded once and kept until the program exits. The lock covers lookup and loading,
// so threads asking together share one Library.
const Library& Loaded(const std::string& name) {
    static std::mutex guard;
    static std::map<std::string, std::unique_ptr<Library>> libraries;
    const std::lock_guard<std::mutex> lock(guard);
    std::unique_ptr<Library>& library = libraries[name];
    // If loading throws, the empty entry stays in the map and the next call tries again.
    if (!library) library = std::make_unique<Library>(name);
    return *library;
}

}  // namespace ck_test
