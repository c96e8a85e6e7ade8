# Reading a binary's tables through a tool such as nm or objdump.
#
# ck_matching_lines(<out-var> PATTERN <regex> [GROUP <n>] COMMAND <tool> <args>…): runs the
# command, fails the check when it fails, and gives for every output line that matches <regex>
# the text of its capture group <n> (1 by default).
function(ck_matching_lines out_var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PATTERN;GROUP" "COMMAND")
  if(NOT arg_GROUP)
    set(arg_GROUP 1)
  endif()
  execute_process(COMMAND ${arg_COMMAND} OUTPUT_VARIABLE output RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(JOIN arg_COMMAND " " command)
    message(FATAL_ERROR "failed: ${command}")
  endif()
  string(REPLACE "\n" ";" lines "${output}")
  set(matches "")
  foreach(line IN LISTS lines)
    if(line MATCHES "${arg_PATTERN}")
      list(APPEND matches "${CMAKE_MATCH_${arg_GROUP}}")
    endif()
  endforeach()
  set(${out_var} "${matches}" PARENT_SCOPE)
endfunction()
