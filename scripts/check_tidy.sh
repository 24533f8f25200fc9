#!/usr/bin/env bash
# clang-tidy on C++ sources, with the compile commands of BUILD_DIR.
#   scripts/check_tidy.sh BUILD_DIR [FILE...]
# Without files: every tracked source that BUILD_DIR compiles (libraries, programs, tests and
# benchmarks); with NORVANE_LINT_BASE set, only those changed since that commit. Headers are
# checked through the sources that include them, with the top .clang-tidy.
# NORVANE_TIDY_JOBS: parallel clang-tidy processes (default: the number of cores);
# NORVANE_TIDY_CACHE: where passes are remembered (scripts/tidy_sources.py).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: $0 BUILD_DIR [FILE...]}
shift
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json" >&2; exit 2; }
if (($#)); then
  files=("$@")
elif [ -n "${NORVANE_LINT_BASE:-}" ]; then
  mapfile -t files < <(scripts/changed_sources.sh '*.cpp')
else
  mapfile -t files < <(git ls-files -- '*.cpp')
fi
if ((${#files[@]} == 0)); then
  echo "clang-tidy: no source to check"
  exit 0
fi
# In parallel, on the sources the build compiles (the fuzz targets, say, are built apart); one
# unchanged since it last passed, with every header it includes, is not checked again.
scripts/tidy_sources.py "$build" "" "${NORVANE_TIDY_JOBS:-$(nproc)}" "${files[@]}"
