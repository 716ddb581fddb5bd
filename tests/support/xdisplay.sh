# Sourced by the desktop wrappers. wait_for_display FILE PID: waits until the server with process id PID,
# started with -displayfd writing into FILE, answers; prints its display number, or nothing when it died
# or never answered.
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
