#!/usr/bin/env bash
# make dist: builds the native, win32 and win64 trees of the packages, without tests or
# benchmarks, in build/dist/<preset>, and writes the release packages into dist/ with CPack:
# cellkits-<version>-linux.tar.gz from the native tree, and cellkits-<version>-windows.zip from
# the two Windows trees (cmake/CellkitsPackaging.cmake says what each holds). It needs only what
# building them needs (packages_for dist: no Wine, no GoogleTest, no office to test with); the
# missing packages are named, with the command, before they are installed (as root) or instead.
# JOBS sets the number of parallel build jobs (default: all processors).
set -eu
cd "$(dirname "$0")/.."
. scripts/packages.sh

jobs=${JOBS:-$(nproc 2>/dev/null || echo 4)}
targets="native win32 win64"
ensure_packages $(packages_for dist)

mkdir -p build/dist
log=build/dist-build.log
: >"$log"
for target in $targets; do
    echo "Building $target in build/dist/$target (log: $log)"
    if ! { cmake --preset "$target" -B "build/dist/$target" -DCK_BUILD_TESTS=OFF \
        -DCK_BUILD_BENCHMARKS=OFF && cmake --build "build/dist/$target" -j "$jobs"; } >>"$log" 2>&1; then
        tail -n 50 "$log"
        exit 1
    fi
done

rm -rf dist
mkdir dist
# The Windows zip is configured in the win64 tree, which names the win32 tree beside it.
for tree in native win64; do
    cpack --config "build/dist/$tree/CPackConfig.cmake" -B "$PWD/dist" >>"$log" 2>&1 || {
        tail -n 50 "$log"
        exit 1
    }
done
rm -rf dist/_CPack_Packages
ls -l dist
