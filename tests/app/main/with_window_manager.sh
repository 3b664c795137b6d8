#!/bin/sh
# Runs a test program on an X server of its own (one screen of 1366 x 768) under a window manager
# (openbox), which places, decorates and maximises windows as a desktop does.
# Usage: with_window_manager.sh PROGRAM [ARGUMENTS...]
set -eu
# The search for a free display starts at a number of its own, away from other runs starting now.
exec xvfb-run -a -n $((200 + $$ % 500)) -s "-screen 0 1366x768x24" sh -c '
  openbox --sm-disable >/dev/null 2>&1 &
  manager=$!
  # Until openbox has taken the screen (it announces itself on the root window).
  tries=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || { echo "openbox did not start" >&2; kill "$manager"; exit 1; }
    sleep 0.05
  done
  status=0
  "$@" || status=$?
  kill "$manager" 2>/dev/null || true
  exit "$status"' sh "$@"
