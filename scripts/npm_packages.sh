#!/usr/bin/env bash
# Installs the npm packages the Excel add-in's tests and benchmark run with, exactly as
# tests/hosts/excel/package-lock.json pins them, into build/npm/node_modules (npm ci; again only
# when the lock file changes). Run by make check and make bench before the wasm32 tree, so that
# the tests themselves need no network.
set -eu
cd "$(dirname "$0")/.."
source_dir=tests/hosts/excel
target=build/npm
mkdir -p "$target"
if [ -d "$target/node_modules" ] && cmp -s "$source_dir/package-lock.json" "$target/package-lock.json"; then
    exit 0
fi
cp "$source_dir/package.json" "$source_dir/package-lock.json" "$source_dir/.npmrc" "$target/"
(cd "$target" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
