#!/bin/sh
# Runs a Windows program under Wine in a prefix of the build tree's own.
#
#   wine-run.sh PREFIX --prepare        create the prefix if needed and start Wine's services
#   wine-run.sh PREFIX PROGRAM ARGS…    run PROGRAM
#
# The prefix is created once per build tree. A persistent wineserver is started first, and
# Wine's services after it, all with their standard streams on /dev/null: services started by a
# test would inherit that test's output pipe, and a parallel ctest would wait on it for ever.
set -eu
prefix=$1
shift

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No Mono or Gecko installers and no desktop menu entries: none of it is needed here.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

prepare() {
    mkdir -p "$prefix"
    (
        flock 9
        # Exit status 0: a persistent server was started now, so its services still have to
        # come up; 2: one is running already. Neither may inherit the lock (descriptor 9), or
        # the long-lived services would hold it for ever.
        if wineserver -p </dev/null >/dev/null 2>&1 9>&-; then
            wineboot -i </dev/null >/dev/null 2>&1 9>&-
        fi
    ) 9>"$prefix.lock"
}

if [ "${1:-}" = "--prepare" ]; then
    prepare
    exit 0
fi

# Wine now and then fails to start a program at all ("ShellExecuteEx failed", seen about once in
# a few thousand runs on a loaded machine): the program never ran, so running it once more is the
# same run. Any other failure is the program's own and is passed on as it is. Wine's own
# messages are kept aside to tell the two apart; the program's output is not touched.
launch_failed() {
    [ "$1" -ne 0 ] && grep -q "ShellExecuteEx failed" "$2"
}

prepare
messages=$(mktemp)
trap 'rm -f "$messages"' EXIT
status=0
wine "$@" 2>"$messages" || status=$?
if launch_failed "$status" "$messages"; then
    status=0
    wine "$@" 2>"$messages" || status=$?
fi
cat "$messages" >&2
exit "$status"
