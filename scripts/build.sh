#!/usr/bin/env bash
# Configures and builds one flavour:
#   release (default)  build/, optimised
#   sanitize           build-sanitize/, AddressSanitizer + UndefinedBehaviorSanitizer
#   noqt               build-noqt/, without the Qt view: the libraries and the norvane tool
#   fuzz               build-fuzz/, clang with libFuzzer: the fuzz targets only
# NORVANE_WERROR=ON (as CI sets it) makes compiler warnings errors.
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
werror=(-DNORVANE_WERROR="${NORVANE_WERROR:-OFF}")
targets=()
env=()
case "$flavour" in
  release) dir=build; opts=(-DCMAKE_BUILD_TYPE=Release "${werror[@]}") ;;
  sanitize) dir=build-sanitize; opts=(-DCMAKE_BUILD_TYPE=Debug -DNORVANE_SANITIZE=ON -DNORVANE_BENCHMARKS=OFF "${werror[@]}") ;;
  noqt)
    dir=build-noqt
    opts=(-DCMAKE_BUILD_TYPE=Release -DNORVANE_QT=OFF -DNORVANE_BENCHMARKS=OFF "${werror[@]}")
    targets=(--target norvane tavrel-server)
    ;;
  fuzz)
    dir=build-fuzz
    opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVANE_FUZZ=ON -DNORVANE_QT=OFF
          -DNORVANE_BENCHMARKS=OFF -DNORVANE_LIBREOFFICE=OFF)
    env=(CC=clang CXX=clang++)
    mapfile -t names < <(for f in fuzz/*_fuzz.cpp; do basename "$f" .cpp; done)
    targets=(--target "${names[@]}")
    ;;
  *) echo "usage: $0 [release|sanitize|noqt|fuzz]" >&2; exit 2 ;;
esac
# ccache, when installed, keeps compiled objects across flavours, clones and work trees: paths
# below the project root are hashed relative to it.
if command -v ccache >/dev/null; then
  opts+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi
env "${env[@]}" cmake -S . -B "$dir" -G Ninja "${opts[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
