#!/usr/bin/env bash
# make bench: builds the native Release tree with the benchmarks and runs every one of them.
set -eu
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages $(packages_for bench)
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc 2>/dev/null || echo 4)"
while read -r benchmark; do
    [ -n "$benchmark" ] || continue
    echo "=== $(basename "$benchmark") ==="
    "$benchmark" "$@"
done < build/native/bin/benchmarks.txt
