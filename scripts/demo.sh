#!/usr/bin/env bash
# make demo: checks what building needs (CMake 3.25 or later, g++, GoogleTest's sources, Python 3;
# the missing Debian packages are installed when run as root, named with the command that
# installs them otherwise), builds the native tree and runs every console program built so far.
set -eu
cd "$(dirname "$0")/.."
. scripts/packages.sh

ensure_packages $(packages_for demo) || exit 1
# CMake of another origin than Debian's may be older than the presets need.
cmake_version=$(cmake --version | head -n 1 | grep -o "[0-9][0-9.]*" | head -n 1)
if [ "$(printf '%s\n' 3.25 "$cmake_version" | sort -V | head -n 1)" != 3.25 ]; then
    echo "make demo needs CMake 3.25 or later; $(command -v cmake) is $cmake_version."
    exit 1
fi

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
