#!/usr/bin/env bash
# Pen to ink on the two-screen desktop with the fake pad on the desktop-with-pad lists: the facade and its
# signing window beside a bare whole-canvas repaint and a bare segment-rectangle repaint, 3000 samples each
# at 300 Hz in one run. Prints p50, p99 and maximum and whether the target is met; it reports the target
# rather than failing the bench run on it. Needs root (Xorg and a private mount namespace).
set -euo pipefail
build=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "signmanager: skipped, needs root for the desktop and a private mount namespace"
  exit 0
fi
support=$(dirname "$0")/../tests/support
# The device search prints the links it resolves; only the figures are kept.
"$support/with-two-screens.sh" bash "$support/with-mount-namespace.sh" "$build/bench/bench_signmanager" \
  | grep -E '^(signmanager|  )'

