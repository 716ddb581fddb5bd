#!/usr/bin/env bash
# Runs a command under a private one-screen Xvfb and stops that server by its own process id.
set -u
. "$(dirname "$0")/xdisplay.sh"
fdfile=$(mktemp)
exec 9>"$fdfile"
Xvfb -displayfd 9 -noreset -nolisten tcp -screen 0 "${INKVALE_XVFB_SCREEN:-1920x1080x24}" >/dev/null 2>&1 &
xpid=$!
exec 9>&-
cleanup() { kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; rm -f "$fdfile"; }
trap cleanup EXIT
display=$(wait_for_display "$fdfile" "$xpid" 200)
if [ -z "$display" ]; then
  echo "with-xvfb: Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$display" INKVALE_DESKTOP=one-screen "$@"
