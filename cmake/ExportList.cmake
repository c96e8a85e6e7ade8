# Export lists and their comparison with what a header declares or a library exports.
#
# ck_read_export_list(<file> <out-var>): the names of a library's export list.
#
# Reads an export list: one C identifier a line; '#' starts a comment; blank lines are ignored.
function(ck_read_export_list list_file out_var)
  file(STRINGS "${list_file}" lines)
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      message(FATAL_ERROR "${list_file}: '${line}' is not a routine name")
    endif()
    list(APPEND names "${line}")
  endforeach()
  set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

# ck_compare_names(<expected> <actual> <missing-var> <extra-var>): the names of list <expected>
# that <actual> lacks, and those of <actual> that <expected> does not have.
function(ck_compare_names expected actual missing_var extra_var)
  set(missing ${expected})
  if(actual)
    list(REMOVE_ITEM missing ${actual})
  endif()
  set(extra ${actual})
  if(expected)
    list(REMOVE_ITEM extra ${expected})
  endif()
  set(${missing_var} "${missing}" PARENT_SCOPE)
  set(${extra_var} "${extra}" PARENT_SCOPE)
endfunction()
