# The vector units the elimination kernels are compiled for, narrowest first: the one list of
# them. Included by the top-level CMakeLists.txt, so that every folder reads the same list:
# core/solve compiles the kernels once per unit with its flags and writes the kernel table's rows
# from it (lanes/vector_units.h), and the tests run each unit's row on a processor that has it.
#
# ck_vector_unit(<name> LANES <doubles a vector> CPUINFO <flag> [FLAGS <compiler flags…>]
#                [MODELS <QEMU processor models…>] [OPTION <option> <description>]
#                [NARROWER <unit> BELOW <equations>])
#
# <name> is the unit's name in lower case; core/lanes/lanes_<name>.h holds its vector types, its
# register count and its processor test. CPUINFO is the flag Linux lists in /proc/cpuinfo for a
# processor (and kernel) that runs the unit: what the build machine is asked. MODELS are
# processor models of QEMU's user-mode emulator that have the unit and no wider one, under which
# the tests run the unit's kernels through the processor check itself. A unit with an OPTION is
# built only when the option is on; the option's default is on where the build machine's processor
# runs the unit, so that make check runs the unit's kernels on the processor itself, and off
# elsewhere (a unit that neither the processor nor an emulator of make check runs is not built by
# default). NARROWER: systems of fewer than BELOW equations take that unit's kernels, where the
# wider vectors do not pay (bench/vector_unit_bench.cpp measures each size; make bench prints it).

set(CK_VECTOR_UNITS "")

# Whether the build machine's processor runs the unit whose /proc/cpuinfo flag is <flag>.
function(ck_build_machine_has flag result)
  set(${result} OFF PARENT_SCOPE)
  if(EXISTS /proc/cpuinfo)
    file(STRINGS /proc/cpuinfo flags REGEX "^flags[ \t]*:" LIMIT_COUNT 1)
    if(" ${flags} " MATCHES " ${flag} ")
      set(${result} ON PARENT_SCOPE)
    endif()
  endif()
endfunction()

function(ck_vector_unit name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LANES;CPUINFO;NARROWER;BELOW" "FLAGS;MODELS;OPTION")
  ck_build_machine_has(${arg_CPUINFO} here)
  if(arg_OPTION)
    list(GET arg_OPTION 0 unit_option)
    list(GET arg_OPTION 1 description)
    option(${unit_option} "${description}" ${here})
    if(NOT ${unit_option})
      return()
    endif()
  endif()
  set(CK_VECTOR_UNITS ${CK_VECTOR_UNITS} ${name} PARENT_SCOPE)
  foreach(field LANES FLAGS MODELS NARROWER BELOW)
    set(CK_UNIT_${name}_${field} "${arg_${field}}" PARENT_SCOPE)
  endforeach()
  set(CK_UNIT_${name}_HERE ${here} PARENT_SCOPE)
endfunction()

# Nehalem has no AVX at all, so an instruction of a wider unit stops it; SandyBridge has AVX
# but not AVX2, where a processor test that asked for AVX alone would choose AVX2.
ck_vector_unit(sse2 LANES 2 CPUINFO sse2 MODELS Nehalem SandyBridge)
# The wider units are x86's: WebAssembly (wasm32) has the two-lane vectors alone.
if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "wasm32")
  ck_vector_unit(avx2 LANES 4 CPUINFO avx2 FLAGS -mavx2 MODELS Haswell-noTSX)
  # QEMU's emulator (Debian's qemu-user 7.2, TCG) has no AVX-512: only a processor runs its
  # kernels, so they are built by default only where the build machine has it. They serve from
  # 100 equations on, in the caller's array, where they measured faster than AVX2's at every
  # size; below, in a work area, AVX2's serve: there AVX-512's measured slower below 32
  # equations and little faster up to 99 (make bench prints the ratios), and their larger
  # frames beside the work matrix would take the solve past the stack it is held to.
  ck_vector_unit(avx512 LANES 8 CPUINFO avx512f FLAGS -mavx512f NARROWER avx2 BELOW 100
                 OPTION CK_AVX512 "The AVX-512 kernels (default: where this processor has them)")
endif()

# The widest unit of this build that the build machine's processor runs: the one the processor
# check must choose when the tests run here.
set(CK_WIDEST_UNIT_HERE "")
foreach(unit IN LISTS CK_VECTOR_UNITS)
  if(CK_UNIT_${unit}_HERE)
    set(CK_WIDEST_UNIT_HERE ${unit})
  endif()
endforeach()
