# Reads a library's header and requires that it declares exactly the routines of its export
# list, each as "CK_API <result> CK_CALL <name>(…)": the list and the declarations cannot drift.
#
# cmake -DHEADER=<library.h> -DEXPORT_LIST=<exports.txt> -P …

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ExportList.cmake)
ck_read_export_list("${EXPORT_LIST}" expected)

file(READ "${HEADER}" text)
set(identifier "[A-Za-z_][A-Za-z0-9_]*")
string(REGEX MATCHALL "CK_API[ \t\n]+${identifier}[ \t\n]+CK_CALL[ \t\n]+${identifier}[ \t\n]*\\("
       declarations "${text}")
set(declared "")
foreach(declaration IN LISTS declarations)
  string(REGEX REPLACE ".*CK_CALL[ \t\n]+([A-Za-z_][A-Za-z0-9_]*).*" "\\1" name "${declaration}")
  list(APPEND declared "${name}")
endforeach()

ck_compare_names("${expected}" "${declared}" missing extra)
if(missing OR extra)
  message(FATAL_ERROR "${HEADER} differs from ${EXPORT_LIST}\n"
                      "  listed, not declared: ${missing}\n  declared, not listed: ${extra}")
endif()
message(STATUS "${HEADER} declares exactly the listed exports: ${declared}")
