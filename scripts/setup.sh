#!/usr/bin/env bash
# Installs everything Phasewright needs to build, run and test on Debian 12.
# Safe to run repeatedly: packages already present are skipped by apt-get.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  clang clang-14 libclang-rt-14-dev
  clang-format-14 clang-tidy-14
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 fontconfig
  libwmf-bin poppler-utils ngspice
  libtbb-dev nlohmann-json3-dev qt6-svg-dev
  xvfb xauth x11-utils
  desktop-file-utils man-db strace file dpkg-dev lintian appstream
  locales
  pybind11-dev python3-dev python3-numpy python3-pytest python3-scipy python3-matplotlib
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
