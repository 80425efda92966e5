#!/usr/bin/env bash
# The committed icons are what make_logo draws today.
#   icons_test.sh MAKE_LOGO ICON_FOLDER
set -euo pipefail
drawn="$(mktemp -d "${TMPDIR:-/tmp}/phasewright-icons.XXXXXX")"
trap 'rm -rf "$drawn"' EXIT
QT_QPA_PLATFORM=offscreen "$1" --icons "$drawn"
status=0
for size in 16 32 48 64 128 256; do
  cmp "$drawn/$size.png" "$2/$size.png" || status=1
done
[ "$status" -eq 0 ] || echo "icons_test: retake them: make_logo --icons $2" >&2
exit "$status"
