#!/usr/bin/env bash
# with-desktop.sh [--window-manager] LAYOUT COMMAND...
# Runs a command on a private desktop laid out as LAYOUT (a name under tests/support/desktops, or a
# file): Xorg on the dummy driver, one X screen, each output with its pixel size, position,
# millimetres and the primary flag set before the command connects. LAYOUT one-screen is a plain Xvfb
# instead (1920x1080, INKVALE_XVFB_SCREEN overrides it). --window-manager starts openbox on it.
# The command gets DISPLAY, INKVALE_DESKTOP (the layout name) and INKVALE_DESKTOP_LAYOUT (its file,
# not for one-screen). Every server is stopped by its own process id.
# Without root (Xorg needs it here) the command runs offscreen and skips, told why by INKVALE_SKIP_REASON.
set -u
. "$(dirname "$0")/xdisplay.sh"
wm=
if [ "${1:-}" = --window-manager ]; then
  wm=1
  shift
fi
[ $# -ge 2 ] || { echo "usage: with-desktop.sh [--window-manager] LAYOUT COMMAND..." >&2; exit 2; }
layout=$1
shift
command=("$@")
skip() {
  echo "inkvale-skip: $1"
  unset DISPLAY
  INKVALE_SKIP_REASON="$1" QT_QPA_PLATFORM=offscreen exec "${command[@]}"
}
file=
name=one-screen
if [ "$layout" != one-screen ]; then
  file=$(desktop_layout_file "$layout")
  name=$(basename "$file")
  desktop_layout_lines "$file" >/dev/null || exit 2
  [ "$(id -u)" -eq 0 ] || skip "needs root to start Xorg for the $layout desktop"
  command -v Xorg >/dev/null && command -v xrandr >/dev/null || skip "Xorg or xrandr is not installed"
fi
[ -z "$wm" ] || command -v openbox >/dev/null || skip "openbox is not installed"

dir=$(mktemp -d)
if [ -z "$file" ]; then
  server=(Xvfb -displayfd 9 -noreset -nolisten tcp -screen 0 "${INKVALE_XVFB_SCREEN:-1920x1080x24}")
else
  cat >"$dir/xorg.conf" <<'CONF'
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 4096 2160
    EndSubSection
EndSection
CONF
  server=(Xorg -displayfd 9 -config "$dir/xorg.conf" -noreset -nolisten tcp -novtswitch -sharevts
          -logfile "$dir/xorg.log")
fi
exec 9>"$dir/display"
"${server[@]}" >"$dir/out" 2>&1 &
xpid=$!
exec 9>&-
wmpid=
cleanup() {
  desktop_stop "$wmpid" "$xpid"
  rm -rf "$dir"
}
trap cleanup EXIT

display=$(wait_for_display "$dir/display" "$xpid")
if [ -z "$display" ]; then
  echo "with-desktop: ${server[0]} did not start" >&2
  tail -n 20 "$dir"/*.log "$dir/out" >&2
  exit 1
fi
export DISPLAY=":$display"
if [ -n "$file" ] && ! desktop_apply_layout "$file"; then
  echo "with-desktop: could not lay out the $layout desktop" >&2
  exit 1
fi
if [ -n "$wm" ]; then
  wmpid=$(desktop_start_window_manager "$dir/wm") || exit 1
fi
if [ -n "$file" ]; then export INKVALE_DESKTOP_LAYOUT=$file; else unset INKVALE_DESKTOP_LAYOUT; fi
INKVALE_DESKTOP=$name "${command[@]}"
