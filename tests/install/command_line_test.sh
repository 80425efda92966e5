#!/usr/bin/env bash
# What scripts rely on from the programs' command lines, without a display: --version prints
# the name and project()'s version, --help the usage, and the desktop program refuses what it
# does not take with status 2 before it opens any window (without a display, Qt would abort).
#   command_line_test.sh VERSION CLI [GUI]
set -euo pipefail
version="$1"
cli="$(realpath "$2")"
gui="${3:+$(realpath "$3")}"
work="$(mktemp -d "${TMPDIR:-/tmp}/phasewright-cmdline.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

# PROGRAM|ARGUMENTS|STATUS|STDOUT|STDERR, the outputs as a regular expression for the first line,
# or - for nothing at all
cases="cli|--version|0|^phasewright-cli ${version//./\\.}\$|-
cli|--help|0|^phasewright-cli: |-"
if [ -n "$gui" ]; then
  cases+="
gui|--version|0|^phasewright ${version//./\\.}\$|-
gui|--help|0|^Usage: phasewright |-
gui|-h|0|^Usage: phasewright |-
gui|-platform offscreen --version|0|^phasewright ${version//./\\.}\$|-
gui|--style=Fusion -reverse --version|0|^phasewright ${version//./\\.}\$|-
gui|--bogus|2|-|^phasewright: unknown option --bogus
gui|-x --version|2|-|^phasewright: unknown option -x
gui|a.txt b.txt|2|-|^phasewright: one parameter file at a time \\(2 given\\)
gui|a.txt -- -b.txt|2|-|^phasewright: one parameter file at a time
gui|--version FILE.TXT|0|^phasewright ${version//./\\.}\$|-"
fi

while IFS='|' read -r program arguments status stdout stderr; do
  exe="$cli"
  [ "$program" = cli ] || exe="$gui"
  read -ra args <<<"$arguments"
  got=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" "${args[@]}" >out 2>err || got=$?
  what="$program $arguments"
  [ "$got" = "$status" ] || {
    echo "$what: exit status $got, wanted $status; stderr: $(cat err)" >&2
    failures=$((failures + 1))
  }
  for stream in out err; do
    want="$stdout"
    [ "$stream" = out ] || want="$stderr"
    if [ "$want" = - ]; then
      [ ! -s "$stream" ] && continue
    elif head -n 1 "$stream" | grep -Eq -- "$want"; then
      continue
    fi
    echo "$what: std$stream '$(cat "$stream")', wanted ${want/#-/nothing}" >&2
    failures=$((failures + 1))
  done
done <<<"$cases"

if ((failures)); then
  echo "command line: $failures problems" >&2
  exit 1
fi
echo "command line: every case as wanted"
