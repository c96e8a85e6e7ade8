#!/usr/bin/env bash
# make powercheck: builds the native tree and compares cellkits::Power with MPFR on 10^8 random
# pairs (COUNT=… to change), spread over the ranges of power_mpfr_test, on every core; prints
# the pairs of each range, the misrounded count (expected 0) and the share of the accurate path;
# first, the error bounds its comments state, re-derived from its constants.
set -eu
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages $(packages_for powercheck)
/usr/bin/python3 scripts/power_bounds.py
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc 2>/dev/null || echo 4)" --target power_mpfr_test
build/native/bin/power_mpfr_test --count "${COUNT:-100000000}" "$@"
