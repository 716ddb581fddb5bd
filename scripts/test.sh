#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
# INKVALE_BUILD_DIR picks the build folder; INKVALE_SANITIZE ("address;undefined" or "thread") a sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${INKVALE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DINKVALE_SANITIZE="${INKVALE_SANITIZE:-}" >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
