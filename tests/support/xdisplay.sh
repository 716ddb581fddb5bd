# Sourced by the desktop wrappers, the test desktop helpers and drive.sh.

# wait_for_display FILE PID: waits until the server with process id PID, started with -displayfd writing
# into FILE, answers; prints its display number, or nothing when it died or never answered.
wait_for_display() {
  local file=$1 pid=$2 tries=${3:-400} display
  for _ in $(seq 1 "$tries"); do
    display=$(tr -d '\n' <"$file")
    if [ -n "$display" ] && xdpyinfo -display ":$display" >/dev/null 2>&1; then
      echo "$display"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# desktop_stop PID...: stops each process by its own id, in order (a window manager before its server).
desktop_stop() {
  local pid
  for pid in "$@"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
}

# desktop_layout_file NAME: the file of a layout name (tests/support/desktops/NAME), or NAME itself
# when it is a path.
desktop_layout_file() {
  case $1 in
    */*) echo "$1" ;;
    *) echo "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/desktops/$1" ;;
  esac
}

# desktop_layout_lines FILE: the layout's outputs, one "OUTPUT WxH X Y WMM HMM primary|-" line each;
# fails with the reason on a malformed line. The first output is the primary when none is marked.
desktop_layout_lines() {
  local file=$1 out pixels at mm flag extra n=0 primary=
  local -a lines=()
  [ -f "$file" ] || { echo "no desktop layout $file" >&2; return 1; }
  while read -r out pixels at mm flag extra; do
    [ -z "$out" ] || [ "${out:0:1}" = "#" ] && continue
    n=$((n + 1))
    if [[ $at == -* || $at == *,-* ]]; then
      echo "$file:$n: $at: X puts every output inside the root window, so no position is negative" >&2
      return 1
    fi
    if ! [[ $out =~ ^DUMMY[0-9]+$ && $pixels =~ ^[0-9]+x[0-9]+$ && $at =~ ^[0-9]+,[0-9]+$ &&
            $mm =~ ^[0-9]+x[0-9]+$ && ( -z $flag || $flag == primary ) && -z $extra ]]; then
      echo "$file:$n: expected 'DUMMYn WxH X,Y WMMxHMM [primary]'" >&2
      return 1
    fi
    [ "$flag" = primary ] && { [ -z "$primary" ] || { echo "$file: two primary outputs" >&2; return 1; }; primary=$out; }
    lines+=("$out ${pixels} ${at/,/ } ${mm/x/ } ${flag:--}")
  done <"$file"
  [ ${#lines[@]} -gt 0 ] || { echo "$file: no outputs" >&2; return 1; }
  [ -n "$primary" ] || lines[0]="${lines[0]% -} primary"
  printf '%s\n' "${lines[@]}"
}

# desktop_add_mode OUTPUT WxH: makes the mode available to the output, creating it when the server
# does not have it yet.
desktop_add_mode() {
  local out=$1 mode=$2 line
  xrandr | grep -q "^ *$mode " || {
    line=$(gtf "${mode%x*}" "${mode#*x}" 60 | sed -n 's/^ *Modeline "[^"]*" *//p')
    [ -n "$line" ] && xrandr --newmode "$mode" $line
  } || return 1
  # Adding a mode the output already has is refused; that is fine.
  xrandr --addmode "$out" "$mode" 2>/dev/null || xrandr | sed -n "/^$out /,/^[^ ]/p" | grep -q "^ *$mode "
}

# desktop_apply_layout FILE: sets the running Xorg dummy server ($DISPLAY) to the layout. Outputs not in
# it go off. Millimetres reach only clients that connect afterwards.
desktop_apply_layout() {
  local lines out pixels x y wmm hmm flag
  local -a args=() listed=()
  lines=$(desktop_layout_lines "$1") || return 1
  while read -r out pixels x y wmm hmm flag; do
    desktop_add_mode "$out" "$pixels" || { echo "cannot give $out the mode $pixels" >&2; return 1; }
    args+=(--output "$out" --mode "$pixels" --pos "${x}x${y}")
    [ "$flag" = primary ] && args+=(--primary)
    listed+=("$out")
  done <<<"$lines"
  for out in $(xrandr | awk '$2 == "connected" && $0 ~ /[0-9]+x[0-9]+\+[0-9]+\+[0-9]+/ { print $1 }'); do
    [[ " ${listed[*]} " == *" $out "* ]] || args+=(--output "$out" --off)
  done
  xrandr "${args[@]}" || return 1
  # The millimetres go on once an output shows: set on an output that is off, the server's next look
  # at its outputs drops them. They stay through later off and on.
  while read -r out pixels x y wmm hmm flag; do
    xrandr --output "$out" --set WIDTH_MM "$wmm" --set HEIGHT_MM "$hmm" || return 1
  done <<<"$lines"
  # A plain query after the change, or Qt may hear of it late or never.
  xrandr >/dev/null || return 1
  desktop_check_layout "$lines"
}

# desktop_check_layout LINES: fails, saying how, unless the server shows each output as laid out.
desktop_check_layout() {
  local shown out pixels x y wmm hmm flag want
  shown=$(xrandr) || return 1
  while read -r out pixels x y wmm hmm flag; do
    want="$out connected $([ "$flag" = primary ] && echo "primary ")$pixels+$x+$y "
    if ! grep -qF "$want" <<<"$shown" || ! grep -F "$want" <<<"$shown" | grep -qF " ${wmm}mm x ${hmm}mm"; then
      echo "the server shows $(grep "^$out " <<<"$shown"), not $out $pixels+$x+$y ${wmm}x${hmm} mm $flag" >&2
      return 1
    fi
  done <<<"$lines"
}

# desktop_start_window_manager DIR: starts openbox on $DISPLAY with its files under DIR and waits until
# it manages the screen; prints its process id. Stop it by that id.
desktop_start_window_manager() {
  local dir=$1 pid
  mkdir -p "$dir/config" "$dir/cache"
  XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache" openbox --sm-disable >"$dir/openbox.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 200); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
      echo "$pid"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "openbox did not take the screen" >&2
  cat "$dir/openbox.log" >&2
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 1
}
