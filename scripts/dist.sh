#!/usr/bin/env bash
# make dist: builds the native, win32 and win64 trees and writes the release packages into
# dist/ with CPack: cellkits-<version>-linux.tar.gz from the native tree, and
# cellkits-<version>-windows.zip from the two Windows trees (cmake/CellkitsPackaging.cmake says
# what each holds). JOBS sets the number of parallel build jobs (default: all processors).
set -eu
cd "$(dirname "$0")/.."
. scripts/packages.sh

jobs=${JOBS:-$(nproc 2>/dev/null || echo 4)}
targets="native win32 win64"
needed=""
for target in $targets; do needed="$needed $(packages_for "$target")"; done
ensure_packages $(echo "$needed" | tr ' ' '\n' | sort -u)

mkdir -p build
log=build/dist-build.log
: >"$log"
for target in $targets; do
    echo "Building $target (log: $log)"
    if ! { cmake --preset "$target" && cmake --build --preset "$target" -j "$jobs"; } >>"$log" 2>&1; then
        tail -n 50 "$log"
        exit 1
    fi
done

rm -rf dist
mkdir dist
# The Windows zip is configured in the win64 tree, which names the win32 tree beside it.
for tree in native win64; do
    cpack --config "build/$tree/CPackConfig.cmake" -B "$PWD/dist" >>"$log" 2>&1 || {
        tail -n 50 "$log"
        exit 1
    }
done
rm -rf dist/_CPack_Packages
ls -l dist
