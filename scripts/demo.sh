#!/usr/bin/env bash
# Shows the console at work without a pad: the real program on a private two-screen desktop (Xorg's
# dummy driver: a 1920x1080 screen and a 1280x800 pad screen right of it) with the fake pad on a
# machine that has one plugged in, replaying a recorded signature. It clicks Init and Start Sign, the
# pad signs in the signing window on the pad's screen and taps OK, and it leaves under build/demo/
#   pad-screen.png   the pad's screen: the signing window with the signature, before OK
#   console.png      the console: the signature in its image view, the report box's answers
#   program.log      what the program printed
# Then it closes the console and stops the server. The private Xorg and the pad machine's device lists
# (mounted in a private mount namespace) need root: without root it builds as you and runs that step
# with sudo. INKVALE_BUILD_DIR picks the build folder (build unless told).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${INKVALE_BUILD_DIR:-build}
out=$build/demo

# The part on the desktop, run inside with-desktop.sh as root: --on-desktop BUILD.
if [ "${1:-}" = --on-desktop ]; then
  build=$2
  out=$build/demo
  [ -z "${INKVALE_SKIP_REASON:-}" ] || { echo "demo: no desktop: $INKVALE_SKIP_REASON" >&2; exit 1; }
  . tests/support/mountns.sh
  mount_namespace_probe
  [ -z "$MOUNT_NAMESPACE_REFUSED" ] || { echo "demo: the pad's machine $MOUNT_NAMESPACE_REFUSED" >&2; exit 1; }
  while IFS= read -r line; do export "$line"; done <"$build/drive.env"
  export XDG_RUNTIME_DIR=$out/runtime
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
  . "$INKVALE_DRIVE"
  . tests/App/road.sh
  finish() {
    drive_log >"$out/program.log" 2>/dev/null || true
    drive_cleanup
    rm -rf "$XDG_RUNTIME_DIR"
    # Run through sudo: the pictures are the caller's.
    [ -z "${SUDO_UID:-}" ] || chown -R "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$out"
  }
  trap finish EXIT

  drive_start --fixture desktop-with-pad
  console=$(drive_wait_console) || drive_fail "the console did not show"
  echo "demo: the console shows; Init"
  drive_click "Init" "$console" || drive_fail "could not click Init"
  sleep 0.5
  echo "demo: Start Sign"
  drive_click "Start Sign" "$console" || drive_fail "could not click Start Sign"
  window=$(road_sign_window_wait "$console") || exit 1
  echo "demo: the signing window shows on the pad's screen; the pad signs"
  road_sign_strokes e2e_signature_a.padscript "#000000"
  drive_grab "$out/pad-screen.png" $(drive_screen DUMMY1) || drive_fail "could not grab the pad's screen"
  echo "demo: the pad taps OK"
  road_tap_ok "$window"
  road_wait_view_ink "$console" "#000000" "$DRIVE_DIR/view.png"
  drive_grab "$out/console.png" $(drive_window_geometry "$console") || drive_fail "could not grab the console"
  drive_stop || drive_fail "the program ended with $DRIVE_EXIT after its console was closed"
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || {
    echo "demo: the private Xorg desktop and the pad machine's mount namespace need root; run it as root" >&2
    exit 1
  }
  echo "demo: the private Xorg desktop and the pad machine's mount namespace need root: that step will run with sudo"
  as_root=(sudo)
fi
bash scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --target inkvale inkvale_console_places inkvale_close_window inkvale_grab \
  inkvale_fixture_exec inkvale_fakehid_preload
rm -rf "$out"
mkdir -p "$out"
"${as_root[@]}" tests/support/with-desktop.sh two-screen bash scripts/demo.sh --on-desktop "$build"
echo "demo: done; look at $out/console.png (the console with the signature) and $out/pad-screen.png (the pad's screen)"
