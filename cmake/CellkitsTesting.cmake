# Test helpers: GoogleTest programs, the export and import checks of a library, and golden
# tests of a console program. Every test is added with add_test(NAME …) so that on the Windows
# targets CTest runs it through the Wine emulator set here.

# The checks that the tests run as scripts live with the tests of their kind.
set(CK_TESTS_DIR ${PROJECT_SOURCE_DIR}/tests)

if(WIN32 AND CMAKE_CROSSCOMPILING)
  # Set before any target exists: targets take their emulator from this variable.
  set(CK_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CK_WINE_PREFIX})
endif()

# Properties every test shares: on Wine, the prefix and its services come up first, once.
function(ck_test_properties name)
  if(CK_WINE_PREFIX)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ck_wine)
  endif()
endfunction()

# The fixture that prepares the Wine prefix; call once, in the tests directory.
function(ck_add_wine_fixture)
  if(CK_WINE_PREFIX)
    add_test(NAME wine.prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --prepare)
    set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP ck_wine)
  endif()
endfunction()

# ck_add_gtest(<name> SOURCES <files…> [LIBRARIES <libraries loaded at run time…>]
#              [LINK <targets…>] [ARGS <arguments…>] [OWN_MAIN] [NO_TEST])
#
# A GoogleTest program; OWN_MAIN when it has its own main instead of GoogleTest's. LIBRARIES are
# built before it, into the same directory; the test loads them from there by full path, never
# links them. NO_TEST builds the program only, for tests added with other arguments.
function(ck_add_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OWN_MAIN;NO_TEST" "" "SOURCES;LIBRARIES;LINK;ARGS")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ck_test_support cellkits::warnings ${arg_LINK})
  if(NOT arg_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(arg_LIBRARIES)
    add_dependencies(${name} ${arg_LIBRARIES})
  endif()
  if(NOT arg_NO_TEST)
    add_test(NAME ${name} COMMAND ${name} ${arg_ARGS})
    ck_test_properties(${name})
  endif()
endfunction()

# QEMU's user-mode emulator, which runs the native tests on processor models that lack the
# wider vector units of this processor (Debian's qemu-user).
if(NOT CMAKE_CROSSCOMPILING AND NOT CK_SANITIZE AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  find_program(CK_QEMU qemu-x86_64)
  if(NOT CK_QEMU)
    message(STATUS "qemu-x86_64 not found (qemu-user): no emulated tests of the vector units")
  endif()
endif()

# ck_add_unit_tests(<test> [ARGS <arguments…>] [CHOICE_ARGS <arguments…>])
#
# The GoogleTest program <test>, already added as a test, run once more under QEMU for each vector
# unit of the build (core/lanes/vector_units.cmake), as <test>.<unit>.<model>, with the unit's
# first processor model, which has the unit and no wider one: the processor check itself chooses
# the unit's row of the kernel table and the tests run it. ARGS: for those runs (a filter that
# keeps them short: the emulator takes many times as long). The unit's further models only ask
# the check which unit it chooses, with CHOICE_ARGS (not run without them).
# CK_EXPECTED_VECTOR_UNIT tells the tests which unit the check must choose; the native run is
# told the widest unit of the build that this processor has.
function(ck_add_unit_tests test)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ARGS;CHOICE_ARGS")
  if(CK_WIDEST_UNIT_HERE)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
                 CK_EXPECTED_VECTOR_UNIT=${CK_WIDEST_UNIT_HERE})
  endif()
  if(NOT CK_QEMU)
    return()
  endif()
  foreach(unit IN LISTS CK_VECTOR_UNITS)
    set(args ${arg_ARGS})
    foreach(model IN LISTS CK_UNIT_${unit}_MODELS)
      set(name ${test}.${unit}.${model})
      add_test(NAME ${name} COMMAND ${CK_QEMU} -cpu ${model} $<TARGET_FILE:${test}> ${args})
      set_tests_properties(${name} PROPERTIES ENVIRONMENT CK_EXPECTED_VECTOR_UNIT=${unit})
      if(NOT arg_CHOICE_ARGS)
        break()
      endif()
      set(args ${arg_CHOICE_ARGS})
    endforeach()
  endforeach()
endfunction()

# The checks every library gets: its header declares exactly its export list, its real export
# table is exactly that list; on Windows it imports only system DLLs; it takes no pow from the C
# library; it loads and unloads silently.
function(ck_add_library_checks library)
  get_target_property(list_file ${library} CK_EXPORT_LIST)
  get_target_property(header ${library} CK_EXPORT_HEADER)
  add_test(NAME ${library}.header
           COMMAND ${CMAKE_COMMAND} -DHEADER=${header} -DEXPORT_LIST=${list_file}
                   -P ${CK_TESTS_DIR}/libraries/check_header.cmake)
  if(WIN32)
    set(format pe)
    set(tool ${CMAKE_OBJDUMP})
  else()
    set(format elf)
    set(tool ${CMAKE_NM})
  endif()
  add_test(NAME ${library}.exports
           COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${library}> -DEXPORT_LIST=${list_file}
                   -DFORMAT=${format} -DTOOL=${tool}
                   -P ${CK_TESTS_DIR}/libraries/check_exports.cmake)
  if(WIN32)
    ck_add_import_check(${library})
  endif()
  add_test(NAME ${library}.no_c_pow
           COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${library}> -DFORMAT=${format}
                   -DTOOL=${tool} -P ${CK_TESTS_DIR}/libraries/check_no_pow.cmake)
  add_test(NAME ${library}.lifecycle COMMAND library_lifecycle_test ${library})
  ck_test_properties(${library}.lifecycle)
endfunction()

function(ck_add_import_check target)
  add_test(NAME ${target}.imports
           COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:${target}> -DTOOL=${CMAKE_OBJDUMP}
                   -P ${CK_TESTS_DIR}/libraries/check_imports.cmake)
endfunction()

# The golden test of console program <program>: its output is exactly
# tests/programs/golden/<program>.out.
function(ck_add_golden_test program)
  set(expected ${PROJECT_SOURCE_DIR}/tests/programs/golden/${program}.out)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "|" emulator)
  add_test(NAME ${program}.golden
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DEXPECTED=${expected}
                   "-DEMULATOR=${emulator}" -P ${CK_TESTS_DIR}/programs/run_golden.cmake)
  ck_test_properties(${program}.golden)
  if(WIN32)
    ck_add_import_check(${program})
  endif()
endfunction()

# Debian's Python 3, which the checks of the VBA modules, the version resources and the release
# package run (the last two read PE files with python3-pefile). The first python3 on a PATH may
# be another installation, without Debian's modules.
set(CK_PYTHON /usr/bin/python3
    CACHE FILEPATH "Debian's Python 3 with python3-pefile, for the tests")

# The Python checks share the reading of export lists (tests/support/export_list.py).
function(ck_python_test_properties name)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT PYTHONPATH=${CK_TESTS_DIR}/support)
endfunction()

