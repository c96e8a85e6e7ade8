# The warnings every target of the tree is compiled with: core, libraries, programs, tests and
# benchmarks alike (third-party code, GoogleTest, is built without them).
#
# CK_WARNINGS_AS_ERRORS turns them into errors; make check and CI set it, a build by hand shows
# the warnings without failing.

option(CK_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

add_library(ck_warnings INTERFACE)
add_library(cellkits::warnings ALIAS ck_warnings)
set(ck_warning_options
  -Wall -Wextra -Wpedantic
  -Wshadow               # a local that hides another name
  -Wconversion           # an implicit conversion that can change a value
  -Wsign-conversion      # … or its signedness
  -Wmissing-declarations # a function with external linkage and no prior declaration
  -Wold-style-cast
  -Wnon-virtual-dtor
  -Wundef)
if(CK_WARNINGS_AS_ERRORS)
  list(APPEND ck_warning_options -Werror)
endif()
# C++ only: the Windows deliverables also carry a version resource, which windres compiles.
target_compile_options(ck_warnings INTERFACE "$<$<COMPILE_LANGUAGE:CXX>:${ck_warning_options}>")
