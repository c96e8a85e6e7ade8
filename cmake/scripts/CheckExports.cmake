# Reads a built library's real export table and requires exactly the names of its export list:
# none missing, no internal routine, no decorated twin such as calculate_sum@16.
#
# cmake -DLIBRARY=<file> -DEXPORT_LIST=<exports.txt> -DFORMAT=pe|elf -DTOOL=<objdump|nm> -P …

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../ExportList.cmake)
ck_read_export_list("${EXPORT_LIST}" expected)

if(FORMAT STREQUAL "pe")
  execute_process(COMMAND "${TOOL}" -p "${LIBRARY}" OUTPUT_VARIABLE table RESULT_VARIABLE rc)
  # Lines of the "[Ordinal/Name Pointer] Table": "\t[   0] calculate_sum".
  set(pattern "^[ \t]*\\[ *[0-9]+\\] ([^ \t]+)$")
else()
  execute_process(COMMAND "${TOOL}" -D --defined-only "${LIBRARY}" OUTPUT_VARIABLE table RESULT_VARIABLE rc)
  # "0000000000001130 T calculate_sum"
  set(pattern "^[0-9a-fA-F]+ [A-Za-z] ([^ \t]+)$")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed on ${LIBRARY}")
endif()

string(REPLACE "\n" ";" lines "${table}")
set(actual "")
foreach(line IN LISTS lines)
  if(line MATCHES "${pattern}")
    list(APPEND actual "${CMAKE_MATCH_1}")
  endif()
endforeach()

ck_compare_names("${expected}" "${actual}" missing extra)
list(LENGTH actual count)
if(missing OR extra)
  message(FATAL_ERROR "${LIBRARY}: exports differ from ${EXPORT_LIST}\n"
                      "  missing: ${missing}\n  not listed: ${extra}")
endif()
message(STATUS "${LIBRARY}: exports exactly the ${count} listed names: ${actual}")
