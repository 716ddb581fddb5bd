# Drives the unchanged inkvale program on a test desktop, for end-to-end test scripts:
#
#   inkvale_add_test(tst_x SCRIPT tst_x.sh DESKTOP two-screen)       # in the fragment
#   . "$INKVALE_DRIVE"                                                # in the script
#   drive_start --fixture desktop-with-pad --script "$DRIVE_DIR/pad.script"
#   console=$(drive_wait_console) || drive_fail "no console"
#   drive_click "Init" "$console"
#   drive_stop || drive_fail "exit code $DRIVE_EXIT"
#
# Everything here finds the program by its own process id ($DRIVE_PID) and its windows through it.
# Sourcing it on a desktop that could not be set up (no root) prints the skip line and ends the script.
# It sets an EXIT trap that stops what it started; a script with its own EXIT trap calls drive_cleanup.
# The functions print their results; the ones that change state (drive_start, drive_stop) set
# variables instead, so call them directly, not in $(...).

. "$(dirname "${BASH_SOURCE[0]}")/xdisplay.sh"
. "$(dirname "${BASH_SOURCE[0]}")/mountns.sh"

if [ -n "${INKVALE_SKIP_REASON:-}" ]; then
  echo "inkvale-skip: $INKVALE_SKIP_REASON"
  exit 0
fi

DRIVE_DIR=$(mktemp -d)   # scratch space of this script: scripts, grabs, the program's log
DRIVE_PID=               # the running program
DRIVE_EXIT=              # its exit code once drive_stop or drive_kill ended it
DRIVE_WM_PID=            # openbox, when drive_wm_start started it
DRIVE_SCRIPT=            # the fake pad's script file of the last drive_start
DRIVE_COUNTERS=          # where the fake pad writes its counters at the program's exit

# drive_fail MESSAGE: ends the script with exit code 1, after the message and the program's log.
drive_fail() {
  echo "drive: $*" >&2
  if [ -s "$DRIVE_DIR/program.log" ]; then
    echo "--- the program's output (last 40 lines):" >&2
    tail -n 40 "$DRIVE_DIR/program.log" >&2
  fi
  exit 1
}

# drive_require_root: skips the script (exit 0 with the skip line) where a fixture machine cannot be
# mounted: without root, or where the machine gives no private mount namespace (a chroot).
drive_require_root() {
  mount_namespace_probe
  if [ -n "$MOUNT_NAMESPACE_REFUSED" ]; then
    echo "inkvale-skip: fixture machine: $MOUNT_NAMESPACE_REFUSED"
    exit 0
  fi
}

# drive_log: what the program printed so far (stdout and stderr).
drive_log() {
  cat "$DRIVE_DIR/program.log"
}