# The VBA modules of hosts/vba/: their generated lists (the DLLs, the Declares, the Insert
# Function texts) equal to what hosts/vba/generate_lists.py writes from the libraries' export
# lists and headers and hosts/worksheet_functions.json, and what the hand-written code must do
# checked on its text. They are sources, the same for every target, so one tree checks them;
# two more tests make the faults the check and the generator are for and require each named.
# The target ck_vba_lists writes the generated lists into the modules.
function(ck_add_vba_check)
  get_property(libraries GLOBAL PROPERTY CK_LIBRARIES)
  set(generator ${PROJECT_SOURCE_DIR}/hosts/vba/generate_lists.py)
  add_test(NAME vba.generated_lists
           COMMAND ${CK_PYTHON} ${generator} ${PROJECT_SOURCE_DIR} check ${libraries})
  add_test(NAME vba.generator_refuses_faults
           COMMAND ${CK_PYTHON} ${CK_TESTS_DIR}/hosts/vba/generate_lists_test.py
                   ${PROJECT_SOURCE_DIR} ${libraries})
  add_custom_target(ck_vba_lists
                    COMMAND ${CK_PYTHON} ${generator} ${PROJECT_SOURCE_DIR} write ${libraries}
                    COMMENT "Writing the generated lists of the VBA modules")
  add_test(NAME vba.declarations
           COMMAND ${CK_PYTHON} ${CK_TESTS_DIR}/hosts/vba/check_vba_modules.py
                   ${PROJECT_SOURCE_DIR})
  ck_python_test_properties(vba.declarations)
  add_test(NAME vba.check_finds_faults
           COMMAND ${CK_PYTHON} ${CK_TESTS_DIR}/hosts/vba/check_vba_modules_test.py
                   ${PROJECT_SOURCE_DIR})
  ck_python_test_properties(vba.check_finds_faults)
