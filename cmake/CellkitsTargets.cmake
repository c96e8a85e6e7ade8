# The shapes of target: the core libraries, and the two shapes of deliverable, shared libraries
# and console programs.
#
# ck_add_core_library(<family> SOURCES <files…> [HEADER_ONLY])
#
# Adds the static library of one core family, core/<family>/, as cellkits::<family> (an interface
# library when HEADER_ONLY). Its headers are included by their path below core/
# ("<family>/<header>.h"), by everything that links it.
#
# ck_add_library(<name> DESCRIPTION <text> SOURCES <files…> [LINK <targets…>])
#
# Adds the shared library <name> whose exported names are listed, one a line, in exports.txt
# beside its CMakeLists.txt: the only list of those names. <name>.h beside it declares them.
# From that list this generates the module-definition file on Windows and the version script on
# ELF. DESCRIPTION is the file description of its Windows version resource.

include(${CMAKE_CURRENT_LIST_DIR}/ExportList.cmake)

if(WIN32)
  # The version resources are compiled by the cross toolchain's windres.
  enable_language(RC)
endif()

# ck_add_version_resource(<target> <file type> <description>)
#
# On Windows, gives <target> a version resource: file and product version from the project's
# one version number, <description>, product name cellkits and the original file name, in the
# U.S. English, Unicode translation that VarFileInfo names. <file type> is VFT_DLL or VFT_APP.
# The resource script is a source of the target, compiled by windres; the tree's compile options
# are C++ only, so none reaches it.
function(ck_add_version_resource target file_type description)
  if(description STREQUAL "")
    message(FATAL_ERROR "${target}: every deliverable needs a DESCRIPTION for its version resource")
  endif()
  if(NOT WIN32)
    return()
  endif()
  set(CK_FILE_DESCRIPTION "${description}")
  set(CK_FILE_TYPE ${file_type})
  set(CK_INTERNAL_NAME ${target})
  if(file_type STREQUAL "VFT_DLL")
    set(CK_ORIGINAL_FILENAME ${target}.dll)
  else()
    set(CK_ORIGINAL_FILENAME ${target}.exe)
  endif()
  set(numbers ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} 0)
  list(JOIN numbers "," CK_VERSION_NUMBERS)

  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/templates/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_target_properties(${target} PROPERTIES CK_DESCRIPTION "${description}")
  set_property(GLOBAL APPEND PROPERTY CK_VERSIONED_BINARIES ${target})
endfunction()

function(ck_add_core_library family)
  cmake_parse_arguments(PARSE_ARGV 1 arg "HEADER_ONLY" "" "SOURCES")
  if(arg_HEADER_ONLY)
    add_library(ck_core_${family} INTERFACE)
    target_include_directories(ck_core_${family} INTERFACE ${PROJECT_SOURCE_DIR}/core)
  else()
    add_library(ck_core_${family} STATIC ${arg_SOURCES})
    target_include_directories(ck_core_${family} PUBLIC ${PROJECT_SOURCE_DIR}/core)
    target_link_libraries(ck_core_${family} PRIVATE cellkits::warnings)
  endif()
  add_library(cellkits::${family} ALIAS ck_core_${family})
endfunction()

function(ck_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION" "SOURCES;LINK")
  set(list_file "${CMAKE_CURRENT_SOURCE_DIR}/exports.txt")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list_file}")
  ck_read_export_list("${list_file}" names)

  add_library(${name} SHARED ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE cellkits::boundary cellkits::warnings ${arg_LINK})
  set_target_properties(${name} PROPERTIES CK_EXPORT_LIST "${list_file}"
                                           CK_EXPORT_HEADER "${CMAKE_CURRENT_SOURCE_DIR}/${name}.h")

  if(WIN32)
    # A .def file exports the undecorated names; nothing is marked dllexport, so a 32-bit DLL
    # does not also export the stdcall-decorated twin (name@16).
    list(JOIN names "\n  " body)
    set(def "${CMAKE_CURRENT_BINARY_DIR}/${name}.def")
    file(CONFIGURE OUTPUT "${def}" CONTENT "LIBRARY ${name}\nEXPORTS\n  ${body}\n" @ONLY)
    target_sources(${name} PRIVATE "${def}")
    # The file name is what a VBA Declare … Lib names: arithkit.dll, no "lib" prefix.
    set_target_properties(${name} PROPERTIES PREFIX "")
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      # The .def names the routines undecorated; let ld match them to name@N silently.
      target_link_options(${name} PRIVATE -Wl,--enable-stdcall-fixup)
    endif()
  else()
    set(body "")
    foreach(symbol IN LISTS names)
      string(APPEND body "    ${symbol};\n")
    endforeach()
    set(map "${CMAKE_CURRENT_BINARY_DIR}/${name}.map")
    file(CONFIGURE OUTPUT "${map}" CONTENT "{\n  global:\n${body}  local:\n    *;\n};\n" @ONLY)
    target_link_options(${name} PRIVATE "-Wl,--version-script=${map}")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${map}")
  endif()

  ck_add_version_resource(${name} VFT_DLL "${arg_DESCRIPTION}")
  set_property(GLOBAL APPEND PROPERTY CK_LIBRARIES ${name})
endfunction()

# ck_add_program(<name> DESCRIPTION <text> SOURCES <files…> [LINK <targets…>])
#
# Adds a console program; its golden output is tests/programs/golden/<name>.out. DESCRIPTION is
# the file description of its Windows version resource.
function(ck_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION" "SOURCES;LINK")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE cellkits::warnings ${arg_LINK})
  ck_add_version_resource(${name} VFT_APP "${arg_DESCRIPTION}")
  set_property(GLOBAL APPEND PROPERTY CK_PROGRAMS ${name})
endfunction()

# ck_write_target_list(<global property> <file>)
#
# Writes <file> with the full path of every target the global property lists, one a line: the
# programs `make demo` runs, the benchmarks `make bench` runs.
function(ck_write_target_list property file)
  get_property(targets GLOBAL PROPERTY ${property})
  list(TRANSFORM targets REPLACE "^(.+)$" "$<TARGET_FILE:\\1>")
  list(JOIN targets "\n" lines)
  file(GENERATE OUTPUT ${file} CONTENT "${lines}\n")
endfunction()
