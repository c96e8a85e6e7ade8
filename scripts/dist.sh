#!/usr/bin/env bash
# make dist: builds the native, win32 and win64 trees and writes the release packages into
# dist/ with CPack: cellkits-<version>-linux.tar.gz from the native tree, and
# cellkits-<version>-windows.zip from the two Windows trees (cmake/CellkitsPackaging.cmake says
# what each holds), and cellkits-<version>-excel-addin.zip from the wasm32 tree: the Excel
# add-in's static files and its manifest, whose URLs start with ADDIN_URL (an https:// URL where
# the files will be served; default https://localhost:3000, for sideloading from this machine).
# JOBS sets the number of parallel build jobs (default: all processors).
set -eu
cd "$(dirname "$0")/.."
. scripts/packages.sh

jobs=${JOBS:-$(nproc 2>/dev/null || echo 4)}
targets="native win32 win64 wasm32"
addin_url=${ADDIN_URL:-https://localhost:3000}
needed=""
for target in $targets; do needed="$needed $(packages_for "$target")"; done
ensure_packages $(echo "$needed" | tr ' ' '\n' | sort -u)

mkdir -p build
log=build/dist-build.log
: >"$log"
for target in $targets; do
    echo "Building $target (log: $log)"
    options=()
    # The tree's configuration refuses a URL that is not plain https.
    [ "$target" = wasm32 ] && options=("-DCK_ADDIN_URL=$addin_url")
    if ! { cmake --preset "$target" "${options[@]}" && cmake --build --preset "$target" -j "$jobs"; } >>"$log" 2>&1; then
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

# The add-in: its files in one folder of the zip, as a web server is to serve them.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/wasm32/CMakeCache.txt)
addin=cellkits-$version-excel-addin
rm -rf "build/$addin"
cp -r build/wasm32/excel_addin "build/$addin"
(cd build && cmake -E tar cf "../dist/$addin.zip" --format=zip "$addin")
ls -l dist
