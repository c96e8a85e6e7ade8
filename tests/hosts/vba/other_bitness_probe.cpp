// A DLL built by the cross compiler of the other Windows bitness, as solvekit.dll: the file a
// user has when the wrong folder's DLLs were copied beside the workbook. Loading it must fail
// with ERROR_BAD_EXE_FORMAT; it is never run.

extern "C" __declspec(dllexport) void GJ_Elimination_Main(double*, int, int) {}
