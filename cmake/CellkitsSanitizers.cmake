# Sanitizer and fuzzing builds of the native tree.
#
# CK_SANITIZE names the sanitizers every target of the tree is built with, the libraries and
# the tests alike, as -fsanitize takes them ("address,undefined", "thread"). Any finding stops
# the program at once (-fno-sanitize-recover=all), so a test that provokes one fails.
#
# CK_FUZZ builds the fuzz targets with libFuzzer (clang only): every target of the tree also gets
# libFuzzer's coverage counters, so that the fuzzer sees which paths inside an export an input
# reached; the fuzz programs are linked with libFuzzer's driver.

set(CK_SANITIZE "" CACHE STRING "Sanitizers every target is built with, as -fsanitize takes them")
option(CK_FUZZ "Build the fuzz targets with libFuzzer (clang)" OFF)

if(CK_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "CK_FUZZ needs clang, whose libFuzzer drives the fuzz targets")
endif()

if(CK_SANITIZE)
  # -g and frame pointers: the reports name files, lines and every frame.
  add_compile_options(-fsanitize=${CK_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer
                      -g)
  add_link_options(-fsanitize=${CK_SANITIZE})
endif()

if(CK_FUZZ)
  # libFuzzer's coverage counters, without its tracing of every comparison: the routines'
  # loops compare their index on every element, and the inputs choose counts and values from
  # tables, not by matching constants.
  add_compile_options(-fsanitize-coverage=inline-8bit-counters,pc-table,indirect-calls)
endif()
