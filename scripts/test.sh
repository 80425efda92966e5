#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then runs them once more
# under AddressSanitizer and UndefinedBehaviorSanitizer (all but the screenshots).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${PW_BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j 2 --timeout 900

if [ "${PW_SKIP_SANITIZE:-0}" != "1" ]; then
  san="${PW_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
  PW_BUILD_DIR="$san" PW_BUILD_TYPE=RelWithDebInfo \
    PW_CMAKE_ARGS="-DPHASEWRIGHT_SANITIZE=ON -DPHASEWRIGHT_BUILD_BENCH=OFF" \
    "$root/scripts/build.sh"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$san" --output-on-failure -j 2 --timeout 1800 -E ui_screenshots
fi
