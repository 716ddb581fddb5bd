#!/usr/bin/env bash
# Sets up the machine, builds the benchmarks in Release and runs each bench/*.sh with the build folder.
# Pass names (e.g. "startup") to run only those.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=$(pwd)/${INKVALE_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DINKVALE_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build"
status=0
for script in bench/*.sh; do
  name=$(basename "$script" .sh)
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  echo "== $name"
  bash "$script" "$build" || status=1
done
exit $status
