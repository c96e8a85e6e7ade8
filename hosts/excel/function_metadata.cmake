# Writes what the Excel add-in derives from the one list of the worksheet functions
# (hosts/worksheet_functions.json), when the tree is configured and again whenever the list
# changes: the custom functions' metadata that Excel registers the functions from, the list as a
# script for the add-in's JavaScript, and the same functions declared in JSDoc, from which the
# tests have custom-functions-metadata write its own metadata to compare.
#
# A function's id is its name (CKSOLVE); the name Excel shows is the name without CK, under the
# add-in's namespace CK, so that a user types =CK.SOLVE(A1:D3). Every argument is of type any,
# so that texts, empty cells and error values reach the function (allowErrorForDataTypeAny) and
# the rules are the cell functions', not Excel's conversions. A range argument is a matrix; a
# value argument is a scalar, except in the functions whose result is spread (CKPOWER,
# CKPAYMENT, the enthalpies): those take matrices and spread over them element by element, and
# return a matrix. What is the default (a scalar, a result of
# type any) is left unwritten, as custom-functions-metadata leaves it.
#
# ck_write_addin_metadata(<list.json> <functions.json> <function_list.js> <declarations.js>)
# ck_check_addin_url(<url>): stops the configuration unless <url> is a plain https:// URL.

# A text as a JSON string (the list holds no control characters).
function(ck_json_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# The metadata entry of function f and its JSDoc declaration (entry_out, declaration_out).
function(ck_function_metadata entry_out declaration_out list_file json f)
  string(JSON name GET "${json}" functions ${f} name)
  string(JSON result GET "${json}" functions ${f} result)
  string(JSON description GET "${json}" functions ${f} description)
  string(COMPARE EQUAL "${result}" "spread" spreads)
  string(REGEX REPLACE "^CK" "" shown_name "${name}")
  ck_json_string(id_json "${name}")
  ck_json_string(name_json "${shown_name}")
  ck_json_string(description_json "${description}")
  set(entry "{\"id\": ${id_json}, \"name\": ${name_json}, \"parameters\": []}")
  string(JSON entry SET "${entry}" description "${description_json}")

  string(JSON argument_count LENGTH "${json}" functions ${f} arguments)
  math(EXPR last_argument "${argument_count} - 1")
  set(parameter_names "")
  set(parameter_tags "")
  foreach(a RANGE ${last_argument})
    string(JSON argument GET "${json}" functions ${f} arguments ${a} name)
    string(JSON kind GET "${json}" functions ${f} arguments ${a} kind)
    string(JSON argument_text GET "${json}" functions ${f} arguments ${a} description)
    if(NOT kind MATCHES "^(range|value)$")
      message(FATAL_ERROR "${list_file}: ${name}(${argument}) has kind '${kind}', "
                          "neither range nor value")
    endif()
    ck_json_string(argument_json "${argument}")
    ck_json_string(argument_text_json "${argument_text}")
    set(parameter "{\"name\": ${argument_json}, \"type\": \"any\"}")
    string(JSON parameter SET "${parameter}" description "${argument_text_json}")
    set(jsdoc_type "any")
    if(kind STREQUAL "range" OR spreads)
      string(JSON parameter SET "${parameter}" dimensionality "\"matrix\"")
      set(jsdoc_type "any[][]")
    endif()
    string(JSON entry SET "${entry}" parameters ${a} "${parameter}")
    list(APPEND parameter_names "${argument}")
    string(APPEND parameter_tags " * @param {${jsdoc_type}} ${argument} ${argument_text}\n")
  endforeach()

  if(NOT result MATCHES "^(array|number|spread)$")
    message(FATAL_ERROR "${list_file}: ${name} has result '${result}', "
                        "not array, number or spread")
  endif()
  if(result STREQUAL "array" OR spreads)
    string(JSON entry SET "${entry}" result "{\"dimensionality\": \"matrix\"}")
    set(jsdoc_result "any[][]")
  else()
    string(JSON entry SET "${entry}" result "{}")
    set(jsdoc_result "any")
  endif()

  list(JOIN parameter_names ", " parameter_list)
  set(${entry_out} "${entry}" PARENT_SCOPE)
  string(CONCAT declaration
         "/**\n * ${description}\n * @customfunction ${name} ${shown_name}\n${parameter_tags}"
         " * @returns {${jsdoc_result}}\n */\nfunction ${name}(${parameter_list}) {}\n\n")
  set(${declaration_out} "${declaration}" PARENT_SCOPE)
endfunction()

function(ck_write_addin_metadata list_file metadata_file list_script declarations_file)
  file(READ "${list_file}" json)
  string(JSON function_count LENGTH "${json}" functions)
  math(EXPR last_function "${function_count} - 1")
  set(metadata "{\"allowErrorForDataTypeAny\": true, \"functions\": []}")
  set(declarations "")
  foreach(f RANGE ${last_function})
    ck_function_metadata(entry declaration "${list_file}" "${json}" ${f})
    string(JSON metadata SET "${metadata}" functions ${f} "${entry}")
    string(APPEND declarations "${declaration}")
  endforeach()

  file(WRITE "${metadata_file}" "${metadata}\n")
  file(WRITE "${list_script}"
       "// The worksheet functions of the cellkits add-in, written by the build from\n"
       "// hosts/worksheet_functions.json.\nvar CELLKITS_FUNCTIONS = ${json};\n")
  file(WRITE "${declarations_file}"
       "// The worksheet functions of the cellkits add-in declared in JSDoc, written by the "
       "build\n// from hosts/worksheet_functions.json for custom-functions-metadata to read.\n\n"
       "${declarations}")
endfunction()

# The URL the manifest names the add-in's files by: https, a host name or address, an optional
# port and path, and nothing that would need escaping in XML or a URL.
function(ck_check_addin_url url)
  if(NOT url MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~/-]*)?$" OR url MATCHES "/$")
    message(FATAL_ERROR "CK_ADDIN_URL '${url}' is not an https:// URL of letters, digits and "
                        "the characters . _ ~ / - without a trailing slash")
  endif()
endfunction()
