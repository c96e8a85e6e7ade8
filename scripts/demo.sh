#!/usr/bin/env bash
# make demo: builds the native tree and runs every console program built so far.
set -eu
cd "$(dirname "$0")/.."
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc 2>/dev/null || echo 4)"
while read -r program; do
    [ -n "$program" ] || continue
    echo "=== $(basename "$program") ==="
    "$program"
done < build/native/bin/programs.txt
