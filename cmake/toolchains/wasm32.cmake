# WebAssembly (wasm32) with Debian's Clang 14, wasm-ld and the WASI C and C++ libraries: the
# worksheet functions as one module with no entry point, loaded by the Excel add-in in a browser
# engine or in Node. Nothing runs at load; the module imports nothing.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# The compiler check links no program: a module without an entry point is no executable.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
