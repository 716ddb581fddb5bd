#!/usr/bin/env bash
# with-xvfb.sh [--window-manager] COMMAND...
# Runs a command under a private one-screen Xvfb (1920x1080, INKVALE_XVFB_SCREEN overrides it), with
# openbox on it when asked, and stops each server by its own process id.
set -u
. "$(dirname "$0")/xdisplay.sh"
wm=
if [ "${1:-}" = --window-manager ]; then
  wm=1
  shift
fi
dir=$(mktemp -d)
exec 9>"$dir/display"
Xvfb -displayfd 9 -noreset -nolisten tcp -screen 0 "${INKVALE_XVFB_SCREEN:-1920x1080x24}" >/dev/null 2>&1 &
xpid=$!
exec 9>&-
wmpid=
cleanup() {
  [ -z "$wmpid" ] || { kill "$wmpid" 2>/dev/null; wait "$wmpid" 2>/dev/null; }
  kill "$xpid" 2>/dev/null
  wait "$xpid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
display=$(wait_for_display "$dir/display" "$xpid" 200)
if [ -z "$display" ]; then
  echo "with-xvfb: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$display"
if [ -n "$wm" ]; then
  wmpid=$(desktop_start_window_manager "$dir/wm") || exit 1
fi
INKVALE_DESKTOP=one-screen "$@"
