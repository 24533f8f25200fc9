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
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$build/server/tavrel-server" demo --store "$work/store" --users "$work/users" >/dev/null
"$build/server/tavrel-server" serve --port 0 --store "$work/store" --users "$work/users" \
  >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 50); do
  grep -q "listening on" "$work/server.out" 2>/dev/null && break
  sleep 0.1
done
address=$(sed -n 's|^listening on http://||p' "$work/server.out")
[ -n "$address" ] || { cat "$work/server.err" >&2; echo "tavrel-server did not start" >&2; exit 1; }

mkdir -p docs/screenshots
# A private data folder and no settings file: the pictures never show the user's own history.
env -u NORVANE_SETTINGS no_proxy="*" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen \
  NORVANE_SETTINGS="$work/no-settings.ini" \
  "$build/qtview/norvane-screenshots" --domain "$address" --user demo --password demo \
  --out docs/screenshots
