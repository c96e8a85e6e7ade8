# Writes what the Calc extension derives from the one list of the worksheet functions
# (hosts/worksheet_functions.json): the add-in interface that Calc reads the functions and their
# parameter types from, and the C++ table of the Insert Function texts that the component hands
# to Calc. Both are written into the build tree when the tree is configured, and again whenever
# the list changes.
#
# ck_write_function_list(<list.json> <interface.idl> <texts.h>)
#
# An argument of kind range becomes a com.sun.star.table.XCellRange parameter: Calc hands the
# component the range itself, unread, so that the component reads only the part of it the sheet
# uses and sees the error values in its cells. An argument of kind value becomes a block of cell
# values (any[][]): Calc hands over a number or a text as one cell, or the cells of a range
# given where one value belongs, and the component alone decides what it accepts. (An any
# would take the same values, but Calc lists an any argument as optional.)
#
# A result of kind array becomes a block of doubles, one of kind number a double, and one of kind
# spread an any: a double when every argument is one cell, else a block of doubles, so that a
# one-value function spreads over ranges and arrays and its one-cell calls stay plain numbers.

function(ck_json_text out json)
  string(JSON text GET "${json}" ${ARGN})
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A text as the body of a C++ string literal (the list holds no control characters).
function(ck_cpp_literal out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

function(ck_write_function_list list_file idl_file texts_file)
  file(READ "${list_file}" json)
  string(JSON function_count LENGTH "${json}" functions)
  math(EXPR last_function "${function_count} - 1")

  set(methods "")
  set(entries "")
  foreach(f RANGE ${last_function})
    ck_json_text(name "${json}" functions ${f} name)
    ck_json_text(result "${json}" functions ${f} result)
    ck_json_text(description "${json}" functions ${f} description)
    string(JSON argument_count LENGTH "${json}" functions ${f} arguments)
    math(EXPR last_argument "${argument_count} - 1")
    set(parameters "")
    set(argument_texts "")
    foreach(a RANGE ${last_argument})
      ck_json_text(argument "${json}" functions ${f} arguments ${a} name)
      ck_json_text(kind "${json}" functions ${f} arguments ${a} kind)
      ck_json_text(argument_description "${json}" functions ${f} arguments ${a} description)
      if(kind STREQUAL "range")
        set(type "com::sun::star::table::XCellRange")
      elseif(kind STREQUAL "value")
        set(type "Cells")
      else()
        message(FATAL_ERROR "${list_file}: ${name}(${argument}) has kind '${kind}', "
                            "neither range nor value")
      endif()
      list(APPEND parameters "[in] ${type} ${argument}")
      ck_cpp_literal(argument_literal "${argument}")
      ck_cpp_literal(argument_description_literal "${argument_description}")
      string(APPEND argument_texts
             "{${argument_literal}, ${argument_description_literal}}, ")
    endforeach()
    if(result STREQUAL "array")
      set(result_type "Results")
    elseif(result STREQUAL "number")
      set(result_type "double")
    elseif(result STREQUAL "spread")
      set(result_type "any")
    else()
      message(FATAL_ERROR "${list_file}: ${name} has result '${result}', neither array, number "
                          "nor spread")
    endif()
    list(JOIN parameters ", " parameter_list)
    string(APPEND methods "    ${result_type} ${name}(${parameter_list});\n")
    ck_cpp_literal(name_literal "${name}")
    ck_cpp_literal(description_literal "${description}")
    string(APPEND entries "    {${name_literal}, ${description_literal}, ${argument_count}, "
                          "{${argument_texts}}},\n")
  endforeach()

  file(CONFIGURE OUTPUT "${idl_file}" @ONLY CONTENT [=[
// The worksheet functions of the cellkits extension for LibreOffice Calc, as a Calc add-in
// interface; written by the build from hosts/worksheet_functions.json. Each method is named as
// the function a user types, each parameter as the argument the Insert Function dialog shows.

#include <com/sun/star/table/XCellRange.idl>
#include <com/sun/star/uno/XInterface.idl>

module cellkits {

/// The cell values of a value argument: a row of values for each row of the range or array.
typedef sequence< sequence< any > > Cells;
/// A block of results: a row of values for each row of the result.
typedef sequence< sequence< double > > Results;

interface XWorksheetFunctions : com::sun::star::uno::XInterface
{
@methods@};

};
]=])

  file(CONFIGURE OUTPUT "${texts_file}" @ONLY CONTENT [=[
// The Insert Function texts of the cellkits worksheet functions, as the Calc component hands
// them to Calc; written by the build from hosts/worksheet_functions.json.
#ifndef CELLKITS_CALC_FUNCTION_TEXTS_H
#define CELLKITS_CALC_FUNCTION_TEXTS_H

namespace cellkits::calc {

struct Argument_Text {
    const char* name;
    const char* description;
};

struct Function_Text {
    const char* name;
    const char* description;
    int argument_count;
    Argument_Text arguments[3];
};

inline constexpr Function_Text FUNCTION_TEXTS[] = {
@entries@};

}  // namespace cellkits::calc

#endif
]=])
endfunction()

# ck_write_extension_description(<list.json> <description.txt>)
#
# The extension's description as the Extension Manager shows it: what the functions do, then
# every function's name, from the one list.
function(ck_write_extension_description list_file description_file)
  file(READ "${list_file}" json)
  string(JSON function_count LENGTH "${json}" functions)
  math(EXPR last_function "${function_count} - 1")
  set(names "")
  foreach(f RANGE ${last_function})
    ck_json_text(name "${json}" functions ${f} name)
    list(APPEND names ${name})
  endforeach()
  list(JOIN names ", " name_text)
  file(CONFIGURE OUTPUT "${description_file}" CONTENT
       "Worksheet functions over the cellkits native routines: linear systems by Gauss-Jordan \
elimination, row totals and column means of tables, sums and means of series, sinking-fund \
payments and schedules, the enthalpy of water and ethanol, and powers. The functions: \
${name_text}.\n")
endfunction()
