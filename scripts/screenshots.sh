#!/usr/bin/env bash
# Renders the dialog's pages (Connection; File in large-icon and report view) and the About box
# to PNG files in docs/screenshots, against a tavrel-server with the demo store, on Qt's
# offscreen platform. Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target tavrel-server norvane-screenshots -j"$(nproc)"

work=$(mktemp -d)
source scripts/demo-server.sh
start_demo_server "$build" "$work"
address=$demo_domain

mkdir -p docs/screenshots
# A private data folder and no settings file: the pictures never show the user's own history.
env -u NORVANE_SETTINGS no_proxy="*" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen \
  NORVANE_SETTINGS="$work/no-settings.ini" \
  "$build/qtview/norvane-screenshots" --domain "$address" --user demo --password demo \
  --out docs/screenshots
