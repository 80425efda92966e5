#!/usr/bin/env bash
# Retakes the screenshots under docs/screenshots on a 1024 x 768 virtual X screen.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" --target ui_tests
build="${PW_BUILD_DIR:-$root/build}"
cd "$root"
PW_SCREENSHOT_DIR="$root/docs/screenshots" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/ui_tests" --gtest_filter='*Screenshots.*'