# drive_start [--fixture NAME|PATH] [--pad VID:PID | --no-pad] [--script FILE] [--counters FILE]
#             [--env NAME=VALUE]... [-- PROGRAM_ARGS...]
# Starts $INKVALE_PROGRAM on $DISPLAY with the fake pad preloaded (pad 1d6a:3f8c unless told; the
# script FILE, a fresh empty one unless told, in DRIVE_SCRIPT; its counters at exit in FILE, or
# DRIVE_DIR/fakepad.counters, in DRIVE_COUNTERS) and, with --fixture, inside a private mount namespace
# with that machine (tests/fixtures/NAME) at the real kernel paths. Sets DRIVE_PID to the program's
# own process id. Does not wait for a window: see drive_wait_console. With --fixture on a machine that
# cannot mount one it skips the script, as drive_require_root.
drive_start() {
  local fixture= pad=1d6a:3f8c script= counters=$DRIVE_DIR/fakepad.counters
  local -a extra=() args=() cmd=()
  while [ $# -gt 0 ]; do
    case $1 in
      --fixture) fixture=$2; shift 2 ;;
      --pad) pad=$2; shift 2 ;;
      --no-pad) pad=; shift ;;
      --script) script=$2; shift 2 ;;
      --counters) counters=$2; shift 2 ;;
      --env) extra+=("$2"); shift 2 ;;
      --) shift; args=("$@"); break ;;
      *) echo "drive_start: unknown option $1" >&2; return 2 ;;
    esac
  done
  if [ -n "$DRIVE_PID" ] && drive_running; then
    echo "drive_start: the program already runs ($DRIVE_PID)" >&2
    return 1
  fi
  [ -x "${INKVALE_PROGRAM:-}" ] || { echo "drive_start: INKVALE_PROGRAM is not a program" >&2; return 1; }
  if [ -z "$script" ]; then
    script=$DRIVE_DIR/fakepad.script
    : >"$script"
  fi
  DRIVE_SCRIPT=$script
  DRIVE_COUNTERS=$counters
  rm -f "$counters"
  # Only the program gets the fake pad (env is the last to exec), not the tools on the way to it.
  cmd=(env -u INKVALE_FAKEHID_PAD "LD_PRELOAD=${INKVALE_PRELOAD_RUNTIME:+$INKVALE_PRELOAD_RUNTIME }$INKVALE_FAKEHID_PRELOAD"
       "INKVALE_FAKEHID_SCRIPT=$script" "INKVALE_FAKEHID_COUNTERS=$counters")
  [ -z "$pad" ] || cmd+=("INKVALE_FAKEHID_PAD=$pad")
  cmd+=("${extra[@]}" "$INKVALE_PROGRAM" "${args[@]}")
  if [ -n "$fixture" ]; then
    drive_require_root
    cmd=(unshare --mount --propagation private -- "$INKVALE_FIXTURE_EXEC" "$fixture" "${cmd[@]}")
  fi
  DRIVE_EXIT=
  # Each step execs the next, so the process started here becomes the program itself.
  INKVALE_OUTER_MOUNT_NS=/proc/$$/ns/mnt "${cmd[@]}" >>"$DRIVE_DIR/program.log" 2>&1 &
  DRIVE_PID=$!
}

