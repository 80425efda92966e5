#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and runs the smoke test of the installed programs.
#   install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d "${TMPDIR:-/tmp}/phasewright-prefix.XXXXXX")"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
bash "$(dirname "${BASH_SOURCE[0]}")/smoke.sh" "$prefix"
