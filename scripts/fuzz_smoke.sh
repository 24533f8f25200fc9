#!/usr/bin/env bash
# Runs every fuzz target of build-fuzz/ (scripts/build.sh fuzz) for SECONDS (default 30) each,
# from an empty corpus with its dictionary; fails on the first crash, leak or hang, and keeps
# the input that caused it in build-fuzz/artifacts/.
#   scripts/fuzz_smoke.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p build-fuzz/artifacts
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  mkdir -p "$work/$name"
  echo "== $name, ${seconds}s"
  build-fuzz/fuzz/"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/ "${dict[@]}" "$work/$name" 2>&1 | tail -n 12
done