endfunction()

# The VBA modules' own code run from cells in LibreOffice Basic's VBA mode, over the built shared
# objects, in one headless office (tests/hosts/vba/vba_modules_run_test.py). Besides the office
# it needs the office's Python script provider (Debian: libreoffice-script-provider-python),
# through which the Declares' stand-ins call the libraries.
function(ck_add_vba_run_test)
  get_filename_component(office_program ${CK_SOFFICE} REALPATH)
  get_filename_component(office_program ${office_program} DIRECTORY)
  if(NOT ck_office_drivable OR NOT EXISTS ${office_program}/pythonscript.py)
    message(STATUS "VBA modules' run test not added: needs soffice, timeout, /usr/bin/python3 "
                   "with the uno module and the office's Python script provider (Debian: "
                   "libreoffice-calc-nogui, python3-uno, libreoffice-script-provider-python)")
    return()
  endif()
  set(limit_seconds 120)
  add_test(NAME vba.modules_run
           COMMAND ${CK_TIMEOUT} --kill-after=10 ${limit_seconds}
                   ${CK_OFFICE_PYTHON} ${CK_TESTS_DIR}/hosts/vba/vba_modules_run_test.py
                   ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/bin
                   ${CMAKE_CURRENT_BINARY_DIR}/vba_run)
  ck_python_test_properties(vba.modules_run)
  math(EXPR ctest_limit "${limit_seconds} + 30")
  set_tests_properties(vba.modules_run PROPERTIES TIMEOUT ${ctest_limit})
endfunction()

# Windows: the version resource of every library and program, read back from the built files.
function(ck_add_version_resource_check)
  get_property(libraries GLOBAL PROPERTY CK_LIBRARIES)
  get_property(programs GLOBAL PROPERTY CK_PROGRAMS)
  set(lines "")
  foreach(target IN LISTS libraries programs)
    string(APPEND lines "$<TARGET_FILE:${target}>\t$<TARGET_PROPERTY:${target},CK_DESCRIPTION>\n")
  endforeach()
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/version_resources.txt)
  file(GENERATE OUTPUT ${list_file} CONTENT "${lines}")
  add_test(NAME version_resources
           COMMAND ${CK_PYTHON} ${CK_TESTS_DIR}/packaging/check_version_resources.py
                   ${PROJECT_VERSION}
                   ${list_file})
endfunction()

