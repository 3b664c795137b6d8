#!/bin/sh
# Runs a command in a private D-Bus session with an unlocked Secret Service (gnome-keyring), the
# way a desktop user's session has one; its keyring files live in a folder removed afterwards.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- sh -c 'echo | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$@"' sh "$@"
