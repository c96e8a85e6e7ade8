#!/usr/bin/env bash
# make bench-windows: builds the win32 and win64 trees and runs their timing program of the 3 × 4
# solve under Wine, in each tree's own prefix. Both timings are native code in one process, so
# their ratio holds under Wine as on Windows. A tree whose packages are missing is skipped.
set -u
cd "$(dirname "$0")/.." || exit 1
. scripts/packages.sh
for target in win32 win64; do
    if [ -n "$(missing_packages $(packages_for "$target"))" ]; then
        echo "=== $target: packages missing ($(missing_packages $(packages_for "$target"))), not run"
        continue
    fi
    echo "=== $target ==="
    cmake --preset "$target" >/dev/null &&
        cmake --build --preset "$target" -j "$(nproc 2>/dev/null || echo 4)" --target small_solve_timing >/dev/null &&
        cmake/wine-run.sh "$PWD/build/$target/wineprefix" "build/$target/bin/small_solve_timing.exe"
    WINEPREFIX="$PWD/build/$target/wineprefix" wineserver -k 2>/dev/null
done
exit 0
