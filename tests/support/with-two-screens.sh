#!/usr/bin/env bash
# Runs a command on the two-screen desktop (tests/support/desktops/two-screen); see with-desktop.sh.
exec "$(dirname "$0")/with-desktop.sh" two-screen "$@"
