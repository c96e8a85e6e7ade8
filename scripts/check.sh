#!/usr/bin/env bash
# make check: installs what the tests need (when missing and allowed), checks the format and runs
# the linters, then builds every test tree with warnings as errors and runs every test on each,
# and compiles the trees of code no processor here runs. A tree whose
# packages are missing is not tested; that is reported, and with CI=true it is a failure.
set -u
cd "$(dirname "$0")/.." || exit 1
. scripts/packages.sh

jobs=$(nproc 2>/dev/null || echo 4)
targets="$check_targets"
# One installation for all trees, so apt runs once; the benchmark libraries too, so that the
# native tree also compiles the benchmarks.
all_packages="$(packages_for bench) $(packages_for format) $(packages_for lint)"
for target in $targets $compile_targets; do
    all_packages="$all_packages $(packages_for "$target")"
done
ensure_packages $(echo "$all_packages" | tr ' ' '\n' | sort -u)

passed="" failed="" untested=""
tests_passed=0 tests_failed=0

if scripts/format.sh check; then
    passed="$passed format"
else
    failed="$failed format"
fi

if [ -n "$(missing_packages $(packages_for lint))" ]; then
    untested="$untested lint"
elif scripts/lint.sh; then
    passed="$passed lint"
else
    failed="$failed lint"
fi

# junit_count FILE ATTRIBUTE: the number CTest's JUnit report gives its test suite for
# ATTRIBUTE (tests, failures); the suite's attributes come before its first test case.
junit_count() {
    grep -m 1 -o "\b$2=\"[0-9]*\"" "$1" | grep -o "[0-9]*"
}

for target in $targets; do
    if [ -n "$(missing_packages $(packages_for "$target"))" ]; then
        untested="$untested $target"
        continue
    fi
    echo "=== $target ==="
    junit="$PWD/build/$target/ctest-junit.xml"
    rm -f "$junit"
    # The Excel add-in's tests run with the pinned npm packages, installed before any test runs.
    if [ "$target" = wasm32 ] && ! scripts/npm_packages.sh; then
        failed="$failed $target"
        continue
    fi
    if cmake --preset "$target" -DCK_WARNINGS_AS_ERRORS=ON >/dev/null &&
        cmake --build --preset "$target" -j "$jobs" &&
        ctest --preset "$target" -j "$jobs" --output-junit "$junit"; then
        passed="$passed $target"
    else
        failed="$failed $target"
    fi
    if [ -f "$junit" ]; then
        total=$(junit_count "$junit" tests)
        failures=$(junit_count "$junit" failures)
        tests_failed=$((tests_failed + ${failures:-0}))
        tests_passed=$((tests_passed + ${total:-0} - ${failures:-0}))
    fi
    if [ -d "build/$target/wineprefix" ]; then
        # The Wine server of this tree and its services end with the run.
        WINEPREFIX="$PWD/build/$target/wineprefix" wineserver -k 2>/dev/null
    fi
done

# Compiled, not run: what no processor here can run.
for target in $compile_targets; do
    if [ -n "$(missing_packages $(packages_for "$target"))" ]; then
        untested="$untested $target"
        continue
    fi
    echo "=== $target (compiled only) ==="
    if cmake --preset "$target" -DCK_WARNINGS_AS_ERRORS=ON >/dev/null &&
        cmake --build --preset "$target" -j "$jobs"; then
        passed="$passed $target"
    else
        failed="$failed $target"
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
