# Reads the Calc component's dynamic symbol table and requires that nothing it imports needs a
# newer symbol version than the systems it is meant to load on provide: glibc 2.14, GCC 11's
# libstdc++ (GLIBCXX_3.4.29) and LibreOffice 4.4's URE (LIBO_UDK_4.4). A call that binds to a
# newer version (glibc 2.33's stat, say) stops the office from loading the extension there.
#
# cmake -DCOMPONENT=<file> -DTOOL=<objdump> -P …

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../../libraries/tool_output.cmake)

set(newest_GLIBC 2.14)
set(newest_GLIBCXX 3.4.29)
set(newest_LIBO_UDK 4.4)

# "0000000000000000      DF *UND*	0000000000000000 (GLIBC_2.14) memcpy"
ck_matching_lines(imports COMMAND "${TOOL}" -T "${COMPONENT}"
                  PATTERN "\\*UND\\*.*\\(((GLIBC|GLIBCXX|LIBO_UDK)_[0-9.]+\\)[ \t]+[^ \t]+)$")
set(too_new "")
foreach(import IN LISTS imports)
  string(REGEX MATCH "^([A-Z_]+)_([0-9.]+)\\)[ \t]+(.+)$" parts "${import}")
  if(CMAKE_MATCH_2 VERSION_GREATER newest_${CMAKE_MATCH_1})
    list(APPEND too_new "${CMAKE_MATCH_3} (${CMAKE_MATCH_1}_${CMAKE_MATCH_2})")
  endif()
endforeach()
list(LENGTH imports count)
if(count EQUAL 0)
  message(FATAL_ERROR "${COMPONENT}: no versioned import read")
endif()
if(too_new)
  message(FATAL_ERROR "${COMPONENT} imports symbols newer than glibc ${newest_GLIBC}, "
                      "GLIBCXX_${newest_GLIBCXX} and LIBO_UDK_${newest_LIBO_UDK}: ${too_new}")
endif()
message(STATUS "${COMPONENT}: ${count} versioned imports, none newer than glibc "
               "${newest_GLIBC}, GLIBCXX_${newest_GLIBCXX} and LIBO_UDK_${newest_LIBO_UDK}")
