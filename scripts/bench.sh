#!/usr/bin/env bash
# Sets up the machine, builds the benchmarks as a release build (-O2, no sanitizers) and runs each
# bench/<name>.sh with the build folder; pass names (e.g. "startup signwindow") to run only those.
# Every script prints its own report and one tab-separated "row" line per table row; the rows of all the
# scripts run are printed at the end as one Markdown table, also kept in <build>/bench-table.md.
set -euo pipefail
cd "$(dirname "$0")/.."
for name in "$@"; do
  [ -f "bench/$name.sh" ] || { echo "bench: no benchmark \"$name\" (bench/$name.sh)" >&2; exit 2; }
done

bash scripts/setup.sh
build=$(pwd)/${INKVALE_BUILD_DIR:-build-bench}
# CMake's Release flags are -O3; the figures are of the -O2 build a distribution ships.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DINKVALE_SANITIZE= -DINKVALE_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build"

# A private runtime folder, as a user's session has, keeps Qt from warning at every program start.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime

rows=$build/bench-rows.tsv
: >"$rows"
# The table follows the road of a signature: start-up, the device search, the reader, the window, the whole
# road; any other benchmark comes after them.
names=(startup enumdevices signdevice signwindow signmanager)
for script in bench/*.sh; do
  name=$(basename "$script" .sh)
  [[ " ${names[*]} " == *" $name "* ]] || names+=("$name")
done
status=0
for name in "${names[@]}"; do
  script=bench/$name.sh
  [ -f "$script" ] || continue
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  echo "== $name"
  log=$build/bench-$name.log
  started=$SECONDS
  # Its report shows as it runs; the rows are kept for the table.
  set +e
  bash "$script" "$build" 2>&1 | tee "$log" | grep --line-buffered -v $'^row\t'
  code=${PIPESTATUS[0]}
  set -e
  if [ "$code" -ne 0 ]; then
    echo "bench: $name failed (exit $code)"
    status=1
  fi
  grep $'^row\t' "$log" >>"$rows" || true
  echo "-- $name: $((SECONDS - started)) s"
done

table=$build/bench-table.md
cpu=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1)
qt=$(pkg-config --modversion Qt5Core 2>/dev/null || echo unknown)
magick=$(convert -version 2>/dev/null | sed -n '1s/^Version: \(ImageMagick [^ ]* [^ ]*\).*/\1/p')
{
  echo "Release build (-O2), $(date -u '+%Y-%m-%d %H:%M UTC'); ${cpu:-unknown CPU}, $(nproc) cores;" \
    "kernel $(uname -r); Qt $qt; ${magick:-no ImageMagick}; load average $(cut -d' ' -f1-3 /proc/loadavg) at the end."
  echo
  echo "| Figure | Result | Bare companion | Ratio | Target | Met |"
  echo "|---|---|---|---|---|---|"
  awk -F'\t' '
    NF == 7 { printf "| %s | %s | %s | %s | %s | %s |\n", $2, $3, $4, $5, $6, $7; next }
    { printf "bench: a row without its seven fields: %s\n", $0 > "/dev/stderr" }' "$rows"
} >"$table"
echo
cat "$table"
if [ ! -s "$rows" ]; then
  echo "(no rows: every benchmark run was skipped or failed)"
fi
exit $status
