#!/usr/bin/env bash
# Runs a test in a private mount namespace, so the fixtures it mounts never reach the machine.
# Without root (or where unshare is refused) the test runs as it is and skips, told why by
# INKVALE_SKIP_REASON. INKVALE_OUTER_MOUNT_NS names the machine's namespace, to look from outside.
set -u
. "$(dirname "$0")/mountns.sh"
mount_namespace_probe
if [ -n "$MOUNT_NAMESPACE_REFUSED" ]; then
  echo "inkvale-skip: $MOUNT_NAMESPACE_REFUSED"
  INKVALE_SKIP_REASON="$MOUNT_NAMESPACE_REFUSED" exec "$@"
fi
exec 8</proc/self/ns/mnt
INKVALE_OUTER_MOUNT_NS=/proc/$$/fd/8 exec unshare --mount --propagation private "$@"
