# Runs a console program and compares its standard output byte for byte with a golden file
# (Windows line ends taken as Unix ones); it must print nothing on standard error, exit with 0,
# and print the same when given arguments, which it ignores.
#
# cmake -DPROGRAM=<file> -DEXPECTED=<file> [-DEMULATOR=<cmd|arg|…>] -P …

cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" emulator "${EMULATOR}")
file(READ "${EXPECTED}" expected)

function(run_program label)
  execute_process(COMMAND ${emulator} "${PROGRAM}" ${ARGN}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  string(REPLACE "\r\n" "\n" out "${out}")
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "${label}: exit status ${rc}")
  endif()
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "${label}: wrote to standard error:\n${err}")
  endif()
  if(NOT out STREQUAL expected)
    file(WRITE "${PROGRAM}.actual.out" "${out}")
    message(FATAL_ERROR "${label}: output differs from ${EXPECTED}; "
                        "it is in ${PROGRAM}.actual.out\n"
                        "--- expected\n${expected}--- actual\n${out}")
  endif()
endfunction()

run_program("without arguments")
run_program("with arguments" --help 42 "two words")
