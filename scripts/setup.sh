#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the simulator need.
# Idempotent: packages already installed are left alone, and the package
# lists are refreshed once, only when something is missing.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

HOST_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git python3
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsocketcan-dev libasound2-dev alsa-utils tzdata libdbus-1-dev dbus liblzf-dev
  libfreetype-dev libpng-dev libmodbus-dev
  tar gzip bzip2 zip unzip
  fonts-dejavu-core fonts-ipafont-gothic librsvg2-bin tzdata
  g++-arm-linux-gnueabihf
  chromium nlohmann-json3-dev
)
# The board's libraries for the 32-bit ARM cross build.
ARM_PACKAGES=(
  libasound2-dev:armhf libdbus-1-dev:armhf liblzf-dev:armhf libsocketcan-dev:armhf
  libfreetype-dev:armhf libpng-dev:armhf
)

missing() {
  local out=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      out+=("$p")
    fi
  done
  echo "${out[@]:-}"
}

if ! dpkg --print-foreign-architectures | grep -qx armhf; then
  $SUDO dpkg --add-architecture armhf
  NEED_UPDATE=1
fi

todo="$(missing "${HOST_PACKAGES[@]}" "${ARM_PACKAGES[@]}")"
if [ -n "$todo" ] || [ -n "${NEED_UPDATE:-}" ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  todo="$(missing "${HOST_PACKAGES[@]}" "${ARM_PACKAGES[@]}")"
  if [ -n "$todo" ]; then
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -qq --no-install-recommends $todo
  fi
fi
