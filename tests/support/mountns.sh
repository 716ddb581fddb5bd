# Sourced by with-mount-namespace.sh and drive.sh: whether this machine gives a private mount namespace.

# mount_namespace_probe: sets MOUNT_NAMESPACE_REFUSED to why a private mount namespace cannot be had
# here (no root; unshare refused, as in a chroot, whose root is no mount point), or to nothing when it
# can. Tries unshare only on the first call in a shell.
mount_namespace_probe() {
  [ -z "${MOUNT_NAMESPACE_PROBED:-}" ] || return 0
  MOUNT_NAMESPACE_PROBED=1
  MOUNT_NAMESPACE_REFUSED=
  local error
  if [ "$(id -u)" -ne 0 ]; then
    MOUNT_NAMESPACE_REFUSED="needs root for a private mount namespace"
  elif ! error=$(unshare --mount --propagation private true 2>&1); then
    MOUNT_NAMESPACE_REFUSED="needs a private mount namespace, which this machine refuses (${error:-unshare failed})"
  fi
}
