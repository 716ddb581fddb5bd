#!/usr/bin/env bash
# The driver on the unchanged program: it comes up on the two-screen desktop with the fake pad and
# the desktop-with-pad machine, a click at a console button's place lands on that button, the
# desktop can be grabbed, and closing the console ends the program with exit code 0. Once bare, once
# under openbox.
set -u
. "$INKVALE_DRIVE"
drive_require_root

# pixels_apart A B: how many pixels differ between two pictures of one size.
pixels_apart() {
  compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1
}

# grab_until CONDITION FILE X Y W H: grabs that part of the desktop until CONDITION (a command given the
# fresh grab) holds, for at most 5 s, since the program repaints in its own time.
grab_until() {
  local condition=$1 file=$2
  shift 2
  for _ in $(seq 1 25); do
    drive_grab "$file" "$@" && $condition "$file" && return 0
    sleep 0.2
  done
  return 1
}

drive_once() {
  local label=$1 console x y w h bx by bw bh ex ey ew eh parent
  drive_start --fixture desktop-with-pad
  console=$(drive_wait_console) || drive_fail "$label: the console did not show"
  read -r x y w h < <(drive_window_geometry "$console") || drive_fail "$label: no geometry of the console"
  [ "$w" -eq 1024 ] || drive_fail "$label: the console is $w pixels wide, not 1024"
  parent=$(xwininfo -id "$console" -tree | grep "Parent window id")
  if [ "$label" = openbox ]; then
    [[ $parent != *"(the root window)"* ]] || drive_fail "openbox did not frame the console"
  else
    [[ $parent == *"(the root window)"* ]] || drive_fail "bare: the console is not a child of the root window"
  fi

  read -r bx by bw bh < <(drive_place "Get status" "$console") || drive_fail "$label: no Get status button"
  ((bx >= x && by >= y && bx + bw <= x + w && by + bh <= y + h && bw > 20 && bh > 10)) ||
    drive_fail "$label: Get status at $bx,$by ${bw}x$bh is not inside the console at $x,$y ${w}x$h"

  # The click lands on the button: held down there, the button's own picture changes, and it comes
  # back once released.
  xdotool mousemove $((bx + bw / 2)) $((by + bh / 2))
  sleep 0.3
  drive_grab "$DRIVE_DIR/up.png" "$bx" "$by" "$bw" "$bh"
  xdotool mousedown 1
  pressed() { [ "$(pixels_apart "$DRIVE_DIR/up.png" "$1")" -gt 20 ]; }
  released() { [ "$(pixels_apart "$DRIVE_DIR/up.png" "$1")" -eq 0 ]; }
  grab_until pressed "$DRIVE_DIR/down.png" "$bx" "$by" "$bw" "$bh" || drive_fail "$label: the button did not show the press"
  xdotool mouseup 1
  grab_until released "$DRIVE_DIR/after.png" "$bx" "$by" "$bw" "$bh" || drive_fail "$label: the button stayed pressed"
  drive_click "Get status" "$console" || drive_fail "$label: could not click Get status"
  sleep 0.2
  drive_running || drive_fail "$label: the program ended after the click"

  # Typing reaches the edit named by its tooltip: its picture changes.
  read -r ex ey ew eh < <(drive_place "Width" "$console") || drive_fail "$label: no Width edit"
  drive_grab "$DRIVE_DIR/edit.png" "$ex" "$ey" "$ew" "$eh"
  drive_type "Width" "9" "$console" || drive_fail "$label: could not type"
  typed() { [ "$(pixels_apart "$DRIVE_DIR/edit.png" "$1")" -gt 0 ]; }
  grab_until typed "$DRIVE_DIR/edit-typed.png" "$ex" "$ey" "$ew" "$eh" || drive_fail "$label: the edit shows no typing"

  drive_grab "$DRIVE_DIR/desktop.png" || drive_fail "$label: no grab of the desktop"
  [ "$(identify -format '%w %h' "$DRIVE_DIR/desktop.png")" = "3200 1080" ] ||
    drive_fail "$label: the grab is not the 3200 x 1080 desktop"

  drive_stop || drive_fail "$label: the program ended with $DRIVE_EXIT after its console was closed"
  echo "$label: ok"
}

[ "$(drive_screen DUMMY1)" = "1920 0 1280 800" ] || drive_fail "the pad screen is $(drive_screen DUMMY1)"
drive_once bare
drive_wm_start || drive_fail "openbox did not start"
drive_once openbox
drive_wm_stop
