// Two DLLs for the loader's message on Windows error 126. Built with CK_ABSENT_DEPENDENCY, the DLL
// that is never copied beside the workbook; built without it, a DLL that imports from that one,
// copied there alone: its file is present, yet loading it fails with ERROR_MOD_NOT_FOUND, the
// code Windows also gives for a file that is not there. Neither is ever run.

#ifdef CK_ABSENT_DEPENDENCY
extern "C" __declspec(dllexport) int Absent_Value() { return 1; }
#else
extern "C" __declspec(dllimport) int Absent_Value();
extern "C" __declspec(dllexport) int Needs_Absent_Value() { return Absent_Value(); }
#endif
