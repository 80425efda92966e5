#!/usr/bin/env bash
# Checks that every test of a build tree has a readable name. gtest names a table case it has no
# printer for by the bytes of its parameter ("<A8-00 30-12 ...>"), addresses among them, so the
# same test is called differently in every build and no one can tell the cases apart; a PrintTo
# (or an operator<<) for the case type gives it its text. Lists every such test and exits 1;
# exits 0 with one line when there is none.
#
# usage: scripts/check-ctest-names.sh BUILD_DIR    (CTEST names the ctest to use; default: ctest)
set -euo pipefail
build="${1:?usage: check-ctest-names.sh BUILD_DIR}"
if [ ! -f "$build/CTestTestfile.cmake" ]; then
    echo "check-ctest-names: no tests configured in $build" >&2
    exit 2
fi

# -N only reads the test lists the build wrote: nothing runs, so this is safe from inside a test.
list="$("${CTEST:-ctest}" --test-dir "$build" -N)"
total="$(printf '%s\n' "$list" | grep -c ' Test  *#' || true)"
dumps="$(printf '%s\n' "$list" | grep -E '[0-9]+-byte object' || true)"
if [ -n "$dumps" ]; then
    printf '%s\n' "$dumps"
    printf 'check-ctest-names: %d of %d test names in %s show the bytes of their case\n' \
        "$(printf '%s\n' "$dumps" | wc -l)" "$total" "$build"
    exit 1
fi
printf 'check-ctest-names: the %d test names in %s are all readable\n' "$total" "$build"
