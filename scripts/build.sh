#!/usr/bin/env bash
# Configures and builds Phasewright into ./build (or $PW_BUILD_DIR).
# PW_BUILD_TYPE (RelWithDebInfo), PW_CMAKE_ARGS and PW_JOBS adjust it; arguments go to the
# build step (`scripts/build.sh --target ui_tests`).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PW_BUILD_DIR:-$root/build}"
jobs="${PW_JOBS:-}"
if [ -z "$jobs" ]; then
  # One job per core, as long as each has about 1 GB: the largest of our files (a Qt test
  # with debug information) takes some 600 MB to compile, the linker of ui_tests more.
  jobs="$(nproc 2>/dev/null || echo 2)"
  memGb="$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo 2>/dev/null || echo 0)"
  if [ "$memGb" -ge 1 ] && [ "$memGb" -lt "$jobs" ]; then jobs="$memGb"; fi
fi
# Compiles go through ccache when it is there (a tree built before is then rebuilt from the
# cache); a tree configured with it forgets it again when it is gone.
launcher="$(command -v ccache || true)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${PW_BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" ${PW_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs" "$@"
