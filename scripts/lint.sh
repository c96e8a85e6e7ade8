#!/usr/bin/env bash
# make lint (and make check): the linters of what is not C++, on every file git tracks of their
# kind: pyflakes3 on the Python, shellcheck on the shell scripts, cmake-lint on the CMake files
# (its settings: .cmake-format.py). Fails when any of them finds something.
set -u
cd "$(dirname "$0")/.." || exit 1

status=0
mapfile -t python < <(git ls-files --cached --others --exclude-standard -- '*.py')
mapfile -t shell < <(git ls-files --cached --others --exclude-standard -- '*.sh' .ci/run)
mapfile -t cmake < <(git ls-files --cached --others --exclude-standard -- '*.cmake' \
    'CMakeLists.txt' '*/CMakeLists.txt')

pyflakes3 "${python[@]}" || status=1
shellcheck -x "${shell[@]}" || status=1
cmake-lint --suppress-decorations "${cmake[@]}" || status=1

if [ "$status" -eq 0 ]; then
    echo "lint: ${#python[@]} Python, ${#shell[@]} shell and ${#cmake[@]} CMake files clean"
fi
exit "$status"
