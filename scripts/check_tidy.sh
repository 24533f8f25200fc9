#!/usr/bin/env bash
# clang-tidy (.clang-tidy) on C++ sources, with the compile commands of BUILD_DIR.
#   scripts/check_tidy.sh BUILD_DIR [FILE...]
# Without files: the sources changed since $NORVANE_LINT_BASE (default: the previous commit);
# every source when there is no such commit.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: $0 BUILD_DIR [FILE...]}
shift
if (($#)); then
  files=("$@")
else
  mapfile -t files < <(scripts/changed_sources.sh '*.cpp')
fi
# Headers are checked through the sources that include them; tests, benchmarks and fuzz
# targets follow their own frameworks' idioms.
mapfile -t files < <(printf '%s\n' "${files[@]}" | grep -E '\.cpp$' | grep -vE '^(tests|bench|fuzz)/' || true)
if ((${#files[@]} == 0)); then
  echo "clang-tidy: no source to check"
  exit 0
fi
echo "clang-tidy: ${#files[@]} source(s)"
# The build may be GCC's: its own warning options are unknown to clang.
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet \
  --extra-arg=-Wno-unknown-warning-option
