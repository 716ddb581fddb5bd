#!/usr/bin/env bash
# with-xvfb.sh [--window-manager] COMMAND...: runs a command on a private one-screen Xvfb; see
# with-desktop.sh.
if [ "${1:-}" = --window-manager ]; then
  shift
  exec "$(dirname "$0")/with-desktop.sh" --window-manager one-screen "$@"
fi
exec "$(dirname "$0")/with-desktop.sh" one-screen "$@"
