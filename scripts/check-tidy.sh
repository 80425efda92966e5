#!/usr/bin/env bash
# Runs clang-tidy's curated checks (.clang-tidy at the root) over every source file under src/,
# from the compile commands of a built tree (build/ or $PW_BUILD_DIR), one clang-tidy per core.
# The checks are errors: any finding fails the run. The findings are printed in full, then
# once more as a list of file:line:column and check; the whole output stays in the build tree
# as clang-tidy.log.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PW_BUILD_DIR:-$root/build}"
tidy="${PW_CLANG_TIDY:-clang-tidy-14}"
runner="${PW_RUN_CLANG_TIDY:-run-clang-tidy-14}"
for tool in "$tidy" "$runner"; do
  if ! command -v "$tool" >/dev/null; then
    echo "check-tidy: $tool not found (scripts/setup.sh installs it)" >&2
    exit 2
  fi
done
if [ ! -f "$build/compile_commands.json" ]; then
  echo "check-tidy: no $build/compile_commands.json; build first (scripts/build.sh)" >&2
  exit 2
fi
jobs="${PW_JOBS:-$(nproc 2>/dev/null || echo 2)}"
log="$build/clang-tidy.log"

# The file pattern keeps to our own sources: the moc files generated for them live under
# build/src, not under $root/src.
rc=0
started=$SECONDS
"$runner" -clang-tidy-binary "$(command -v "$tidy")" -p "$build" -j "$jobs" -quiet \
  "^$root/src/" >"$log" 2>&1 || rc=$?

# The runner colours its output and adds each command line and a count of the warnings that
# the header filter dropped; what is left are the findings.
findings="$(sed -E 's/\x1b\[[0-9;]*m//g' "$log" |
  grep -Ev '^[0-9]+ warnings?( and [0-9]+ errors?)? generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Running clang-tidy|^/.*clang-tidy[^ ]* ' || true)"
# A message may run over several lines; its check name closes the last of them.
list="$(awk '
  /^[^ ].*:[0-9]+:[0-9]+: error: / {
    match($0, /^[^ ]*:[0-9]+:[0-9]+: /); loc = substr($0, 1, RLENGTH - 2); open = 1
  }
  open && match($0, /\[[a-z][A-Za-z0-9.-]*(,-warnings-as-errors)?\]$/) {
    check = substr($0, RSTART + 1, RLENGTH - 2); sub(/,.*/, "", check)
    print loc ": " check; open = 0
  }' <<<"$findings" | sort -u)"
if [ "$rc" -ne 0 ] || [ -n "$list" ]; then
  printf '%s\n' "$findings"
  echo "check-tidy: findings ($(grep -c . <<<"$list") in $(cut -d: -f1 <<<"$list" | sort -u | grep -c .) files):"
  sed "s|^$root/|  |" <<<"$list"
  echo "check-tidy: took $((SECONDS - started)) s"
  [ "$rc" -ne 0 ] || rc=1
  exit "$rc"
fi
echo "check-tidy: no findings ($((SECONDS - started)) s)"
