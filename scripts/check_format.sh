#!/usr/bin/env bash
# Fails when clang-format (.clang-format) would change a C++ file.
#   scripts/check_format.sh [FILE...]
# Without files: every tracked C++ source and header of the tree; with NORVANE_LINT_BASE set, only
# those changed since that commit.
set -euo pipefail
cd "$(dirname "$0")/.."
if (($#)); then
  files=("$@")
elif [ -n "${NORVANE_LINT_BASE:-}" ]; then
  mapfile -t files < <(scripts/changed_sources.sh)
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi
if ((${#files[@]} == 0)); then
  echo "clang-format: no file to check"
  exit 0
fi
echo "clang-format: ${#files[@]} file(s)"
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 50 clang-format --dry-run --Werror
