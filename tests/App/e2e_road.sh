#!/usr/bin/env bash
# A signature's whole road through the unchanged program on the two-screen desktop: Init and Start Sign
# on the console, the signing window on the pad's screen, a recorded signature and a tap on OK from
# the fake pad, the signature in the console's image view, then Clean Image and a second, different
# signature in its place; closing the console releases the pad and the program exits 0.
#   INKVALE_E2E_MACHINE=laptop   the machine without a pad: no signing window, no hid_open, exit 0.
# Registered bare and under openbox (e2e_road.cmake); under a window manager the signing window must
# also be frameless and stacked above the console.
set -u
. "$INKVALE_DRIVE"
drive_require_root

machine=${INKVALE_E2E_MACHINE:-desktop-with-pad}
pad_script=$DRIVE_DIR/pad.script
counters=$DRIVE_DIR/counters
: >"$pad_script"

# The signing window of the console's default rectangle (350, 50, 640 x 480) on the pad screen at (1920, 0).
sign_geometry="2270 50 640 480"

# sign_window CONSOLE: the id of the program's shown window, other than the console, at the signing
# window's place and size.
sign_window() {
  local id
  for id in $(drive_windows); do
    [ "$id" != "$1" ] || continue
    [ "$(drive_window_geometry "$id")" = "$sign_geometry" ] && { echo "$id"; return 0; }
  done
  return 1
}

# wait_for SECONDS COMMAND...: until the command succeeds.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq 1 $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# other_windows CONSOLE: the program's shown windows other than the console.
other_windows() {
  drive_windows | grep -vx "$1"
}

# The image view fills the console's right column: from the right of the widest button row to the
# console's right edge, over its whole height.
view_region() {
  local x y w h left right bx by bw bh text
  read -r x y w h < <(drive_window_geometry "$1") || return 1
  left=$x
  for text in "Get status" "Clean Image"; do
    read -r bx by bw bh < <(drive_button_place "$text" "$1") || return 1
    right=$((bx + bw))
    ((right > left)) && left=$right
  done
  echo "$left $y $((x + w - left)) $h"
}

# ink_pixels FILE: pixels in the pen colour (the console's default, black).
ink_pixels() {
  convert "$1" -format %c histogram:info:- | awk '/#000000([^0-9A-Fa-f]|$)/ { n += $1 + 0 } END { print n + 0 }'
}

window_gone() {
  ! drive_window_shown "$1"
}

# view_has_ink SHOT X Y W H: grabs the view into SHOT; whether it shows a signature's worth of ink.
view_has_ink() {
  local shot=$1
  shift
  drive_grab "$shot" "$@" && [ "$(ink_pixels "$shot")" -gt 500 ]
}

# sign CONSOLE SIGNATURE SHOT: appends a signature and a tap on OK once the signing window shows,
# waits for the window to go and for the view to show ink; leaves the view's grab in SHOT.
sign() {
  local console=$1 signature=$2 shot=$3 window region
  window=$(wait_for 20 sign_window "$console") ||
    drive_fail "no signing window at $sign_geometry on the pad's screen; shown: $(for i in $(other_windows "$console"); do drive_window_geometry "$i"; done)"
  [ -z "$wm" ] || check_managed "$console" "$window"
  cat "$INKVALE_TEST_DATA/$signature" "$INKVALE_TEST_DATA/e2e_tap_ok.padscript" >>"$pad_script"
  wait_for 30 window_gone "$window" || drive_fail "the signing window still shows after OK"
  read -r region < <(view_region "$console") || drive_fail "no place of the image view"
  # shellcheck disable=SC2086
  wait_for 5 view_has_ink "$shot" $region || drive_fail "the image view shows no signature ($(ink_pixels "$shot") ink pixels)"
}

# check_managed CONSOLE WINDOW: under a window manager the signing window has no frame and stays above.
check_managed() {
  local console=$1 window=$2 stacking hex_console hex_window
  xprop -id "$window" _NET_FRAME_EXTENTS | grep -q "= 0, 0, 0, 0" ||
    drive_fail "the signing window has a frame: $(xprop -id "$window" _NET_FRAME_EXTENTS)"
  xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE ||
    drive_fail "the signing window is not kept above: $(xprop -id "$window" _NET_WM_STATE)"
  # Bottom to top: the signing window comes after the console.
  stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
  hex_console=$(printf '0x%x' "$console")
  hex_window=$(printf '0x%x' "$window")
  awk -v c="$hex_console" -v s="$hex_window" '
    { for (i = 1; i <= NF; ++i) { if ($i == c) ic = i; if ($i == s) is = i } }
    END { exit !(ic && is && is > ic) }' <<<"$stacking" ||
    drive_fail "the signing window is not stacked above the console: $stacking"
}

# counter NAME: a line of the fake pad's counters file ("open", "misuse", "call hid_open").
counter() {
  awk -v key="$*" '{ value = $NF; $NF = ""; sub(/ $/, ""); if ($0 == key) print value }' "$counters"
}

wm=
if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
  wm=openbox
fi

drive_start --fixture "$machine" --script "$pad_script" --env "INKVALE_FAKEHID_COUNTERS=$counters"
console=$(drive_wait_console) || drive_fail "the console did not show"
drive_click "Init" "$console" || drive_fail "could not click Init"
sleep 0.3
drive_click "Start Sign" "$console" || drive_fail "could not click Start Sign"

if [ "$machine" = laptop ]; then
  sleep 2
  shown=$(other_windows "$console")
  [ -z "$shown" ] || drive_fail "a window showed without a pad: $(for i in $shown; do drive_window_geometry "$i"; done)"
else
  read -r region < <(view_region "$console") || drive_fail "no place of the image view"
  drive_grab "$DRIVE_DIR/empty.png" $region
  [ "$(ink_pixels "$DRIVE_DIR/empty.png")" -eq 0 ] || drive_fail "the image view shows ink before any signature"
  sign "$console" e2e_signature_a.padscript "$DRIVE_DIR/first.png"

  drive_click "Clean Image" "$console" || drive_fail "could not click Clean Image"
  sleep 0.3
  drive_click "Start Sign" "$console" || drive_fail "could not click Start Sign again"
  sign "$console" e2e_signature_b.padscript "$DRIVE_DIR/second.png"
  apart=$(compare -metric AE "$DRIVE_DIR/first.png" "$DRIVE_DIR/second.png" null: 2>&1 | cut -d' ' -f1)
  [ "${apart%%.*}" -gt 1000 ] 2>/dev/null || drive_fail "the second signature did not replace the first ($apart pixels apart)"
fi

drive_stop || drive_fail "the program ended with $DRIVE_EXIT after its console was closed"
# A sanitizer build reports what it found without always changing the exit code.
! drive_log | grep -q -e "runtime error:" -e "Sanitizer" || drive_fail "the program's sanitizers reported"

[ -s "$counters" ] || drive_fail "the fake pad wrote no counters"
[ "$(counter open)" = 0 ] || drive_fail "the pad was left open: $(cat "$counters")"
[ "$(counter misuse)" = 0 ] || drive_fail "the pad was misused: $(cat "$counters")"
if [ "$machine" = laptop ]; then
  [ "$(counter call hid_open)" = 0 ] || drive_fail "hid_open was called without a pad: $(cat "$counters")"
else
  [ "$(counter call hid_open)" -ge 1 ] || drive_fail "the pad was never opened: $(cat "$counters")"
fi
echo "$machine${wm:+ under $wm}: ok"
