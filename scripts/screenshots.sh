#!/usr/bin/env bash
# Renders the dialog's pages (Connection; File in large-icon and report view) and the About box
# to PNG files in docs/screenshots, against a tavrel-server with the demo store, on Qt's
# offscreen platform: at 1x, the pages again at 1.5x and 2x scale and under a dark palette. The
# server listens on a fixed port (the page shows it), so a second run gives the same pictures.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build; port: $NORVANE_SCREENSHOT_PORT,
# else 18431)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target tavrel-server norvane-screenshots -j"$(nproc)"

work=$(mktemp -d)
source scripts/demo-server.sh
start_demo_server "$build" "$work" "${NORVANE_SCREENSHOT_PORT:-18431}"
address=$demo_domain

mkdir -p docs/screenshots
# A private data folder and no settings file: the pictures never show the user's own history.
# render SCALE [ARGUMENTS...]
render() {
  local scale=$1
  shift
  rm -rf "$work/data"
  env -u NORVANE_SETTINGS no_proxy="*" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen \
    QT_SCALE_FACTOR="$scale" QT_ENABLE_HIGHDPI_SCALING=1 NORVANE_SETTINGS="$work/no-settings.ini" \
    "$build/qtview/norvane-screenshots" --domain "$address" --user demo --password demo \
    --out docs/screenshots "$@"
}
render 1
render 1.5 --pages-only --suffix @1.5x
render 2 --pages-only --suffix @2x
render 1 --pages-only --dark --suffix -dark
