#!/usr/bin/env bash
# Builds Phasewright and its Debian package, build/phasewright_<version>_<arch>.deb (or in
# $PW_BUILD_DIR), and checks it with lintian: an error or a warning fails. Install it with
# `sudo apt-get install ./build/phasewright_*.deb`.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PW_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
rm -f "$build"/phasewright_*.deb
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$build"
deb="$(ls "$build"/phasewright_*.deb)"
# lintian says so when it runs as root, as in CI; that line is no finding.
lintian --fail-on error,warning "$deb" 2> >(grep -v '^running with root privileges is not recommended!$' >&2)
echo "$deb"
