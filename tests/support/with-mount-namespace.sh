#!/usr/bin/env bash
# Runs a test in a private mount namespace, so the fixtures it mounts never reach the machine.
# Without root (or where unshare is refused) the test runs as it is and skips, told why by
# INKVALE_SKIP_REASON. INKVALE_OUTER_MOUNT_NS names the machine's namespace, to look from outside.
set -u
reason=
if [ "$(id -u)" -ne 0 ]; then
  reason="needs root for a private mount namespace"
elif ! unshare --mount --propagation private true 2>/dev/null; then
  reason="unshare --mount is refused here"
fi
if [ -n "$reason" ]; then
  echo "inkvale-skip: $reason"
  INKVALE_SKIP_REASON="$reason" exec "$@"
fi
exec 8</proc/self/ns/mnt
INKVALE_OUTER_MOUNT_NS=/proc/$$/fd/8 exec unshare --mount --propagation private "$@"
