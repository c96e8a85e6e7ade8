#!/usr/bin/env bash
# make bench-calc: builds the native tree with the Calc extension and the benchmark's floor, then
# times the worksheet functions beside Calc's own in one headless office (bench/calc_bench.py).
# Arguments are passed on: the number of rounds, then the workloads to time.
set -eu
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages $(packages_for native)
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc 2>/dev/null || echo 4)" --target ck_calc_extension \
    ck_calc_floor_extension
version=$(sed -n 's/^  VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt)
exec /usr/bin/python3 bench/calc_bench.py "build/native/bin/cellkits-$version-linux.oxt" \
    build/native/bench/calc_floor/cellkits-calc-floor.oxt build/native/calc_bench "$@"
