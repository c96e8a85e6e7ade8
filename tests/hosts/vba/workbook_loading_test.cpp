// What the workbook's loader (hosts/vba/cellkits_library.bas) relies on, on Windows.
//
// The loader loads each DLL by its full path from the folder beside the workbook, which is
// neither the host program's folder nor on its search path; the Declares then name each DLL by
// its file name only. Windows must bind that file name to the module already loaded, and must
// refuse a DLL of the other bitness with ERROR_BAD_EXE_FORMAT and a missing one, or one whose
// own dependency is missing, with ERROR_MOD_NOT_FOUND: the codes the loader turns into its
// messages. A DLL of the same file name from a second workbook's folder loads as a second
// module that the bare file name does not reach: what the loader's check for a DLL held from
// another folder (GetModuleHandleW, GetModuleFileNameW, then FreeLibrary) rests on.
//
// The build lays out what a user unpacks: this program alone in its folder (the host), the ten
// DLLs in book\win32\ or book\win64\ below it (the workbook's folder), and in the other of the
// two a solvekit.dll built for the other bitness; a copy of solvekit.dll in
// other_book\win32\ or other_book\win64\ (a second workbook's folder); and in book's folder
// needs_absent.dll, which imports from a DLL that is nowhere.
//
// Usage: workbook_loading_test <library name>…

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "boundary_call.h"
#include "solvekit/solvekit.h"

namespace {

std::vector<std::string> library_names;

constexpr const wchar_t* THIS_BITNESS_FOLDER = sizeof(void*) == 8 ? L"win64" : L"win32";
constexpr const wchar_t* OTHER_BITNESS_FOLDER = sizeof(void*) == 8 ? L"win32" : L"win64";

std::wstring Module_Path(HMODULE module) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return std::wstring(path, length);
}

std::wstring Folder_Of(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

// The folder beside this program that stands for a workbook's: ...\<book>\<bitness>\.
std::wstring Book_Folder(const wchar_t* bitness, const wchar_t* book = L"book") {
    return Folder_Of(Module_Path(nullptr)) + book + L"\\" + bitness + L"\\";
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

bool Same_Path(const std::wstring& a, const std::wstring& b) {
    return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

// A VBA Double array dimensioned (0 To 3, 0 To 4). VBA stores it column by column, four
// elements (rows 0 To 3) to a column, so element (i, j) is at i + 4·j.
struct Vba_Array_3_By_4 {
    static constexpr int ROWS = 4;  // 0 To 3
    double element[ROWS * 5] = {};
    double& operator()(int i, int j) { return element[i + ROWS * j]; }
};

}  // namespace

// Each DLL is out of reach of the search path, is loaded by full path, and is then found by its
// bare file name as the same module; a call through that name reaches it.
TEST(WorkbookLoading, ADllLoadedByFullPathIsBoundByItsFileName) {
    const std::wstring folder = Book_Folder(THIS_BITNESS_FOLDER);
    ASSERT_EQ(library_names.size(), 10u);
    for (const std::string& name : library_names) {
        const std::string file = name + ".dll";
        SCOPED_TRACE(file);
        ASSERT_EQ(GetModuleHandleA(file.c_str()), nullptr) << "loaded before the test began";
        HMODULE searched = LoadLibraryA(file.c_str());
        ASSERT_EQ(searched, nullptr) << "the search path reaches " << file
                                     << ": the test could not tell a bound name from a search";
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

        const std::wstring full_path = folder + Wide(file);
        HMODULE by_path = LoadLibraryW(full_path.c_str());
        ASSERT_NE(by_path, nullptr) << "Windows error " << GetLastError();
        EXPECT_EQ(GetModuleHandleA(file.c_str()), by_path);
        HMODULE by_name = LoadLibraryA(file.c_str());
        EXPECT_EQ(by_name, by_path);
        EXPECT_TRUE(Same_Path(Module_Path(by_name), full_path));
    }

    // The macro example: a 3 x 4 system in a (0 To 3, 0 To 4) array, passed by element (1, 1).
    using Solve_Routine = decltype(&::GJ_Elimination_Main);
    const auto solve = reinterpret_cast<Solve_Routine>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("solvekit.dll"), "GJ_Elimination_Main")));
    ASSERT_NE(solve, nullptr);
    Vba_Array_3_By_4 m;
    const double rows[3][4] = {{0, 2, 0, 13}, {3, 0, 0, 20}, {0, 0, 3, 10}};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 4; ++j) m(i, j) = rows[i - 1][j - 1];
    for (int j = 0; j <= 4; ++j) m(0, j) = -1.0;  // row 0: the spare element of each column
    ck_test::Call(solve, &m(1, 1), 3, 4);
    EXPECT_EQ(m(1, 4), 20.0 / 3.0);
    EXPECT_EQ(m(2, 4), 6.5);
    EXPECT_EQ(m(3, 4), 10.0 / 3.0);
    for (int j = 0; j <= 4; ++j) EXPECT_EQ(m(0, j), -1.0) << "row 0 of column " << j;
}

