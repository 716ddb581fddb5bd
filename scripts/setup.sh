#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, when they are missing.
set -euo pipefail

packages=(
  g++ make cmake ninja-build pkg-config git ca-certificates
  qtbase5-dev qttools5-dev qttools5-dev-tools qt5-image-formats-plugins
  libhidapi-dev libudev-dev libx11-dev libpng-dev fonts-wqy-microhei
  xvfb xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils x11-utils xdotool openbox
  imagemagick util-linux mount
  libbenchmark-dev hyperfine
  clang libclang-rt-14-dev libfuzzer-14-dev
)
if [ "${INKVALE_SETUP_EXTRA:-}" != "" ]; then
  read -r -a extra <<<"$INKVALE_SETUP_EXTRA"
  packages+=("${extra[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: missing packages (${missing[*]}) and not root" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
