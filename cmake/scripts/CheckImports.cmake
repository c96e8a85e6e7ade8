# Reads a Windows binary's import table: it may import nothing but the system's own DLLs, so a
# user needs nothing installed beside it (the GCC and C++ run-times are linked in).
#
# cmake -DBINARY=<file> -DTOOL=<objdump> -P …

cmake_minimum_required(VERSION 3.25)

set(allowed KERNEL32.DLL MSVCRT.DLL)

execute_process(COMMAND "${TOOL}" -p "${BINARY}" OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed on ${BINARY}")
endif()

string(REPLACE "\n" ";" lines "${table}")
set(imports "")
set(foreign "")
foreach(line IN LISTS lines)
  if(line MATCHES "DLL Name: ([^ \t]+)")
    list(APPEND imports "${CMAKE_MATCH_1}")
    string(TOUPPER "${CMAKE_MATCH_1}" dll)
    if(NOT dll IN_LIST allowed)
      list(APPEND foreign "${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()

if(foreign)
  message(FATAL_ERROR "${BINARY} imports ${foreign}; only ${allowed} are allowed")
endif()
message(STATUS "${BINARY} imports only ${imports}")
