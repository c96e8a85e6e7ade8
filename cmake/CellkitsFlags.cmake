# Compiler and linker settings shared by every target of every build tree.
#
# Results must be bit-identical on Linux, 32-bit and 64-bit Windows, so the floating-point flags
# are fixed here once for everything, test code and third-party test frameworks included.

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  # What users run is the optimised build; CMake's Release is -O3, which also vectorises the
  # element-wise loops (GCC 12 at -O2 does not).
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# No fused multiply-add: contracting a*b+c into one rounding changes results between targets.
# These are C++ options; the version resources are compiled by windres, which knows none of them.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-ffp-contract=off>)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
  # Round every intermediate to double in SSE registers; x87 extended precision would round
  # twice and differ from the 64-bit targets.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-msse2> $<$<COMPILE_LANGUAGE:CXX>:-mfpmath=sse>)
endif()

if(WIN32)
  # The C99 printf of the MinGW-w64 runtime, not msvcrt's, so that "%lf", infinities and NaN
  # print exactly as on Linux.
  add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
  # The GCC, C++ and threads runtimes are linked in: a DLL needs nothing beside the system DLLs.
  add_link_options(-static)
endif()

# Shared libraries are built from static core libraries, so all code is position independent.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# ELF exports only what the boundary marks visible (and the version script lists).
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  # Programs, test programs included, start with the x87 unit at 53-bit precision, as a
  # spreadsheet host runs the DLLs; MinGW's default start-up selects 64 bits. Only the C
  # library's own x87 code (pow) depends on it: everything compiled here computes in SSE2.
  find_file(CK_CRT_FP8 CRT_fp8.o PATHS /usr/${CK_MINGW_TRIPLE}/lib NO_DEFAULT_PATH REQUIRED)
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${CK_CRT_FP8}>")
endif()
