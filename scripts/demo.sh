#!/usr/bin/env bash
# make demo: builds the native tree and runs every console program built so far.
set -eu
cd "$(dirname "$0")/.."
log=build/demo-build.log
mkdir -p build
echo "Building the native tree (log: $log)"
if ! { cmake --preset native && cmake --build --preset native -j "$(nproc 2>/dev/null || echo 4)"; } >"$log" 2>&1; then
    cat "$log"
    exit 1
fi
while read -r program; do
    [ -n "$program" ] || continue
    echo "=== $(basename "$program") ==="
    "$program"
done < build/native/bin/programs.txt
