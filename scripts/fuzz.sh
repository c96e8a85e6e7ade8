#!/usr/bin/env bash
# make fuzz: builds the fuzzing tree and runs every fuzz target at once for the seconds given
# (FUZZ_SECONDS), each from its committed corpus, its regression inputs and what it found in
# earlier runs. New inputs go to the tree's scratch corpus (build/native-fuzz/tests/fuzz/corpus/);
# an input that breaks a check is kept in build/native-fuzz/tests/fuzz/artifacts/ and named at
# the end. Each target's log is build/native-fuzz/fuzz-<target>.log.
set -u
cd "$(dirname "$0")/.." || exit 1
. scripts/packages.sh
seconds=${1:-600}
tree=build/native-fuzz

ensure_packages $(packages_for native-fuzz) || exit 1
cmake --preset native-fuzz >/dev/null &&
    cmake --build --preset native-fuzz -j "$(nproc 2>/dev/null || echo 4)" >/dev/null || exit 1

names=""
while read -r program; do
    [ -n "$program" ] || continue
    name=$(basename "$program")
    names="$names $name"
    inputs=("tests/fuzz/corpus/$name")
    [ -d "tests/fuzz/regressions/$name" ] && inputs+=("tests/fuzz/regressions/$name")
    mkdir -p "$tree/tests/fuzz/corpus/$name" "$tree/tests/fuzz/artifacts"
    echo "fuzzing $name for $seconds s"
    "$program" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
        -artifact_prefix="$tree/tests/fuzz/artifacts/$name-" \
        "$tree/tests/fuzz/corpus/$name" "${inputs[@]}" >"$tree/fuzz-$name.log" 2>&1 &
done <"$tree/bin/fuzz_targets.txt"
wait

failed=""

for name in $names; do
    log="$tree/fuzz-$name.log"
    echo "=== $name: $(sed -n 's/^stat::number_of_executed_units: *//p' "$log") executions"
    grep '^executions of ' "$log" | sed 's/^/    /'
    if grep -q -e 'PROPERTY VIOLATED' -e 'ERROR: ' -e 'runtime error' -e 'deadly signal' "$log"; then
        failed="$failed $name"
        grep -h -e 'PROPERTY VIOLATED' -e '^  in ' -e 'SUMMARY' -e 'Test unit written' "$log" | sed 's/^/    /'
    fi
done
if [ -n "$failed" ]; then
    echo "FAILED:$failed (copy the input named above into tests/fuzz/regressions/<target>/)"
    exit 1
fi
echo "fuzz: no check failed"
