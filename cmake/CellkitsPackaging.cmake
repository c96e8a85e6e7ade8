# What each tree installs, and the CPack configuration of the release packages `make dist`
# writes (scripts/dist.sh).
#
# Native tree: cellkits-<version>-linux.tar.gz holds everything the tree's install() rules
# install, whatever their component: the shared objects in lib/, their headers in include/, the
# programs in bin/, README.txt (from hosts/calc/README.txt.in) and LICENSE, and any other file a
# rule adds (the LibreOffice Calc extension and its install script, at the top).
#
# Windows trees: each installs its DLLs and programs into win32/ or win64/ (component binaries)
# and the files a spreadsheet user reads into the top (component spreadsheet): the VBA modules in
# vba/ (from hosts/vba/), README.txt (from hosts/vba/README.txt.in) and LICENSE.
#
# Each README is written by scripts/user_texts.py from its template, the one list of the
# worksheet functions and the programs' golden outputs. cellkits-<version>-windows.zip takes the
# binaries of both Windows trees (CK_WIN32_TREE and CK_WIN64_TREE, one of them this tree) and this
# tree's spreadsheet files. It has no top folder: unpacked in a workbook's folder, win32\ and
# win64\ land where the VBA loader looks for them.

# A package is made from trees already built (scripts/dist.sh builds them first). CPack runs
# each tree's preinstall target; without this, that would build the whole tree, and a package
# check in a running ctest would start a build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

get_property(ck_libraries GLOBAL PROPERTY CK_LIBRARIES)
get_property(ck_programs GLOBAL PROPERTY CK_PROGRAMS)

set(CPACK_PACKAGE_NAME cellkits)
set(CPACK_PACKAGE_VENDOR "the cellkits developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

# ck_write_user_readme(<template> <host>): README.txt in this tree, filled from the template
# (host excel or calc), rewritten when the template, the function list or a golden output changes.
function(ck_write_user_readme template host)
  set(readme ${PROJECT_BINARY_DIR}/README.txt)
  file(GLOB golden_outputs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/programs/golden/*.out)
  set(writer ${PROJECT_SOURCE_DIR}/scripts/user_texts.py)
  add_custom_command(
    OUTPUT ${readme}
    COMMAND ${CK_PYTHON} ${writer} readme ${template} ${readme} ${host}
    DEPENDS ${writer} ${template} ${PROJECT_SOURCE_DIR}/hosts/worksheet_functions.json
            ${golden_outputs}
    COMMENT "Writing the package's README.txt"
    VERBATIM)
  add_custom_target(ck_user_readme ALL DEPENDS ${readme})
  set_target_properties(ck_user_readme PROPERTIES CK_FILE ${readme})
endfunction()

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ck_windows_folder win64)
  else()
    set(ck_windows_folder win32)
  endif()
  # The DLLs are RUNTIME files on Windows; their import libraries are for C linkers, not for
  # workbooks, and go into no package.
  install(TARGETS ${ck_libraries} ${ck_programs}
          RUNTIME DESTINATION ${ck_windows_folder} COMPONENT binaries
          ARCHIVE DESTINATION lib COMPONENT import_libraries EXCLUDE_FROM_ALL)
  file(GLOB ck_vba_modules CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/hosts/vba/*.bas)
  install(FILES ${ck_vba_modules} DESTINATION vba COMPONENT spreadsheet)
  ck_write_user_readme(${PROJECT_SOURCE_DIR}/hosts/vba/README.txt.in excel)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION . COMPONENT spreadsheet)

  # The two Windows trees, by default the win32 and win64 presets' trees beside this one.
  get_filename_component(ck_trees ${PROJECT_BINARY_DIR} DIRECTORY)
  foreach(bits 32 64)
    if(ck_windows_folder STREQUAL "win${bits}")
      set(CK_WIN${bits}_TREE ${PROJECT_BINARY_DIR})
    else()
      set(CK_WIN${bits}_TREE ${ck_trees}/win${bits} CACHE PATH
          "The win${bits} build tree whose binaries the Windows zip takes")
    endif()
  endforeach()

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME cellkits-${PROJECT_VERSION}-windows)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${CK_WIN32_TREE};cellkits;binaries;/"
      "${CK_WIN64_TREE};cellkits;binaries;/"
      "${PROJECT_BINARY_DIR};cellkits;spreadsheet;/")
else()
  install(TARGETS ${ck_libraries} LIBRARY DESTINATION lib COMPONENT binaries)
  install(TARGETS ${ck_programs} RUNTIME DESTINATION bin COMPONENT binaries)
  # A C or C++ caller's headers: each library's, and the export macros they include.
  foreach(library IN LISTS ck_libraries)
    get_target_property(header ${library} CK_EXPORT_HEADER)
    install(FILES ${header} DESTINATION include COMPONENT binaries)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/boundary/cellkits_export.h DESTINATION include
          COMPONENT binaries)
  ck_write_user_readme(${PROJECT_SOURCE_DIR}/hosts/calc/README.txt.in calc)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .
          COMPONENT binaries)

  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME cellkits-${PROJECT_VERSION}-linux)
  # Every component of this tree, so that an install() rule added anywhere lands in the tarball.
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};cellkits;ALL;/")
endif()

include(CPack)
