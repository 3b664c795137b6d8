#!/usr/bin/env bash
# The stand-in for ctest: started once per test run by the fixture, shared by the backend tests.
#   ctest_standin.sh start DIR        starts it in the background, its state in DIR/state.json
#   ctest_standin.sh test DIR FILE    runs one Deno test file against it
#   ctest_standin.sh stop DIR         stops it and checks that its PostgreSQL is gone
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deno="$here/node_modules/.bin/deno"
action=$1 dir=$2
state="$dir/state.json"

field() { sed -n "s/.*\"$1\":\"\{0,1\}\([^\",}]*\).*/\1/p" "$state"; }

case "$action" in
  start)
    [ -x "$deno" ] || { echo "Deno is missing: run ./dev setup" >&2; exit 1; }
    mkdir -p "$dir"
    rm -f "$state"
    VARNELO_STANDIN_EXTRA_FUNCTIONS="$here/tests/functions" \
      setsid "$deno" run -A "$here/src/main.ts" --state-file "$state" >"$dir/stdout" 2>"$dir/stderr" </dev/null &
    pid=$!
    for _ in $(seq 1 600); do
      if [ -s "$state" ]; then
        echo "stand-in ready in $(field startSeconds) s at $(field url)"
        exit 0
      fi
      kill -0 "$pid" 2>/dev/null || { echo "the stand-in did not start:" >&2; cat "$dir/stderr" >&2; exit 1; }
      sleep 0.1
    done
    echo "the stand-in did not start within 60 s" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
    ;;
  test)
    file=$3
    cd "$here"
    VARNELO_STANDIN_STATE="$state" DENO_CERT="$(field caFile)" NO_COLOR=1 exec "$deno" test -A "$file"
    ;;
  stop)
    [ -s "$state" ] || { echo "no stand-in was started" >&2; exit 1; }
    pid=$(field pid) data=$(field dataDir)
    started=$(date +%s%N)
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then echo "the stand-in did not stop" >&2; kill -KILL "$pid"; exit 1; fi
    if [ -e "$data" ] || pgrep -f -- "$data" >/dev/null; then
      echo "PostgreSQL of $data is left behind" >&2
      exit 1
    fi
    echo "stand-in and its PostgreSQL stopped in $((($(date +%s%N) - started) / 1000000)) ms"
    ;;
  *)
    echo "usage: $0 start|test|stop DIR [FILE]" >&2
    exit 2
    ;;
esac
