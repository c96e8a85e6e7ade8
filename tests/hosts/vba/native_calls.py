# The office's side of the VBA modules' run test: what a Declare does on Windows, done in the
# office's own process for the Basic stand-ins that take the Declares' place (LibreOffice Basic
# executes no Declare on Linux). vba_modules_run_test.py copies this file into the office
# profile's Python scripts; each stand-in calls Call_Routine through the script provider.
#
# A Declare names a DLL by its file name only, and Windows binds it to the module of that file
# name the process already holds: so a cellkits routine is called in the shared object that the
# loader's LoadLibraryW stand-in mapped into this process under that file name, and is not found
# when none is mapped. The loader's own calls into kernel32 are done here too, over the same
# process's mappings.

import ctypes
import os

# The argument kinds a stand-in hands over to a cellkits routine, one letter each, as the
# Declare passes them: a Double or a Long by value, a Double or a Long by reference (the memory
# from the element passed on). The loader's calls into kernel32 take their arguments as they
# come (a path, a file name).
BY_VALUE = {"d": ctypes.c_double, "i": ctypes.c_int32}
BY_REFERENCE = {"D": ctypes.c_double, "I": ctypes.c_int32}

# What LoadLibraryW reports through the last DLL error when it fails.
ERROR_FILE_NOT_FOUND = 2
ERROR_MOD_NOT_FOUND = 126
ERROR_BAD_EXE_FORMAT = 193


def Mapped_Module(file_name):
    """The full path of the file mapped into this process whose name is file_name, compared as
    Windows compares module names (case aside), or None."""
    with open("/proc/self/maps") as maps:
        for line in maps:
            fields = line.split(None, 5)
            path = fields[5].strip() if len(fields) == 6 else ""
            if path.startswith("/") and os.path.basename(path).lower() == file_name.lower():
                return path
    return None


def Load_Library(path):
    """LoadLibraryW: the module's handle, or 0 with the error Windows would give."""
    unix_path = path.replace("\\", "/")
    try:
        return float(ctypes.CDLL(unix_path)._handle), 0
    except OSError as failure:
        if not os.path.exists(unix_path):
            return 0.0, ERROR_FILE_NOT_FOUND
        if "ELF" in str(failure):
            return 0.0, ERROR_BAD_EXE_FORMAT
        return 0.0, ERROR_MOD_NOT_FOUND


def Module_Handle(file_name):
    """GetModuleHandleW: the handle of the module of that file name the process holds, or 0."""
    path = Mapped_Module(file_name)
    if path is None:
        return 0.0, 0
    return float(ctypes.CDLL(path, mode=os.RTLD_NOLOAD)._handle), 0


KERNEL32 = {"LoadLibraryW": Load_Library, "GetModuleHandleW": Module_Handle}


def Call_Routine(library, export, kinds, arguments):
    """Calls export of library with the arguments, each of its kind, and answers the result,
    then each argument's memory after the call (None for one passed by value), then the last
    DLL error."""
    if library.lower() == "kernel32":
        if export not in KERNEL32:
            raise RuntimeError(f"kernel32 {export} has no stand-in here: it is called only for a "
                               "DLL that another workbook loaded from another folder")
        result, last_error = KERNEL32[export](*arguments)
        return (result,) + (None,) * len(arguments) + (last_error,)
    path = Mapped_Module(library)
    if path is None:
        raise RuntimeError("File not found: %s (no module of that name is loaded)" % library)
    routine = getattr(ctypes.CDLL(path), export)
    passed, memories = [], []
    for kind, argument in zip(kinds[1:], arguments):
        if kind in BY_REFERENCE:
            memory = (BY_REFERENCE[kind] * len(argument))(*argument)
            memories.append(memory)
            passed.append(memory)
        else:
            memories.append(None)
            passed.append(BY_VALUE[kind](argument))
    routine.restype = ctypes.c_double if kinds[0] == "d" else None
    result = routine(*passed)
    return ((result,) + tuple(None if memory is None else tuple(memory) for memory in memories)
            + (0,))


def Double_Words(x):
    """The low and high 32-bit words of a Double's bits, each as a signed Long."""
    bits = ctypes.c_double(x)
    words = (ctypes.c_int32 * 2).from_buffer_copy(bits)
    return (words[0], words[1])


g_exportedScripts = (Call_Routine, Double_Words)
