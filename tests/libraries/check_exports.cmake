# Reads a built library's real export table and requires exactly the names of its export list:
# none missing, no internal routine, no decorated twin such as calculate_sum@16.
#
# cmake -DLIBRARY=<file> -DEXPORT_LIST=<exports.txt> -DFORMAT=pe|elf -DTOOL=<objdump|nm> -P …

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ExportList.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/tool_output.cmake)
ck_read_export_list("${EXPORT_LIST}" expected)

if(FORMAT STREQUAL "pe")
  # Lines of the "[Ordinal/Name Pointer] Table": "\t[   0] calculate_sum".
  ck_matching_lines(actual COMMAND "${TOOL}" -p "${LIBRARY}"
                    PATTERN "^[ \t]*\\[ *[0-9]+\\] ([^ \t]+)$")
else()
  # "0000000000001130 T calculate_sum"
  ck_matching_lines(actual COMMAND "${TOOL}" -D --defined-only "${LIBRARY}"
                    PATTERN "^[0-9a-fA-F]+ [A-Za-z] ([^ \t]+)$")
endif()

ck_compare_names("${expected}" "${actual}" missing extra)
list(LENGTH actual count)
if(missing OR extra)
  message(FATAL_ERROR "${LIBRARY}: exports differ from ${EXPORT_LIST}\n"
                      "  missing: ${missing}\n  not listed: ${extra}")
endif()
message(STATUS "${LIBRARY}: exports exactly the ${count} listed names: ${actual}")
