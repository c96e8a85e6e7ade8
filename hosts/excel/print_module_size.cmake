# Prints the size of the built WebAssembly module (cmake -DMODULE=<file> -P …), so that every
# build shows what the add-in downloads.
file(SIZE "${MODULE}" bytes)
math(EXPR kib "(${bytes} + 1023) / 1024")
message(STATUS "WebAssembly module ${MODULE}: ${bytes} bytes (${kib} KiB)")
