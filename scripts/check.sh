#!/usr/bin/env bash
# make check: installs what the tests need (when missing and allowed), then builds the native,
# win32 and win64 trees and runs every test on each. A tree whose packages are missing is not
# tested; that is reported, and with CI=true it is a failure.
set -u
cd "$(dirname "$0")/.."
. scripts/packages.sh

jobs=$(nproc 2>/dev/null || echo 4)
targets="native win32 win64"
# One installation for all trees, so apt runs once; the benchmark libraries too, so that the
# native tree also compiles the benchmarks.
all_packages="$(packages_for bench)"
for target in $targets; do all_packages="$all_packages $(packages_for "$target")"; done
ensure_packages $(echo "$all_packages" | tr ' ' '\n' | sort -u)

passed="" failed="" untested=""
tests_passed=0 tests_failed=0
for target in $targets; do
    if [ -n "$(missing_packages $(packages_for "$target"))" ]; then
        untested="$untested $target"
        continue
    fi
    echo "=== $target ==="
    log="build/$target/ctest.log"
    if cmake --preset "$target" >/dev/null &&
        cmake --build --preset "$target" -j "$jobs" &&
        ctest --preset "$target" -j "$jobs" 2>&1 | tee "$log" && [ "${PIPESTATUS[0]}" -eq 0 ]; then
        passed="$passed $target"
    else
        failed="$failed $target"
    fi
    # "100% tests passed, 0 tests failed out of 54"
    if [ -f "$log" ] && counts=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1) &&
        [ -n "$counts" ]; then
        set -- $counts
        tests_failed=$((tests_failed + $1))
        tests_passed=$((tests_passed + $6 - $1))
    fi
    if [ -d "build/$target/wineprefix" ]; then
        # The Wine server of this tree and its services end with the run.
        WINEPREFIX="$PWD/build/$target/wineprefix" wineserver -k 2>/dev/null
    fi
done

echo
echo "tested and passed:${passed:- none}"
echo "check: $tests_passed passed, $tests_failed failed"
[ -n "$failed" ] && echo "FAILED:$failed"
[ -n "$untested" ] && echo "NOT TESTED (packages missing):$untested"
[ -n "$failed" ] && exit 1
if [ -n "$untested" ] && [ "${CI:-}" = "true" ]; then
    echo "CI: every target must be tested"
    exit 1
fi
exit 0
