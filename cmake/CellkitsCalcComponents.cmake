# Calc add-in components and the extensions that carry them, for hosts/calc (the cellkits
# extension) and bench/calc_floor (the benchmark's floor): the LibreOffice SDK and the office's
# type libraries, found here (CK_CALC_SDK_FOUND tells whether all of them are installed), the C++
# headers of the UNO types a component uses, the component itself, and its .oxt.

set(sdk /usr/lib/libreoffice/sdk)
find_program(CK_UNOIDL_WRITE unoidl-write PATHS ${sdk}/bin)
find_program(CK_CPPUMAKER cppumaker PATHS ${sdk}/bin)
find_file(CK_OFFICE_TYPES types.rdb PATHS /usr/lib/libreoffice/program NO_DEFAULT_PATH)
find_file(CK_OFFICE_API_TYPES offapi.rdb PATHS /usr/lib/libreoffice/program/types
          NO_DEFAULT_PATH)
find_path(CK_URE_INCLUDE_DIR sal/config.h PATHS ${sdk}/include /usr/include/libreoffice)
foreach(ure_library sal cppu cppuhelpergcc3)
  find_library(CK_URE_${ure_library} uno_${ure_library} PATHS ${sdk}/lib NO_DEFAULT_PATH)
endforeach()
if(CK_UNOIDL_WRITE AND CK_CPPUMAKER AND CK_OFFICE_TYPES AND CK_OFFICE_API_TYPES
   AND CK_URE_INCLUDE_DIR AND CK_URE_sal AND CK_URE_cppu AND CK_URE_cppuhelpergcc3)
  set(CK_CALC_SDK_FOUND TRUE)
else()
  set(CK_CALC_SDK_FOUND FALSE)
endif()

# ck_add_uno_headers(<target> TYPE_LIBRARIES <.rdb…> TYPES <type…>): the C++ headers of the
# types, written by cppumaker from the office's type libraries and the given ones (it adds the
# types they need), as an interface library that a component links to compile against them.
function(ck_add_uno_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "TYPE_LIBRARIES;TYPES")
  set(headers ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(stamp ${headers}/stamp)
  list(TRANSFORM arg_TYPES PREPEND -T OUTPUT_VARIABLE type_options)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${headers}
    COMMAND ${CK_CPPUMAKER} -Gc -O${headers} ${type_options} ${CK_OFFICE_TYPES}
            ${CK_OFFICE_API_TYPES} ${arg_TYPE_LIBRARIES}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${arg_TYPE_LIBRARIES}
    COMMENT "Generating the C++ headers of the UNO types ${target} names"
    VERBATIM)
  add_custom_target(${target}_written DEPENDS ${stamp})
  add_library(${target} INTERFACE)
  add_dependencies(${target} ${target}_written)
  target_include_directories(${target} SYSTEM INTERFACE ${headers})
endfunction()

# ck_add_calc_component(<target> <file name> <sources…>): a shared object the office loads, on
# the URE's C++ interface; every symbol it needs is in the URE or in itself, and it exports only
# the two entry points of the office's loader.
function(ck_add_calc_component target file_name)
  set(entry_points ${CMAKE_CURRENT_BINARY_DIR}/component.map)
  file(CONFIGURE OUTPUT ${entry_points} CONTENT [=[
{
  global:
    component_getFactory;
    component_getImplementationEnvironment;
  local:
    *;
};
]=])
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${file_name} PREFIX ""
                                             LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_include_directories(${target} SYSTEM PRIVATE ${CK_URE_INCLUDE_DIR})
  target_compile_definitions(${target} PRIVATE UNX GCC LINUX CPPU_ENV=gcc3
                                               HAVE_GCC_VISIBILITY_FEATURE)
  target_link_libraries(${target} PRIVATE cellkits::warnings ${CK_URE_sal} ${CK_URE_cppu}
                                          ${CK_URE_cppuhelpergcc3})
  target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--version-script=${entry_points})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${entry_points})
endfunction()

# ck_add_oxt(<target> <extension> MANIFEST <manifest.xml> COMPONENT <component target>
#            FILES <file…> [ALL]): the extension file packed from its manifest (as
# META-INF/manifest.xml), the files (each under its own name, in this order) and the component's
# shared object (last), gathered in a fresh folder on every build so that nothing stale travels;
# built by <target>, part of the default build with ALL. The target's CK_FILE is the extension.
function(ck_add_oxt target extension)
  cmake_parse_arguments(PARSE_ARGV 2 arg "ALL" "MANIFEST;COMPONENT" "FILES")
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/${target}_files)
  set(members META-INF/manifest.xml)
  foreach(file IN LISTS arg_FILES)
    get_filename_component(member ${file} NAME)
    list(APPEND members ${member})
  endforeach()
  add_custom_command(
    OUTPUT ${extension}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/META-INF
    COMMAND ${CMAKE_COMMAND} -E copy ${arg_MANIFEST} ${stage}/META-INF/manifest.xml
    COMMAND ${CMAKE_COMMAND} -E copy ${arg_FILES} $<TARGET_FILE:${arg_COMPONENT}> ${stage}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${extension}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${CMAKE_COMMAND} -E tar cf ${extension}
            --format=zip -- ${members} $<TARGET_FILE_NAME:${arg_COMPONENT}>
    DEPENDS ${arg_MANIFEST} ${arg_FILES} ${arg_COMPONENT}
    COMMENT "Packing ${extension}"
    VERBATIM)
  set(all)
  if(arg_ALL)
    set(all ALL)
  endif()
  add_custom_target(${target} ${all} DEPENDS ${extension})
  set_target_properties(${target} PROPERTIES CK_FILE ${extension})
endfunction()
