#!/usr/bin/env bash
# Runs test programs several times each while busy loops load every core, so that a coroutine
# resumed after its screen, state or database is gone shows up here rather than at a customer's.
# Usage: run_under_load.sh RUNS BUSY_LOOPS PROGRAM...
set -uo pipefail
runs=$1 busy=$2
shift 2
loops=()
stop_loops() { [ ${#loops[@]} -gt 0 ] && kill "${loops[@]}" 2>/dev/null; wait 2>/dev/null; }
trap stop_loops EXIT
for _ in $(seq "$busy"); do
  (while :; do :; done) &
  loops+=($!)
done
failed=0
for program in "$@"; do
  for run in $(seq "$runs"); do
    if ! "$program" >"/tmp/load_$$.log" 2>&1; then
      echo "FAILED: $(basename "$program") run $run of $runs under $busy busy loops" >&2
      tail -n 40 "/tmp/load_$$.log" >&2
      failed=1
    fi
  done
done
rm -f "/tmp/load_$$.log"
[ "$failed" -eq 0 ] && echo "all $# programs passed $runs runs each under $busy busy loops"
exit "$failed"
