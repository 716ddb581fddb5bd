#!/usr/bin/env bash
# EnumDevices on a machine with 48 input devices, over 400 entries under /dev and 36 USB folders, put at
# the real paths in a private mount namespace, beside a bare loop of plain POSIX calls that reads the same
# files and writes the same copy of the input device list, in turns in one run (needs root; skipped
# without it).
set -euo pipefail
build=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "enumdevices: skipped, needs root for a private mount namespace"
  exit 0
fi
exec bash "$(dirname "$0")/../tests/support/with-mount-namespace.sh" "$build/bench/bench_enumdevices" \
  --benchmark_counters_tabular=true
