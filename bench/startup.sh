#!/usr/bin/env bash
# Start-up to first paint under a private Xvfb: the console against an empty QMainWindow program, in one
# hyperfine run. Fails when the console takes more than 1.25 times the empty window.
set -euo pipefail
build=$1
root=$(cd "$(dirname "$0")/.." && pwd)
out=$build/bench/startup.csv
"$root/tests/support/with-xvfb.sh" hyperfine -N --warmup 5 --runs "${INKVALE_BENCH_RUNS:-40}" --export-csv "$out" \
  -n empty "$build/bench/bench_startup_empty" \
  -n console "$build/bench/bench_startup_console"
# CSV columns: command, mean, stddev, median, user, system, min, max (seconds).
awk -F, '
  $1 == "empty" { empty = $2; emptyMedian = $4 }
  $1 == "console" { console = $2; consoleMedian = $4 }
  END {
    ratio = console / empty
    printf "startup: empty window %.1f ms, console %.1f ms (means), ratio %.2f (target <= 1.25); medians %.1f / %.1f ms\n",
           empty * 1000, console * 1000, ratio, emptyMedian * 1000, consoleMedian * 1000
    exit ratio > 1.25 ? 1 : 0
  }' "$out"
