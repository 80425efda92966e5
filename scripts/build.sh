#!/usr/bin/env bash
# Configures and builds Phasewright into ./build (or $PW_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PW_BUILD_DIR:-$root/build}"
jobs="$(nproc 2>/dev/null || echo 2)"
if [ "$jobs" -gt 4 ]; then jobs=4; fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${PW_BUILD_TYPE:-RelWithDebInfo}" ${PW_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs" "$@"
