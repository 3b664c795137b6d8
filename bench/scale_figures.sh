#!/usr/bin/env bash
# The store's figures at several sizes of the demo data, each beside its reference measured in the
# same run: the lists every refresh reads, the first frame and the whole start-up with its memory,
# varnelo-cli export against `sqlite3 -json` of the same tables, varnelo-cli restore against
# loading a `sqlite3 .dump` of the same file into an empty one. Prints one Markdown table.
#
#   bench/scale_figures.sh BUILD_DIR [SCALE...]      (scales 10 100 by default; 1000 takes a while)
#
# The data of each scale is made once by seed-demo into $VARNELO_BENCH_DIR/scale_N (BUILD_DIR/
# bench-data by default) and reused; with VARNELO_BENCH_SEED=FILE a file seeded elsewhere is taken.
set -euo pipefail

build=$(cd "$1" && pwd)
shift
scales=("$@")
[ ${#scales[@]} -gt 0 ] || scales=(10 100)
data=${VARNELO_BENCH_DIR:-$build/bench-data}
runs=${VARNELO_BENCH_RUNS:-3}
cli=$build/src/cli/varnelo-cli
program=$build/src/host/Varnelo
export QT_QPA_PLATFORM=offscreen
tables="SELECT * FROM notebooks; SELECT * FROM notebook_pages; SELECT * FROM ledger_entries; \
SELECT * FROM customers; SELECT * FROM financial_transactions; SELECT * FROM notebook_links; SELECT * FROM app_settings;"

# Wall seconds and peak resident KiB of a command: "SECONDS KIB".
measure() {
  local out
  out=$(mktemp)
  /usr/bin/time -f '%e %M' -o "$out" "$@" >/dev/null 2>&1 || { cat "$out" >&2; rm -f "$out"; return 1; }
  tail -1 "$out"
  rm -f "$out"
}

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# The median over $runs runs of a measurement: "SECONDS KIB" (the memory of the same runs' median).
repeated() {
  local walls=() mems=() line
  for _ in $(seq "$runs"); do
    line=$("$@")
    walls+=("${line% *}")
    mems+=("${line#* }")
  done
  echo "$(median "${walls[@]}") $(median "${mems[@]}")"
}

restore_once() { # TARGET_COPY BACKUP SOURCE
  rm -f "$1" "$1-wal" "$1-shm"
  cp "$3" "$1"
  measure "$cli" restore "$1" "$2"
}

dump_once() { # TARGET DUMP
  rm -f "$1" "$1-journal"
  measure sh -c "sqlite3 '$1' < '$2'"
}

startup_once() { # FOLDER
  local out
  out=$(mktemp)
  VARNELO_DATABASES_DIR=$1 /usr/bin/time -f '%e %M' -o "$out.time" "$program" --startup-time >"$out" 2>&1
  echo "$(grep -o 'after [0-9]* ms' "$out" | grep -o '[0-9]*') $(tail -1 "$out.time")"
  rm -f "$out" "$out.time"
}

ms() { awk -v s="$1" 'BEGIN {printf "%.0f", s * 1000}'; }
mib() { awk -v k="$1" 'BEGIN {printf "%.0f", k / 1024}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f×", a / b}'; }

echo "| scale | customers / movements | customers() | notebooks() | balancesByCustomer | allBalances | reports, all time | first frame | whole start-up | start-up memory | export | sqlite3 -json | export ratio | export memory | export to a file | restore | .dump load | restore ratio | restore memory |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for scale in "${scales[@]}"; do
  folder=$data/scale_$scale
  mkdir -p "$folder/app" "$folder/bench"
  seeded=$folder/store_scale_$scale.db
  if [ ! -f "$seeded" ]; then
    if [ -n "${VARNELO_BENCH_SEED:-}" ]; then cp "$VARNELO_BENCH_SEED" "$seeded"; else "$cli" seed-demo "$seeded.partial" --scale "$scale" >/dev/null && mv "$seeded.partial" "$seeded"; fi
  fi
  # The program opens tobrek_accounts.db of its folder; the store benchmark its scale's file.
  ln -f "$seeded" "$folder/app/tobrek_accounts.db"
  ln -f "$seeded" "$folder/bench/store_scale_$scale.db"
  ln -f "$seeded" "$folder/bench/store_scale_100.db" 2>/dev/null || true
  [ -f "$folder/backup.json" ] || "$cli" export "$seeded" "$folder/backup.json"
  [ -f "$folder/dump.sql" ] || sqlite3 "$seeded" .dump >"$folder/dump.sql"
  customers=$(sqlite3 "$seeded" "SELECT COUNT(*) FROM customers")
  movements=$(sqlite3 "$seeded" "SELECT COUNT(*) FROM financial_transactions")

  # The lists, medians of the store benchmark's repetitions.
  lists=$(VARNELO_BENCH_DIR=$folder/bench VARNELO_BENCH_SCALE=$scale "$build/bench/varnelo-bench" \
    --benchmark_filter='BM_(customers|notebooks|allBalances|balancesByCustomer|reportOverviewAllTime)/' \
    --benchmark_format=csv 2>/dev/null | grep '_median"' || true)
  list() { echo "$lists" | grep "\"BM_$1/" | cut -d, -f3 | awk '{printf "%.1f ms", $1}'; }

  startup=$(for _ in $(seq "$runs"); do startup_once "$folder/app"; done)
  frame=$(median $(echo "$startup" | awk '{print $1}'))
  whole=$(median $(echo "$startup" | awk '{print $2}'))
  memory=$(median $(echo "$startup" | awk '{print $3}'))

  # Both to /dev/null (measure drops stdout); the export into a file (flushed and renamed) besides.
  read -r export_s export_k < <(repeated measure "$cli" export "$seeded")
  read -r file_s _ < <(repeated measure "$cli" export "$seeded" "$folder/export.json")
  read -r json_s _ < <(repeated measure sqlite3 -json -readonly "$seeded" "$tables")
  read -r restore_s restore_k < <(repeated restore_once "$folder/restored.db" "$folder/backup.json" "$seeded")
  read -r dump_s _ < <(repeated dump_once "$folder/dumped.db" "$folder/dump.sql")
  rm -f "$folder/export.json" "$folder"/restored.db* "$folder"/dumped.db*

  echo "| $scale | $customers / $movements | $(list customers) | $(list notebooks) | $(list balancesByCustomer) | $(list allBalances) | $(list reportOverviewAllTime) | $frame ms | $(ms "$whole") ms | $(mib "$memory") MiB | $(ms "$export_s") ms | $(ms "$json_s") ms | $(ratio "$export_s" "$json_s") | $(mib "$export_k") MiB | $(ms "$file_s") ms | $(ms "$restore_s") ms | $(ms "$dump_s") ms | $(ratio "$restore_s" "$dump_s") | $(mib "$restore_k") MiB |"
done
