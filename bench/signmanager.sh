#!/usr/bin/env bash
# Pen to ink on the two-screen desktop with the fake pad on the desktop-with-pad lists: the facade and its
# signing window beside a bare whole-canvas repaint and a bare segment-rectangle repaint, 3000 samples at
# 300 Hz per pipeline and round, the three taking turns for two rounds in one run. Prints p50, p99 and
# maximum and the table rows; it reports the targets rather than failing the bench run on them. Needs root
# (Xorg and a private mount namespace).
set -euo pipefail
build=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "signmanager: skipped, needs root for the desktop and a private mount namespace"
  exit 0
fi
support=$(dirname "$0")/../tests/support
# The device search prints the links it resolves; only the figures are kept.
"$support/with-two-screens.sh" bash "$support/with-mount-namespace.sh" "$build/bench/bench_signmanager" \
  | grep -E $'^(signmanager|  |row\t)'

