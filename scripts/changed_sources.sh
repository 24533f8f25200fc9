#!/usr/bin/env bash
# Tracked files matching the patterns (default: C++ sources and headers) that changed since
# $NORVANE_LINT_BASE (default: the previous commit; for a merge, its first parent), one a line;
# every tracked one when there is no such commit or no git history.
set -euo pipefail
cd "$(dirname "$0")/.."
(($#)) || set -- '*.cpp' '*.h'
base=${NORVANE_LINT_BASE:-HEAD~1}
if git rev-parse -q --verify "$base^{commit}" >/dev/null 2>&1; then
  git diff --name-only --diff-filter=AMR "$base" -- "$@"
elif git rev-parse -q --verify HEAD >/dev/null 2>&1; then
  git ls-files -- "$@"
else
  find . -path ./build\* -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||'
fi
