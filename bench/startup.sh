#!/usr/bin/env bash
# Start-up to first paint under a private Xvfb: the console against a bare Qt program doing the same
# required work (target: within 1.10 times it) and against an empty QMainWindow program (shown beside),
# timed in turns in one run. Like the other benchmarks it reports the target rather than failing on it.
# INKVALE_BENCH_RUNS sets the counted rounds (each starts every program once).
set -euo pipefail
build=$1
root=$(cd "$(dirname "$0")/.." && pwd)
out=$build/bench/startup.tsv
"$root/tests/support/with-xvfb.sh" "$build/bench/bench_startup_runner" "${INKVALE_BENCH_RUNS:-40}" 4 \
  console="$build/bench/bench_startup_console" bare="$build/bench/bench_startup_bare" \
  empty="$build/bench/bench_startup_empty" >"$out"
# Columns: startup, name, median, first quartile, third quartile, median processor time (ms).
awk -F'\t' '
  $1 == "startup" { median[$2] = $3; q1[$2] = $4; q3[$2] = $5; cpu[$2] = $6 }
  END {
    if (!("console" in median) || !("bare" in median) || !("empty" in median)) {
      print "startup: the runner gave no times" > "/dev/stderr"
      exit 1
    }
    split("console bare empty", names, " ")
    for (i = 1; i <= 3; ++i) {
      n = names[i]
      printf "startup: %-8s median %.1f ms (quartiles %.1f to %.1f ms), processor time median %.1f ms\n",
             n, median[n], q1[n], q3[n], cpu[n]
    }
    bare = median["console"] / median["bare"]
    empty = median["console"] / median["empty"]
    printf "row\tstart-up to first paint, console vs bare Qt doing the same work (median)\t%.1f ms\t%.1f ms\t%.2f\tratio <= 1.10\t%s\n",
           median["console"], median["bare"], bare, bare <= 1.10 ? "met" : "NOT met"
    printf "row\tstart-up to first paint, console vs empty QMainWindow (median)\t%.1f ms\t%.1f ms\t%.2f\tnone (shown beside)\t-\n",
           median["console"], median["empty"], empty
  }' "$out"
