#!/usr/bin/env bash
# Sets up the machine, builds the program and starts the test console on the current X display.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
  echo "run: no X display (DISPLAY is not set); the console needs an X11 desktop" >&2
  exit 1
fi
bash scripts/setup.sh
if ! xdpyinfo >/dev/null 2>&1; then
  echo "run: cannot reach the X display $DISPLAY; the console needs an X11 desktop" >&2
  exit 1
fi
build=${INKVALE_BUILD_DIR:-build-app}
cmake -S . -B "$build" -G Ninja -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target inkvale
exec "$build/source/App/inkvale" "$@"
