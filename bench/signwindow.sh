#!/usr/bin/env bash
# The signing window under a private Xvfb: the ink step on a shown 1920 x 1080 window beside a bare QPainter
# segment of width 30, and GetSignImage plus PNG encoding beside `convert canvas.png -trim out.png`, each
# pair in one run. Prints medians, p99s, ratios and whether the targets are met; like the other benchmarks
# it reports the targets rather than failing the bench run on them.
set -euo pipefail
build=$1
exec "$(dirname "$0")/../tests/support/with-xvfb.sh" "$build/bench/bench_signwindow" --benchmark_counters_tabular=true
