#!/usr/bin/env bash
# The driver on the unchanged program: it comes up on the two-screen desktop with the fake pad and
# the desktop-with-pad machine, a click at a console button's place lands on that button, the
# desktop can be grabbed, and closing the console ends the program with exit code 0. Once bare, once
# under openbox.
set -u
. "$INKVALE_DRIVE"
drive_require_root

# png_size FILE: "WIDTH HEIGHT" from the PNG header.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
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
  local label=$1 console x y w h bx by bw bh ex ey ew eh frame
  drive_start --fixture desktop-with-pad
  console=$(drive_wait_console) || drive_fail "$label: the console did not show"
  read -r x y w h < <(drive_window_geometry "$console") || drive_fail "$label: no geometry of the console"
  [ "$w" -eq 1024 ] || drive_fail "$label: the console is $w pixels wide, not 1024"
  frame=$(drive_frame_geometry "$console") || drive_fail "$label: no frame geometry of the console"
  if [ "$label" = openbox ]; then
    [ "$frame" != "$x $y $w $h" ] || drive_fail "openbox did not frame the console"
  else
    [ "$frame" = "$x $y $w $h" ] || drive_fail "bare: the console has a frame at $frame"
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
  pressed() { ! cmp -s "$DRIVE_DIR/up.png" "$1"; }
  released() { cmp -s "$DRIVE_DIR/up.png" "$1"; }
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
  typed() { ! cmp -s "$DRIVE_DIR/edit.png" "$1"; }
  grab_until typed "$DRIVE_DIR/edit-typed.png" "$ex" "$ey" "$ew" "$eh" || drive_fail "$label: the edit shows no typing"

  drive_grab "$DRIVE_DIR/desktop.png" || drive_fail "$label: no grab of the desktop"
  [ "$(png_size "$DRIVE_DIR/desktop.png")" = "3200 1080" ] ||
    drive_fail "$label: the grab is not the 3200 x 1080 desktop"

  drive_stop || drive_fail "$label: the program ended with $DRIVE_EXIT after its console was closed"
  # The fake pad wrote its counters at the exit.
  [ "$(drive_pad_counter misuse)" = 0 ] && [ "$(drive_pad_counter open)" = 0 ] ||
    drive_fail "$label: the fake pad's counters: $(cat "$DRIVE_COUNTERS" 2>&1)"
  echo "$label: ok"
}

# On a machine that refuses a private mount namespace (a chroot, whose root is no mount point) what
# needs a fixture machine skips with the reason, and only the first look asks unshare. Shown with an
# unshare that refuses as there; the skip lines are renamed here, or ctest would take this test
# for skipped.
refused_namespace() {
  local shim=$DRIVE_DIR/refusing out status
  mkdir -p "$shim"
  printf '#!/bin/sh\necho asked >>"%s/asked"\necho "unshare: cannot change root filesystem propagation: Invalid argument" >&2\nexit 1\n' \
    "$shim" >"$shim/unshare"
  chmod +x "$shim/unshare"
  local want="needs a private mount namespace, which this machine refuses (unshare: cannot change root filesystem propagation: Invalid argument)"
  cat >"$shim/road.sh" <<'ROAD'
. "$INKVALE_DRIVE"
drive_start --fixture desktop-with-pad
echo "started without a namespace"
ROAD
  out=$(PATH=$shim:$PATH bash "$shim/road.sh" 2>&1)
  status=$?
  out=${out//inkvale-skip:/SKIP}
  [ "$status" = 0 ] && [ "$out" = "SKIP fixture machine: $want" ] ||
    drive_fail "drive_start --fixture without a namespace: exit $status, output: $out"
  rm -f "$shim/asked"
  out=$(PATH=$shim:$PATH "$(dirname "$INKVALE_DRIVE")/with-mount-namespace.sh" \
          bash -c '. "$(dirname "$INKVALE_DRIVE")/mountns.sh"; mount_namespace_probe; mount_namespace_probe
                   echo "$INKVALE_SKIP_REASON | $MOUNT_NAMESPACE_REFUSED"' 2>&1)
  out=${out//inkvale-skip:/SKIP}
  [ "$out" = "SKIP $want"$'\n'"$want | $want" ] || drive_fail "with-mount-namespace.sh without a namespace: $out"
  [ "$(wc -l <"$shim/asked")" = 2 ] || drive_fail "unshare was asked $(wc -l <"$shim/asked") times by two shells, one of them probing twice"
  echo "refused namespace: ok"
}

[ "$(drive_screen DUMMY1)" = "1920 0 1280 800" ] || drive_fail "the pad screen is $(drive_screen DUMMY1)"
refused_namespace
drive_once bare
drive_wm_start || drive_fail "openbox did not start"
drive_once openbox
drive_wm_stop
