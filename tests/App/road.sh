# A signature's road through the console, for a script that sourced drive.sh and started the program
# on a layout desktop (e2e_road.sh, scripts/demo.sh):
#
#   . "$INKVALE_TEST_DATA/road.sh"
#   console=$(drive_wait_console); drive_click "Init" "$console"; drive_click "Start Sign" "$console"
#   window=$(road_sign_window_wait "$console"); road_sign_strokes e2e_signature_a.padscript "#000000"
#   road_tap_ok "$window"; road_wait_view_ink "$console" "#000000" view.png
#
# The pad's script is DRIVE_SCRIPT; the signatures and the tap on OK are the padscripts beside this file.
ROAD_DATA=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The signing window of the console's default rectangle (350, 50, 640 x 480) on the pad's screen, the
# layout's second output.
read -r _road_x _road_y _ _ < <(drive_screen DUMMY1) || drive_fail "no pad screen in the desktop layout"
ROAD_SIGN_GEOMETRY="$((_road_x + 350)) $((_road_y + 50)) 640 480"

# road_wait_for SECONDS COMMAND...: until the command succeeds.
road_wait_for() {
  local seconds=$1
  shift
  for _ in $(seq 1 $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# road_other_windows CONSOLE: the program's shown windows other than the console.
road_other_windows() {
  drive_windows | grep -vx "$1"
}

# road_sign_window CONSOLE: the id of the program's shown window, other than the console, at the
# signing window's place and size.
road_sign_window() {
  local id
  for id in $(road_other_windows "$1"); do
    [ "$(drive_window_geometry "$id")" = "$ROAD_SIGN_GEOMETRY" ] && { echo "$id"; return 0; }
  done
  return 1
}

# road_sign_window_wait CONSOLE: waits for the signing window (20 s); prints its id.
road_sign_window_wait() {
  road_wait_for 20 road_sign_window "$1" && return 0
  drive_fail "no signing window at $ROAD_SIGN_GEOMETRY on the pad's screen; shown: $(for i in $(road_other_windows "$1"); do drive_window_geometry "$i"; done)"
}

# road_ink_pixels FILE COLOUR: pixels of that colour ("#0000FF").
road_ink_pixels() {
  convert "$1" -format %c histogram:info:- | awk -v c="$2" 'index(toupper($0), " " c " ") { n += $1 + 0 } END { print n + 0 }'
}

# road_has_ink SHOT COLOUR BEFORE X Y W H: grabs that part of the desktop into SHOT; whether it shows
# a signature's worth of ink in that colour more than BEFORE pixels of it, and no other pen colour of
# the road.
road_has_ink() {
  local shot=$1 colour=$2 before=$3 other
  shift 3
  drive_grab "$shot" "$@" || return 1
  for other in "#000000" "#0000FF"; do
    [ "$other" = "$colour" ] || [ "$(road_ink_pixels "$shot" "$other")" -eq 0 ] || return 1
  done
  [ "$(road_ink_pixels "$shot" "$colour")" -gt $((before + 500)) ]
}

# road_sign_strokes SIGNATURE COLOUR [SHOT]: the fake pad replays the signature (a padscript beside
# this file); waits until the signing window shows its ink (more of the colour than its buttons' text
# showed before) and the ink stops growing, left grabbed in SHOT.
road_sign_strokes() {
  local shot=${3:-$DRIVE_DIR/strokes.png} before
  drive_grab "$shot" $ROAD_SIGN_GEOMETRY || drive_fail "no grab of the signing window"
  before=$(road_ink_pixels "$shot" "$2")
  cat "$ROAD_DATA/$1" >>"$DRIVE_SCRIPT"
  road_wait_for 30 _road_ink_settled "$shot" "$2" "$before" ||
    drive_fail "the signing window does not show the $2 signature ($(road_ink_pixels "$shot" "$2") such pixels, $before before)"
}

# _road_ink_settled SHOT COLOUR BEFORE: the signing window shows the ink, and the same after a while.
_road_ink_settled() {
  road_has_ink "$1" "$2" "$3" $ROAD_SIGN_GEOMETRY || return 1
  # Longer than the pen hovers between strokes, on a slow (sanitized, busy) machine too.
  sleep 1
  drive_grab "$1.again" $ROAD_SIGN_GEOMETRY && cmp -s "$1" "$1.again"
}

# road_tap_ok WINDOW: the pen taps the signing window's OK; waits until the window is gone.
road_tap_ok() {
  cat "$ROAD_DATA/e2e_tap_ok.padscript" >>"$DRIVE_SCRIPT"
  road_wait_for 30 _road_window_gone "$1" || drive_fail "the signing window still shows after OK"
}

_road_window_gone() {
  ! drive_window_shown "$1"
}

# road_view CONSOLE: "X Y W H" of the console's image view on the desktop (the console's only label
# without text; the three captions come before it).
road_view() {
  local view w h
  read -r view < <(drive_place "QLabel#3" "$1") || drive_fail "no place of the image view"
  read -r _ _ w h <<<"$view"
  ((w >= 512 && h >= 512)) || drive_fail "QLabel#3 at $view is not the image view"
  echo "$view"
}

# road_wait_view_ink CONSOLE COLOUR SHOT: waits until the image view shows the signature in that
# colour alone; leaves the view's grab in SHOT.
road_wait_view_ink() {
  local view
  view=$(road_view "$1") || exit 1
  road_wait_for 5 road_has_ink "$3" "$2" 0 $view ||
    drive_fail "the image view does not show the $2 signature alone ($(road_ink_pixels "$3" "$2") such pixels)"
}
