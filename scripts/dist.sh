#!/usr/bin/env bash
# make dist: builds the native, win32, win64 and wasm32 trees of the packages, without tests or
# benchmarks, in build/dist/<preset>, and writes the release packages into dist/:
# cellkits-<version>-linux.tar.gz from the native tree and cellkits-<version>-windows.zip from
# the two Windows trees, with CPack (cmake/CellkitsPackaging.cmake says what each holds), and
# cellkits-<version>-excel-addin.zip from the wasm32 tree: the Excel add-in's static files and
# its manifest, whose URLs start with ADDIN_URL (an https:// URL where the files will be
# served; default https://localhost:3000, for sideloading from this machine).
# It needs only what building them needs (packages_for dist: no Wine, no GoogleTest, no office,
# Node or browser to test with); the missing packages are named, with the command, before they
# are installed (as root) or instead. JOBS sets the number of parallel build jobs (default: all
# processors).
set -eu
cd "$(dirname "$0")/.."
. scripts/packages.sh

jobs=${JOBS:-$(nproc 2>/dev/null || echo 4)}
targets="native win32 win64 wasm32"
addin_url=${ADDIN_URL:-https://localhost:3000}
ensure_packages $(packages_for dist)

mkdir -p build/dist
log=build/dist-build.log
: >"$log"
for target in $targets; do
    echo "Building $target in build/dist/$target (log: $log)"
    options=(-DCK_BUILD_TESTS=OFF -DCK_BUILD_BENCHMARKS=OFF)
    # The tree's configuration refuses a URL that is not plain https.
    [ "$target" = wasm32 ] && options+=("-DCK_ADDIN_URL=$addin_url")
    if ! { cmake --preset "$target" -B "build/dist/$target" "${options[@]}" &&
        cmake --build "build/dist/$target" -j "$jobs"; } >>"$log" 2>&1; then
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

# The add-in: its files in one folder of the zip, as a web server is to serve them.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/dist/wasm32/CMakeCache.txt)
addin=cellkits-$version-excel-addin
rm -rf "build/dist/$addin"
cp -r build/dist/wasm32/excel_addin "build/dist/$addin"
(cd build/dist && cmake -E tar cf "../../dist/$addin.zip" --format=zip "$addin")
ls -l dist
