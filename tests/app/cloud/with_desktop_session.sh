#!/bin/sh
# Runs a command as on a desktop: an X display of its own, a private D-Bus session with a
# notification server (dunst) on it, and a sound server (PulseAudio) whose only output is a null
# sink, `varnelo_test`, whose monitor the command may record. The bus starts nothing by itself, so
# no other notification server of the machine can take the name. Everything lives in a folder that
# is removed afterwards.
set -eu
session=$(mktemp -d)
trap 'rm -rf "$session"' EXIT
export HOME="$session/home" XDG_RUNTIME_DIR="$session/run" XDG_CONFIG_HOME="$session/config"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export VARNELO_TEST_SESSION="$session"

cat >"$session/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$session</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

# Notifications stay until they are clicked or closed, so a test counts them without a race.
cat >"$session/dunstrc" <<CONF
[global]
    follow = none
    history_length = 100
    markup = no
[urgency_low]
    timeout = 0
[urgency_normal]
    timeout = 0
[urgency_critical]
    timeout = 0
CONF

# Inside the session: the two servers, then the command; the servers end with it.
cat >"$session/inside.sh" <<'INSIDE'
set -u
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
  --load="module-native-protocol-unix" --load="module-null-sink sink_name=varnelo_test" \
  >"$VARNELO_TEST_SESSION/pulseaudio.log" 2>&1 &
pulse=$!
dunst -config "$VARNELO_TEST_SESSION/dunstrc" >"$VARNELO_TEST_SESSION/dunst.log" 2>&1 &
notifications=$!
tries=0
until pactl info >/dev/null 2>&1 && dbus-send --session --print-reply --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null \
    | grep -q true; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ]; then
    echo "the sound or the notification server did not start" >&2
    cat "$VARNELO_TEST_SESSION/pulseaudio.log" "$VARNELO_TEST_SESSION/dunst.log" >&2
    kill "$pulse" "$notifications" 2>/dev/null
    exit 1
  fi
  sleep 0.1
done
"$@"
status=$?
kill "$pulse" "$notifications" 2>/dev/null
wait
exit $status
INSIDE

status=0
xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session --config-file="$session/bus.conf" -- \
  sh "$session/inside.sh" "$@" || status=$?
exit $status