// The DLL a user copied from the other bitness's folder.
TEST(WorkbookLoading, ADllOfTheOtherBitnessIsRefusedAsBadExeFormat) {
    const std::wstring full_path = Book_Folder(OTHER_BITNESS_FOLDER) + L"solvekit.dll";
    ASSERT_NE(GetFileAttributesW(full_path.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the build did not make the other bitness's DLL";
    EXPECT_EQ(LoadLibraryW(full_path.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
}

// A file that is not there and a file whose own dependency is not there give the same code, so
// the loader's message for it names both.
TEST(WorkbookLoading, AMissingDllAndAMissingDependencyAreBothModNotFound) {
    const std::wstring folder = Book_Folder(THIS_BITNESS_FOLDER);
    EXPECT_EQ(LoadLibraryW((folder + L"nosuchkit.dll").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    const std::wstring needs_absent = folder + L"needs_absent.dll";
    ASSERT_NE(GetFileAttributesW(needs_absent.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the build did not make needs_absent.dll";
    EXPECT_EQ(LoadLibraryW(needs_absent.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

// The loader's check, step by step: the module the bare file name reaches (GetModuleHandleW), then
// the one loading by full path gives. From the same folder they are one module; from a second
// workbook's folder the load gives a second module while the bare name, and so every Declare,
// still reaches the first, whose file GetModuleFileNameW names. Letting the second go leaves the
// first as it was.
TEST(WorkbookLoading, ADllOfTheSameNameFromAnotherFolderIsAModuleTheBareNameDoesNotReach) {
    const std::wstring first_path = Book_Folder(THIS_BITNESS_FOLDER) + L"solvekit.dll";
    const std::wstring second_path =
        Book_Folder(THIS_BITNESS_FOLDER, L"other_book") + L"solvekit.dll";
    HMODULE first = LoadLibraryW(first_path.c_str());
    ASSERT_NE(first, nullptr) << "Windows error " << GetLastError();

    HMODULE held = GetModuleHandleW(L"solvekit.dll");
    EXPECT_EQ(held, first);
    HMODULE again = LoadLibraryW(first_path.c_str());
    EXPECT_EQ(again, held) << "the same folder's file is the module already held";
    FreeLibrary(again);

    HMODULE second = LoadLibraryW(second_path.c_str());
    ASSERT_NE(second, nullptr) << "Windows error " << GetLastError();
    EXPECT_NE(second, held) << "the second folder's file is a module of its own";
    EXPECT_EQ(GetModuleHandleW(L"solvekit.dll"), held) << "the bare name reaches the first";
    EXPECT_TRUE(Same_Path(Module_Path(GetModuleHandleW(L"solvekit.dll")), first_path));
    EXPECT_TRUE(Same_Path(Folder_Of(Module_Path(second)), Folder_Of(second_path)));

    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(GetModuleHandleW(L"solvekit.dll"), held);
    EXPECT_TRUE(Same_Path(Module_Path(held), first_path));
    FreeLibrary(first);
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    library_names.assign(argv + 1, argv + argc);
    return RUN_ALL_TESTS();
}
