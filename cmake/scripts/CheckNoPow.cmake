# Checks that a library takes no power from the C library: its powers are cellkits::Power, the
# same bits on every target. An ELF object must not import pow (nor powf, powl, __pow_finite);
# a Windows DLL must neither import it from a system DLL nor carry the run-time's own pow,
# linked in statically, in its symbol table.
#
# cmake -DLIBRARY=<file> -DFORMAT=elf|pe -DTOOL=<nm or objdump> -P …

cmake_minimum_required(VERSION 3.25)

if(FORMAT STREQUAL "elf")
  execute_process(COMMAND "${TOOL}" -D --undefined-only "${LIBRARY}" OUTPUT_VARIABLE table
                  RESULT_VARIABLE rc)
  set(pattern "(^|[ \t])(__)?pow[fl]?(_finite)?(@[^ \t]*)?$")
else()
  execute_process(COMMAND "${TOOL}" -p -t "${LIBRARY}" OUTPUT_VARIABLE table RESULT_VARIABLE rc)
  # Import table lines end in the name; symbol table lines too (with a leading _ on 32 bits).
  set(pattern "[ \t](_)?pow[fl]?$")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed on ${LIBRARY}")
endif()

string(REPLACE "\n" ";" lines "${table}")
set(found "")
foreach(line IN LISTS lines)
  if(line MATCHES "${pattern}")
    string(STRIP "${line}" line)
    list(APPEND found "${line}")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "${LIBRARY} takes pow from the C library: ${found}")
endif()
message(STATUS "${LIBRARY} takes no pow from the C library")
