#!/usr/bin/env bash
# Checks that every C++ file in src, tests, bench and tools is laid out as .clang-format says.
# The formatter is pinned: another clang-format version lays out some constructs differently.
# Prints the files that are not formatted and fails; `clang-format-14 -i FILE` mends one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
format="${PW_CLANG_FORMAT:-clang-format-14}"
if ! command -v "$format" >/dev/null; then
  echo "check-style: $format not found (scripts/setup.sh installs it)" >&2
  exit 2
fi
cd "$root"
dirs=(src tests bench tools)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked files and new ones not yet added, never the ignored build trees.
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- "${dirs[@]}" |
    grep -E '\.(h|cpp)$' | sort -u)
else
  mapfile -t files < <(find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
fi
# One clang-format process per batch of files, on every core; a file that fails is named once.
unformatted="$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 16 -P "$(nproc)" sh -c '
    for f in "$@"; do
      "$0" --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"
    done' "$format" | sort)"
if [ -n "$unformatted" ]; then
  echo "check-style: not formatted with $format ($(wc -l <<<"$unformatted") of ${#files[@]} files):"
  sed 's/^/  /' <<<"$unformatted"
  exit 1
fi
echo "check-style: ${#files[@]} files formatted"
