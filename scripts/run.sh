#!/usr/bin/env bash
# Installs what is missing, builds and starts Phasewright. Without a display it runs under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${PW_BUILD_DIR:-$root/build}"
prog="$build/src/ui/phasewright"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$prog" "$@"
fi
exec "$prog" "$@"
