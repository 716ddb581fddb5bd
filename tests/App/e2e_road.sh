#!/usr/bin/env bash
# A signature's whole road through the unchanged program on the two-screen desktop: Init and Start Sign
# on the console, the signing window on the pad's screen, a recorded signature and a tap on OK from
# the fake pad, the signature in the console's image view, then Clean Image and a second, different
# signature in another pen colour in its place; closing the console releases the pad and the program
# exits 0.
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

# The signing window of the console's default rectangle (350, 50, 640 x 480) on the pad's screen, the
# layout's second output.
read -r pad_x pad_y _ _ < <(drive_screen DUMMY1) || drive_fail "no pad screen in the desktop layout"
sign_geometry="$((pad_x + 350)) $((pad_y + 50)) 640 480"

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

# ink_pixels FILE COLOUR: pixels of that colour ("#0000FF").
ink_pixels() {
  convert "$1" -format %c histogram:info:- | awk -v c="$2" 'index(toupper($0), " " c " ") { n += $1 + 0 } END { print n + 0 }'
}

window_gone() {
  ! drive_window_shown "$1"
}

# view_has_ink SHOT COLOUR: grabs the image view into SHOT; whether it shows a signature's worth of ink
# in that colour and none in any other pen colour of this script.
view_has_ink() {
  local shot=$1 colour=$2 other
  drive_grab "$shot" $view || return 1
  for other in "#000000" "#0000FF"; do
    [ "$other" = "$colour" ] || [ "$(ink_pixels "$shot" "$other")" -eq 0 ] || return 1
  done
  [ "$(ink_pixels "$shot" "$colour")" -gt 500 ]
}

# sign CONSOLE SIGNATURE COLOUR SHOT: appends a signature and a tap on OK once the signing window shows,
# waits for the window to go and for the view to show the ink; leaves the view's grab in SHOT.
sign() {
  local console=$1 signature=$2 colour=$3 shot=$4 window
  window=$(wait_for 20 sign_window "$console") ||
    drive_fail "no signing window at $sign_geometry on the pad's screen; shown: $(for i in $(other_windows "$console"); do drive_window_geometry "$i"; done)"
  if [ -n "$wm" ]; then
    [ "$(drive_frame_geometry "$window")" = "$sign_geometry" ] ||
      drive_fail "the signing window has a frame: $(drive_frame_geometry "$window")"
    drive_stacked_above "$window" "$console" || drive_fail "the signing window is not above the console"
  fi
  cat "$INKVALE_TEST_DATA/$signature" "$INKVALE_TEST_DATA/e2e_tap_ok.padscript" >>"$pad_script"
  wait_for 30 window_gone "$window" || drive_fail "the signing window still shows after OK"
  wait_for 5 view_has_ink "$shot" "$colour" ||
    drive_fail "the image view does not show the $colour signature alone ($(ink_pixels "$shot" "$colour") such pixels)"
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
  # The image view: the console's only label without text (the three captions come before it).
  read -r view < <(drive_place "QLabel#3" "$console") || drive_fail "no place of the image view"
  read -r _ _ view_w view_h <<<"$view"
  ((view_w >= 512 && view_h >= 512)) || drive_fail "QLabel#3 at $view is not the image view"
  drive_grab "$DRIVE_DIR/empty.png" $view
  [ "$(ink_pixels "$DRIVE_DIR/empty.png" "#000000")" -eq 0 ] || drive_fail "the image view shows ink before any signature"
  sign "$console" e2e_signature_a.padscript "#000000" "$DRIVE_DIR/first.png"

  # The second signature in another pen colour: the view shows it, and nothing of the first.
  drive_click "Clean Image" "$console" || drive_fail "could not click Clean Image"
  drive_type "QLineEdit#4" "0x0000ff" "$console" || drive_fail "could not type the pen colour"
  drive_click "Start Sign" "$console" || drive_fail "could not click Start Sign again"
  sign "$console" e2e_signature_b.padscript "#0000FF" "$DRIVE_DIR/second.png"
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
