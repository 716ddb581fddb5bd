#!/usr/bin/env bash
# A signature's whole road through the unchanged program on the two-screen desktop: Init and Start Sign
# on the console, the signing window on the pad's screen, a recorded signature from the fake pad shown
# there and a tap on OK, the signature in the console's image view, then Clean Image and a second,
# different signature in another pen colour in its place; closing the console releases the pad and
# the program exits 0.
#   INKVALE_E2E_MACHINE=laptop   the machine without a pad: no signing window, no hid_open, exit 0.
# Registered bare and under openbox (e2e_road.cmake); under a window manager the signing window must
# also be frameless and stacked above the console. The steps are road.sh's, which scripts/demo.sh shares.
set -u
. "$INKVALE_DRIVE"
drive_require_root
. "$INKVALE_TEST_DATA/road.sh"

machine=${INKVALE_E2E_MACHINE:-desktop-with-pad}
pad_script=$DRIVE_DIR/pad.script
counters=$DRIVE_DIR/counters
: >"$pad_script"

# sign CONSOLE SIGNATURE COLOUR SHOT: once the signing window shows, the signature and a tap on OK;
# waits for the view to show the ink, left grabbed in SHOT.
sign() {
  local console=$1 signature=$2 colour=$3 shot=$4 window
  window=$(road_sign_window_wait "$console") || exit 1
  if [ -n "$wm" ]; then
    [ "$(drive_frame_geometry "$window")" = "$ROAD_SIGN_GEOMETRY" ] ||
      drive_fail "the signing window has a frame: $(drive_frame_geometry "$window")"
    drive_stacked_above "$window" "$console" || drive_fail "the signing window is not above the console"
  fi
  road_sign_strokes "$signature" "$colour"
  road_tap_ok "$window"
  road_wait_view_ink "$console" "$colour" "$shot"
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
  shown=$(road_other_windows "$console")
  [ -z "$shown" ] || drive_fail "a window showed without a pad: $(for i in $shown; do drive_window_geometry "$i"; done)"
else
  view=$(road_view "$console") || exit 1
  drive_grab "$DRIVE_DIR/empty.png" $view
  [ "$(road_ink_pixels "$DRIVE_DIR/empty.png" "#000000")" -eq 0 ] || drive_fail "the image view shows ink before any signature"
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
