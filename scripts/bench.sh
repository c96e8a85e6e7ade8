#!/usr/bin/env bash
# make bench: builds the native Release tree with the benchmarks and runs every one of them,
# then the Excel add-in's benchmark (the wasm32 tree, in Node and in headless Chromium, beside
# the native library's power per call).
set -eu
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages $(packages_for bench) $(packages_for wasm32)
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc 2>/dev/null || echo 4)"
while read -r benchmark; do
    [ -n "$benchmark" ] || continue
    echo "=== $(basename "$benchmark") ==="
    "$benchmark" "$@"
done < build/native/bin/benchmarks.txt

echo "=== excel_addin_bench ==="
scripts/npm_packages.sh
cmake --preset wasm32 >/dev/null
cmake --build --preset wasm32 -j "$(nproc 2>/dev/null || echo 4)" >/dev/null
node bench/excel_addin_bench.js "$PWD/build/wasm32/excel_addin" "$PWD/build/npm/node_modules" \
    build/native/bin/excel_power_timing
