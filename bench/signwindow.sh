#!/usr/bin/env bash
# The signing window under a private Xvfb: the ink step on a shown 1920 x 1080 window beside a bare QPainter
# segment of width 30, and the cropped signature encoded as PNG and as JPEG beside
# `convert canvas.png -trim out.png`, in one run. Prints medians, p99s and the table rows; like the other
# benchmarks it reports the targets rather than failing the bench run on them.
set -euo pipefail
build=$1
# ImageMagick's own program, not a wrapper that may come first on the PATH.
convert=/usr/bin/convert
[ -x "$convert" ] || convert=$(command -v convert)
INKVALE_CONVERT=$(readlink -f "$convert") \
  exec "$(dirname "$0")/../tests/support/with-xvfb.sh" "$build/bench/bench_signwindow" --benchmark_counters_tabular=true
