# MPFR with GMP (libmpfr-dev), natively: the reference of the power's test and of the search that
# wrote its cases (tools/). Sets CK_MPFR_LIBRARIES and CK_MPFR_INCLUDE_DIR where found, for every
# folder that needs them.
if(CMAKE_CROSSCOMPILING)
  return()
endif()
find_path(CK_MPFR_INCLUDE_DIR mpfr.h)
find_library(CK_MPFR_LIBRARY mpfr)
find_library(CK_GMP_LIBRARY gmp)
if(CK_MPFR_INCLUDE_DIR AND CK_MPFR_LIBRARY AND CK_GMP_LIBRARY)
  find_package(Threads REQUIRED)
  set(CK_MPFR_LIBRARIES ${CK_MPFR_LIBRARY} ${CK_GMP_LIBRARY} Threads::Threads)
else()
  message(STATUS "MPFR not found (libmpfr-dev): no power_mpfr_test, no power_case_search")
endif()