# drive_alive PID: whether that process runs (one that ended but was not waited for does not).
drive_alive() {
  [ -n "$1" ] && [ -r "/proc/$1/stat" ] && [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" != Z ]
}

# drive_pad_append LINES...: appends steps to the fake pad's script (DRIVE_SCRIPT), which the running
# program's fake follows as it grows.
drive_pad_append() {
  printf '%s\n' "$@" >>"$DRIVE_SCRIPT"
}

# drive_pad_counter NAME: a counter the fake pad wrote at the program's exit: calls, open, misuse,
# script_done, or a function's call count (hid_open); 0 for a function never called. Fails when the
# counters file is missing.
drive_pad_counter() {
  [ -f "$DRIVE_COUNTERS" ] || { echo "drive_pad_counter: no counters file $DRIVE_COUNTERS" >&2; return 1; }
  awk -v name="$1" '($1 == name && NF == 2) { print $2; found = 1; exit }
                    ($1 == "call" && $2 == name) { print $3; found = 1; exit }
                    END { if (!found) print (name ~ /^hid_/ ? 0 : "") ; exit (found || name ~ /^hid_/) ? 0 : 1 }' "$DRIVE_COUNTERS"
}

# drive_running: whether the program still runs.
drive_running() {
  drive_alive "$DRIVE_PID"
}

# drive_windows: the program's shown (mapped) top-level windows, one id a line.
drive_windows() {
  [ -n "$DRIVE_PID" ] || return 1
  xdotool search --onlyvisible --pid "$DRIVE_PID" 2>/dev/null
}

# drive_find_window TITLE: the id of a shown window of the program with exactly this title. Titles are
# UTF-8 window names, which xdotool's --name pattern does not match, so each name is compared.
drive_find_window() {
  local id
  for id in $(drive_windows); do
    if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ]; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# drive_wait_window TITLE [SECONDS]: waits (30 s unless told) until the program shows a window with
# this title; prints its id. Fails when the program ends first.
drive_wait_window() {
  local title=$1 seconds=${2:-30} id
  for _ in $(seq 1 $((seconds * 20))); do
    id=$(drive_find_window "$title") && { echo "$id"; return 0; }
    drive_running || { echo "drive_wait_window: the program ended" >&2; return 1; }
    sleep 0.05
  done
  echo "drive_wait_window: no window \"$title\" after $seconds s" >&2
  return 1
}

# drive_wait_window_gone TITLE [SECONDS]: waits until no shown window of the program has this title.
drive_wait_window_gone() {
  local title=$1 seconds=${2:-30}
  for _ in $(seq 1 $((seconds * 20))); do
    drive_find_window "$title" >/dev/null || return 0
    sleep 0.05
  done
  echo "drive_wait_window_gone: \"$title\" still shows after $seconds s" >&2
  return 1
}

# drive_console_title: the console window's title as the program shows it (its catalogue applied).
drive_console_title() {
  [ -s "$DRIVE_DIR/title" ] || "$INKVALE_CONSOLE_PLACES" --title >"$DRIVE_DIR/title" || return 1
  cat "$DRIVE_DIR/title"
}

# drive_wait_console [SECONDS]: waits for the console window; prints its id.
drive_wait_console() {
  local title
  title=$(drive_console_title) || return 1
  drive_wait_window "$title" "$@"
}

# drive_window_geometry ID: "X Y WIDTH HEIGHT" of the window's inside, in desktop coordinates.
drive_window_geometry() {
  xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
    END { if (w == "") exit 1; print x, y, w, h }'
}

# drive_toplevel ID: the window's ancestor that is a child of the root window: its window manager
# frame under a window manager, the window itself without one.
drive_toplevel() {
  local id=$1 parent
  for _ in $(seq 1 20); do
    parent=$(xwininfo -id "$id" -tree 2>/dev/null | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$parent" ] || return 1
    if xwininfo -id "$id" -tree | grep -q "Parent window id: .*(the root window)"; then
      printf '%d\n' "$id"
      return 0
    fi
    id=$parent
  done
  return 1
}

# drive_frame_geometry ID: "X Y WIDTH HEIGHT" of the window with its frame (drive_toplevel); the same
# as drive_window_geometry for a frameless window or with no window manager.
drive_frame_geometry() {
  local top
  top=$(drive_toplevel "$1") || return 1
  drive_window_geometry "$top"
}

# drive_stacked_above ID OTHER_ID: whether the first window (with its frame) is stacked above the other.
drive_stacked_above() {
  local top other
  top=$(drive_toplevel "$1") && other=$(drive_toplevel "$2") || return 1
  # xwininfo lists the root's children from the top of the stack down.
  xwininfo -root -children | awk -v a="$(printf '0x%x' "$top")" -v b="$(printf '0x%x' "$other")" '
    $1 == a { print "above"; exit } $1 == b { exit }' | grep -q above
}

# drive_window_shown ID: whether the window is mapped and viewable.
drive_window_shown() {
  xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"
}

# drive_place WIDGET [CONSOLE_ID]: "X Y WIDTH HEIGHT" of a console widget in desktop coordinates.
# WIDGET is a button's, label's or group box's text (the source text, "Get status", or the shown one),
# an edit's tooltip ("Width"), or CLASS#N, the N-th widget of that class in the console's tree order
# ("QLabel#0"; `"$INKVALE_CONSOLE_PLACES" --list` shows them all). The place is the running console's
# place plus the widget's place in it as the program's own code lays it out at that size.
drive_place() {
  local spec=$1 console=${2:-} x y w h bx by bw bh cache
  [ -n "$console" ] || console=$(drive_find_window "$(drive_console_title)") || {
    echo "drive_place: no console window" >&2
    return 1
  }
  read -r x y w h < <(drive_window_geometry "$console") || return 1
  # Laying the console out takes a program start; a place is kept per window size.
  cache=$DRIVE_DIR/places/$(printf '%s' "${w}x${h} $spec" | md5sum | cut -d' ' -f1)
  if [ ! -s "$cache" ]; then
    mkdir -p "$DRIVE_DIR/places"
    "$INKVALE_CONSOLE_PLACES" --size "${w}x${h}" "$spec" >"$cache.new" && mv "$cache.new" "$cache" || return 1
  fi
  read -r bx by bw bh <"$cache" || return 1
  echo "$((x + bx)) $((y + by)) $bw $bh"
}

# drive_click_at X Y: moves the pointer to the desktop point and clicks the left button there.
drive_click_at() {
  xdotool mousemove "$1" "$2" && xdotool click 1
}

# drive_click WIDGET [CONSOLE_ID]: clicks the middle of a console widget (see drive_place).
drive_click() {
  local x y w h
  read -r x y w h < <(drive_place "$@") || return 1
  drive_click_at $((x + w / 2)) $((y + h / 2))
}

# drive_type WIDGET TEXT [CONSOLE_ID]: clicks into a console edit, selects what it holds and types TEXT
# over it.
drive_type() {
  drive_click "$1" "${3:-}" && xdotool key ctrl+a && xdotool type --delay 20 -- "$2"
}

# drive_screen OUTPUT: "X Y WIDTH HEIGHT" of an output of the test's desktop layout ("DUMMY1").
drive_screen() {
  desktop_layout_lines "${INKVALE_DESKTOP_LAYOUT:?not on a layout desktop}" |
    awk -v out="$1" '$1 == out { split($2, s, "x"); print $3, $4, s[1], s[2]; found = 1 } END { exit !found }'
}

# drive_grab FILE [X Y WIDTH HEIGHT]: a PNG picture (RGB) of the whole desktop, or of that part of it.
# The same pixels give the same bytes: `cmp -s` tells whether two grabs differ.
drive_grab() {
  "$INKVALE_GRAB" "$@"
}

# drive_close ID...: asks the program to close these windows, as a window manager's close button does.
drive_close() {
  "$INKVALE_CLOSE_WINDOW" "$@"
}

# drive_wait_exit [SECONDS]: waits (30 s unless told) for the program to end; sets DRIVE_EXIT and
# returns it. Fails with 124 (DRIVE_EXIT=timeout) when it still runs.
drive_wait_exit() {
  local seconds=${1:-30}
  [ -n "$DRIVE_PID" ] || { echo "drive_wait_exit: no program was started" >&2; return 1; }
  for _ in $(seq 1 $((seconds * 20))); do
    drive_running || break
    sleep 0.05
  done
  if drive_running; then
    DRIVE_EXIT=timeout
    echo "drive_wait_exit: the program still runs after $seconds s" >&2
    return 124
  fi
  wait "$DRIVE_PID"
  DRIVE_EXIT=$?
  DRIVE_PID=
  return "$DRIVE_EXIT"
}

# drive_stop [SECONDS]: closes every shown window of the program and waits for it to end; sets
# DRIVE_EXIT and returns it (0 for a clean exit). A program that does not end in time is killed.
drive_stop() {
  local ids status
  ids=$(drive_windows)
  [ -z "$ids" ] || drive_close $ids || true
  drive_wait_exit "$@"
  status=$?
  if [ "$DRIVE_EXIT" = timeout ]; then
    drive_kill
    DRIVE_EXIT=timeout
  fi
  return $status
}

# drive_kill: ends the program at once (SIGKILL to its process id); sets DRIVE_EXIT.
drive_kill() {
  [ -n "$DRIVE_PID" ] || return 0
  kill -KILL "$DRIVE_PID" 2>/dev/null
  wait "$DRIVE_PID" 2>/dev/null
  DRIVE_EXIT=$?
  DRIVE_PID=
}

# drive_wm_start: starts openbox on the desktop (and waits until it manages it); drive_wm_stop ends it.
drive_wm_start() {
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    echo "drive_wm_start: a window manager already runs here" >&2
    return 1
  fi
  DRIVE_WM_PID=$(desktop_start_window_manager "$DRIVE_DIR/wm") || { DRIVE_WM_PID=; return 1; }
}

drive_wm_stop() {
  [ -n "$DRIVE_WM_PID" ] || return 0
  kill "$DRIVE_WM_PID" 2>/dev/null
  # It was started in a command substitution: not a child of this shell, so wait by looking.
  for _ in $(seq 1 100); do
    drive_alive "$DRIVE_WM_PID" || break
    sleep 0.05
  done
  DRIVE_WM_PID=
}

# drive_cleanup: stops the program and openbox when they still run, and removes DRIVE_DIR.
drive_cleanup() {
  drive_kill
  drive_wm_stop
  rm -rf "$DRIVE_DIR"
}
trap drive_cleanup EXIT
