#!/usr/bin/env bash
# Fails when clang-format (.clang-format) would change a C++ file.
#   scripts/check_format.sh [FILE...]
# Without files: the files changed since $NORVANE_LINT_BASE (default: the previous commit).
set -euo pipefail
cd "$(dirname "$0")/.."
if (($#)); then
  files=("$@")
else
  mapfile -t files < <(scripts/changed_sources.sh)
fi
if ((${#files[@]} == 0)); then
  echo "clang-format: no file to check"
  exit 0
fi
echo "clang-format: ${#files[@]} file(s)"
clang-format --dry-run --Werror "${files[@]}"
