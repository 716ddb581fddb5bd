#!/usr/bin/env bash
# Runs a command on a private two-screen desktop: Xorg on the dummy driver, output DUMMY0 1920x1080 at
# 520x290 mm and DUMMY1 1280x800 at 216x135 mm to its right, in one X screen. CTestDesktop switches
# DUMMY1 off and on while the test runs. The server is stopped by its own process id.
# Without root (Xorg needs it here) the command runs offscreen and skips, told why by INKVALE_SKIP_REASON.
set -u
. "$(dirname "$0")/xdisplay.sh"
skip() {
  echo "inkvale-skip: $1"
  unset DISPLAY
  INKVALE_SKIP_REASON="$1" QT_QPA_PLATFORM=offscreen exec "${command[@]}"
}
command=("$@")
[ "$(id -u)" -eq 0 ] || skip "needs root to start Xorg for the two-screen desktop"
command -v Xorg >/dev/null && command -v xrandr >/dev/null || skip "Xorg or xrandr is not installed"

dir=$(mktemp -d)
cat >"$dir/xorg.conf" <<'EOF'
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
EOF
exec 9>"$dir/display"
Xorg -displayfd 9 -config "$dir/xorg.conf" -noreset -nolisten tcp -novtswitch -sharevts \
     -logfile "$dir/xorg.log" >"$dir/out" 2>&1 &
xpid=$!
exec 9>&-
cleanup() { kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT

display=$(wait_for_display "$dir/display" "$xpid")
if [ -z "$display" ]; then
  echo "with-two-screens: Xorg did not start" >&2
  tail -n 20 "$dir/xorg.log" "$dir/out" >&2
  exit 1
fi
export DISPLAY=":$display"
# Millimetres before an output is enabled (later changes reach only new clients), and a plain
# xrandr query after each mode change, or Qt may see it late or never.
if ! { xrandr --output DUMMY0 --mode 1920x1080 --set WIDTH_MM 520 --set HEIGHT_MM 290 && xrandr >/dev/null &&
       xrandr --output DUMMY1 --set WIDTH_MM 216 --set HEIGHT_MM 135 && xrandr --addmode DUMMY1 1280x800 &&
       xrandr --output DUMMY1 --mode 1280x800 --right-of DUMMY0 && xrandr >/dev/null; }; then
  echo "with-two-screens: could not set up the screens" >&2
  exit 1
fi
INKVALE_DESKTOP=two-screen "${command[@]}"
