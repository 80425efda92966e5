#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then builds the tests with
# clang under AddressSanitizer and UndefinedBehaviorSanitizer (float-to-int overflow included)
# and runs them once more, all but the screenshots and the Python module (an instrumented
# extension would need the sanitizer runtime preloaded into the interpreter). The module's
# pytest suite runs in the first pass, as the CTest test python_module. Any sanitizer finding fails its test.
#   PW_SKIP_SANITIZE=1   only the first pass
#   PW_WERROR=1          compiler warnings are errors (CI sets it)
#   PW_JOBS=N            build jobs and tests run at once (default: one per core)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PW_BUILD_DIR:-$root/build}"
werror="-DPHASEWRIGHT_WERROR=$([ "${PW_WERROR:-0}" = 1 ] && echo ON || echo OFF)"
jobs="${PW_JOBS:-$(nproc 2>/dev/null || echo 2)}"

phase_start=$SECONDS
phase() {
  echo "test.sh: $1 took $((SECONDS - phase_start)) s"
  phase_start=$SECONDS
}

"$root/scripts/setup.sh"
PW_CMAKE_ARGS="${PW_CMAKE_ARGS:-} $werror" "$root/scripts/build.sh"
phase "build"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900
phase "tests"

if [ "${PW_SKIP_SANITIZE:-0}" != "1" ]; then
  san="${PW_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
  cxx="${PW_SANITIZE_CXX:-clang++-14}"
  # A tree configured with another compiler is configured afresh.
  if [ -f "$san/CMakeCache.txt" ] &&
    ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=$(command -v "$cxx")\$" "$san/CMakeCache.txt"; then
    rm -rf "$san/CMakeCache.txt" "$san/CMakeFiles"
  fi
  PW_BUILD_DIR="$san" PW_BUILD_TYPE=RelWithDebInfo \
    PW_CMAKE_ARGS="-DCMAKE_CXX_COMPILER=$cxx -DPHASEWRIGHT_SANITIZE=ON $werror
      -DPHASEWRIGHT_BUILD_BENCH=OFF -DPHASEWRIGHT_BUILD_TOOLS=OFF -DPHASEWRIGHT_BUILD_PYTHON=OFF" \
    "$root/scripts/build.sh"
  phase "sanitizer build"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" \
    ctest --test-dir "$san" --output-on-failure -j "$jobs" --timeout 1800 -E ui_screenshots
  phase "sanitizer tests"
fi
