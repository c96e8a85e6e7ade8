// Loads a cellkits library by its file name and looks its exports up by name, the way the
// spreadsheet host binds a Declare statement.
#ifndef CELLKITS_TESTS_LIBRARY_H
#define CELLKITS_TESTS_LIBRARY_H

#include <string>

namespace ck_test {

// The file name of library `name` on this target: libname.so on ELF, name.dll on Windows.
std::string Library_File(const std::string& name);

class Library {
public:
    // Loads library `name` (see Library_File); throws std::runtime_error when it cannot.
    explicit Library(const std::string& name);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // The address of export `symbol`, or nullptr when the library has none of that name.
    void* Find(const char* symbol) const;

    // Export `symbol` as a pointer of the export's declared type; throws when it is missing.
    template <class Type>
    Type Routine(const char* symbol) const {
        return reinterpret_cast<Type>(Require(symbol));
    }

    // Unloads now; false when the loader reported a failure. The destructor then does nothing.
    bool Unload();

private:
    void* Require(const char* symbol) const;

    std::string file_;
    void* handle_ = nullptr;
};

// Library `name`, loaded on its first use and kept loaded until the test program ends, as a
// host keeps a library loaded once a Declare has bound it. Safe to call from several threads.
const Library& Loaded(const std::string& name);

// Export `symbol` of library `library` as a pointer of its declared type
// (decltype(&::symbol)); throws when the library or the export is missing.
template <class Type>
Type Export(const std::string& library, const char* symbol) {
    return Loaded(library).Routine<Type>(symbol);
}

}  // namespace ck_test

#endif
