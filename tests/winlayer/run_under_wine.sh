#!/bin/sh
# Runs the Windows layer's test program under wine, in a prefix of its own kept in the build
# folder (made on the first run) and without a display.
# Usage: run_under_wine.sh WINE PROGRAM PREFIX
set -eu
wine=$1
program=$2
prefix=$3
export WINEPREFIX="$prefix" WINEDEBUG=-all
# No Mono or Gecko to offer while the prefix is made: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$prefix"
status=0
"$wine" "$program" || status=$?
# The wine server would stay a few seconds after the program and hold the test's output open.
wineserver -k 2>/dev/null || true
exit "$status"
