// Loading libraries by file name: dlopen/dlsym on ELF, LoadLibrary/GetProcAddress on Windows.

#include "library.h"

#include <stdexcept>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace ck_test {

namespace {

std::string last_error() {
#if defined(_WIN32)
    return "Windows error " + std::to_string(GetLastError());
#else
    const char* message = dlerror();
    return message ? message : "unknown error";
#endif
}

}  // namespace

std::string library_file(const std::string& name) {
#if defined(_WIN32)
    return name + ".dll";
#else
    return "lib" + name + ".so";
#endif
}

Library::Library(const std::string& name) : file_(library_file(name)) {
    // By file name only: Windows searches the directory of the test program, ELF its RUNPATH
    // ($ORIGIN), which is where the build puts the libraries.
#if defined(_WIN32)
    handle_ = reinterpret_cast<void*>(LoadLibraryA(file_.c_str()));
#else
    handle_ = dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (!handle_) throw std::runtime_error("cannot load " + file_ + ": " + last_error());
}

Library::~Library() { unload(); }

void* Library::find(const char* symbol) const {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), symbol));
#else
    return dlsym(handle_, symbol);
#endif
}

void* Library::require(const char* symbol) const {
    void* address = find(symbol);
    if (!address) throw std::runtime_error(file_ + " exports no routine named " + symbol);
    return address;
}

bool Library::unload() {
    if (!handle_) return true;
#if defined(_WIN32)
    const bool ok = FreeLibrary(static_cast<HMODULE>(handle_)) != 0;
#else
    const bool ok = dlclose(handle_) == 0;
#endif
    handle_ = nullptr;
    return ok;
}

}  // namespace ck_test
