#!/usr/bin/env bash
# Start-up to first paint under a private Xvfb: the console against an empty QMainWindow program, in one
# hyperfine run. Prints both times, their ratio and whether the console stays within 1.25 times the empty
# window; like the other benchmarks it reports the target rather than failing the bench run on it.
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
    printf "startup: empty window %.1f ms, console %.1f ms (means), ratio %.2f (target <= 1.25: %s); medians %.1f / %.1f ms, ratio %.2f\n",
           empty * 1000, console * 1000, ratio, ratio <= 1.25 ? "met" : "NOT met",
           emptyMedian * 1000, consoleMedian * 1000, consoleMedian / emptyMedian
  }' "$out"
