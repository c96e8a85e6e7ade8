#!/usr/bin/env bash
# make format: formats every C++ file git tracks with the tree's .clang-format.
# make format-check (and make check): lists the files that are not formatted so, and fails.
set -eu
cd "$(dirname "$0")/.."
mode=${1:-apply}
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
if [ "$mode" = "apply" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
unformatted=""
for file in "${files[@]}"; do
    if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
        unformatted="$unformatted $file"
    fi
done
if [ -n "$unformatted" ]; then
    echo "not formatted (run make format):$unformatted"
    exit 1
fi
echo "format: ${#files[@]} files formatted as .clang-format says"
