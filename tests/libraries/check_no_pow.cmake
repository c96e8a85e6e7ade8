# Checks that a library takes no power from the C library: its powers are cellkits::Power, the
# same bits on every target. An ELF object must not import pow (nor powf, powl, __pow_finite);
# a Windows DLL must neither import it from a system DLL nor carry the run-time's own pow,
# linked in statically, in its symbol table.
#
# cmake -DLIBRARY=<file> -DFORMAT=elf|pe -DTOOL=<nm or objdump> -P …

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/tool_output.cmake)

if(FORMAT STREQUAL "elf")
  ck_matching_lines(found COMMAND "${TOOL}" -D --undefined-only "${LIBRARY}" GROUP 2
                    PATTERN "(^|[ \t])((__)?pow[fl]?(_finite)?(@[^ \t]*)?)$")
else()
  # Import table lines end in the name; symbol table lines too (with a leading _ on 32 bits).
  ck_matching_lines(found COMMAND "${TOOL}" -p -t "${LIBRARY}" PATTERN "[ \t](_?pow[fl]?)$")
endif()
if(found)
  message(FATAL_ERROR "${LIBRARY} takes pow from the C library: ${found}")
endif()
message(STATUS "${LIBRARY} takes no pow from the C library")
