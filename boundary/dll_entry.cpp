// Library entry hook of the Windows DLLs.
//
// The loader calls it at process and thread attach and detach, after the C and C++ run-time has
// started. The libraries keep no state of their own, so there is nothing to set up or tear down:
// it reports success for every reason.

#include <windows.h>

// The loader finds the hook by this name; <windows.h> does not declare it.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD /*reason*/, LPVOID /*reserved*/) {
    return TRUE;
}