# Windows: workbook_loading_test, run in the layout a user unpacks. The program stands alone in
# workbook_loading/ (the host's folder); the build copies the ten DLLs into
# workbook_loading/book/win32 or win64 (the workbook's folder) and builds, with the other
# bitness's cross compiler, a solvekit.dll for the other one. Beside them: a copy of solvekit.dll
# in other_book/win32 or win64 (a second workbook's folder), and in book/ a DLL whose own
# dependency is not there.
function(ck_add_workbook_loading_test)
  get_property(libraries GLOBAL PROPERTY CK_LIBRARIES)
  set(folder ${PROJECT_BINARY_DIR}/workbook_loading)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(own win64)
    set(other win32)
    set(other_triple i686-w64-mingw32)
  else()
    set(own win32)
    set(other win64)
    set(other_triple x86_64-w64-mingw32)
  endif()
  find_program(CK_OTHER_BITNESS_CXX ${other_triple}-g++-posix REQUIRED)

  set(copies "")
  foreach(library IN LISTS libraries)
    list(APPEND copies ${folder}/book/${own}/${library}.dll)
  endforeach()
  set(sources "")
  foreach(library IN LISTS libraries)
    list(APPEND sources $<TARGET_FILE:${library}>)
  endforeach()
  add_custom_command(OUTPUT ${copies}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/book/${own}
                     COMMAND ${CMAKE_COMMAND} -E copy ${sources} ${folder}/book/${own}
                     DEPENDS ${libraries}
                     COMMENT "Laying the DLLs out beside a workbook")
  set(probe_source ${CK_TESTS_DIR}/hosts/vba/other_bitness_probe.cpp)
  set(probe ${folder}/book/${other}/solvekit.dll)
  add_custom_command(OUTPUT ${probe}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/book/${other}
                     COMMAND ${CK_OTHER_BITNESS_CXX} -shared -static -o ${probe} ${probe_source}
                     DEPENDS ${probe_source}
                     COMMENT "Building a solvekit.dll of the other bitness")
  set(second_copy ${folder}/other_book/${own}/solvekit.dll)
  add_custom_command(OUTPUT ${second_copy}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/other_book/${own}
                     COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:solvekit> ${second_copy}
                     DEPENDS solvekit
                     COMMENT "Laying solvekit.dll out beside a second workbook")
  set(dependency_source ${CK_TESTS_DIR}/hosts/vba/missing_dependency_probe.cpp)
  set(scratch ${CMAKE_CURRENT_BINARY_DIR}/missing_dependency)
  set(needs_absent ${folder}/book/${own}/needs_absent.dll)
  add_custom_command(OUTPUT ${needs_absent}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${scratch} ${folder}/book/${own}
                     COMMAND ${CMAKE_CXX_COMPILER} -shared -static -DCK_ABSENT_DEPENDENCY
                             -o ${scratch}/cellkits_absent.dll ${dependency_source}
                             -Wl,--out-implib,${scratch}/libcellkits_absent.a
                     COMMAND ${CMAKE_CXX_COMPILER} -shared -static -o ${needs_absent}
                             ${dependency_source} ${scratch}/libcellkits_absent.a
                     DEPENDS ${dependency_source}
                     COMMENT "Building a DLL whose dependency is missing")
  add_custom_target(ck_workbook_folder ALL
                    DEPENDS ${copies} ${probe} ${second_copy} ${needs_absent})

  ck_add_gtest(workbook_loading_test SOURCES ${CK_TESTS_DIR}/hosts/vba/workbook_loading_test.cpp
               OWN_MAIN NO_TEST)
  set_target_properties(workbook_loading_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${folder})
  add_dependencies(workbook_loading_test ck_workbook_folder)
  add_test(NAME workbook_loading_test COMMAND workbook_loading_test ${libraries})
  ck_test_properties(workbook_loading_test)
endfunction()

# The release package of this tree's kind, made with CPack into a scratch folder, unpacked and
# checked. The Windows zip takes the binaries of both Windows trees, so the win64 tree checks it
# (make check builds it after the win32 tree); the native tree checks the Linux tarball.
function(ck_add_release_package_check)
  if(WIN32 AND NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
    return()
  endif()
  if(WIN32)
    set(kind windows)
  else()
    set(kind linux)
  endif()
  get_property(libraries GLOBAL PROPERTY CK_LIBRARIES)
  get_property(programs GLOBAL PROPERTY CK_PROGRAMS)
  list(JOIN libraries "," library_names)
  list(JOIN programs "," program_names)
  # The README.txt this tree writes (ck_write_user_readme in CellkitsPackaging.cmake).
  set(readme ${PROJECT_BINARY_DIR}/README.txt)
  # The Calc extension, where the tree builds it, goes into the Linux tarball.
  set(calc_extension "")
  if(TARGET ck_calc_extension)
    get_target_property(calc_extension ck_calc_extension CK_FILE)
    get_filename_component(calc_extension ${calc_extension} NAME)
  endif()
  add_test(NAME release_package.${kind}
           COMMAND ${CK_PYTHON} ${CK_TESTS_DIR}/packaging/check_release_package.py ${kind}
                   ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR}/CPackConfig.cmake
                   ${CMAKE_CURRENT_BINARY_DIR}/release_package ${PROJECT_SOURCE_DIR}
                   ${PROJECT_VERSION} ${library_names} ${program_names} ${readme}
                   ${calc_extension})
  ck_python_test_properties(release_package.${kind})
endfunction()
