# Reads a Windows binary's import table: it may import nothing but the system's own DLLs, so a
# user needs nothing installed beside it (the GCC and C++ run-times are linked in).
#
# cmake -DBINARY=<file> -DTOOL=<objdump> -P …

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/tool_output.cmake)

set(allowed KERNEL32.DLL MSVCRT.DLL)

ck_matching_lines(imports COMMAND "${TOOL}" -p "${BINARY}" PATTERN "DLL Name: ([^ \t]+)")
set(foreign "")
foreach(dll IN LISTS imports)
  string(TOUPPER "${dll}" upper)
  if(NOT upper IN_LIST allowed)
    list(APPEND foreign "${dll}")
  endif()
endforeach()

if(foreign)
  message(FATAL_ERROR "${BINARY} imports ${foreign}; only ${allowed} are allowed")
endif()
message(STATUS "${BINARY} imports only ${imports}")
