#!/usr/bin/env bash
# Renders the dialog's pages (Connection; File in large-icon and report view) and the About box
# to PNG files in docs/screenshots, against a tavrel-server with the demo store, on Qt's
# offscreen platform: at 1x, the pages again at 1.5x and 2x scale and under a dark palette. The
# server listens on a fixed port (the page shows it), so a second run gives the same pictures.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build; port: $NORVANE_SCREENSHOT_PORT,
# else 18431)
set -euo pipefail
cd "$(dirname "$0")/.."
# What the project needs, and the virtual X server and its tools for the office's picture.
scripts/install-deps.sh screenshots
build=${1:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target tavrel-server norvane-screenshots -j"$(nproc)"
if [ -x /usr/lib/libreoffice/program/soffice ]; then
  cmake --build "$build" --target norvane_oxt -j"$(nproc)"
fi

work=$(mktemp -d)
source scripts/demo-server.sh
start_demo_server "$build" "$work" "${NORVANE_SCREENSHOT_PORT:-18431}"
address=$demo_domain

mkdir -p docs/screenshots
# Qt's offscreen screen is 800 pixels square: at 2x the window would not fit. A larger one.
cat >"$work/screen.json" <<'JSON'
{"screens": [{"name": "offscreen", "x": 0, "y": 0, "width": 2400, "height": 1800,
              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
JSON
# A private data folder and no settings file: the pictures never show the user's own history.
# render SCALE [ARGUMENTS...]
render() {
  local scale=$1
  shift
  rm -rf "$work/data"
  env -u NORVANE_SETTINGS no_proxy="*" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json" \
    QT_SCALE_FACTOR="$scale" QT_ENABLE_HIGHDPI_SCALING=1 NORVANE_SETTINGS="$work/no-settings.ini" \
    "$build/qtview/norvane-screenshots" --domain "$address" --user demo --password demo \
    --out docs/screenshots "$@"
}
render 1
render 1.5 --pages-only --suffix @1.5x
render 2 --pages-only --suffix @2x
render 1 --pages-only --dark --suffix -dark

# Writer's File menu with the extension's entries, in an office with a private profile on a
# virtual X server (xvfb, xdotool and imagemagick, from install-deps.sh's screenshots set). As root the extension can only be
# added for all users; it is removed again at the end.
writer_file_menu() {
  local office=$work/office display=:$((90 + RANDOM % 100)) shared="" xvfb office_pid
  [ "$(id -u)" -eq 0 ] && shared=--shared
  mkdir -p "$office/profile/user"
  # No tip of the day or first-start pages over the menu.
  cat >"$office/profile/user/registrymodifications.xcu" <<'XCU'
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
XCU
  unopkg add --force $shared -env:UserInstallation="file://$office/profile" "$build/norvane.oxt"
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  DISPLAY=$display /usr/lib/libreoffice/program/soffice -env:UserInstallation="file://$office/profile" \
    --norestore --nologo --writer >/dev/null 2>&1 &
  office_pid=$!
  for _ in $(seq 120); do
    DISPLAY=$display xdotool search --name "LibreOffice Writer" >/dev/null 2>&1 && break
    sleep 0.5
  done
  sleep 3
  DISPLAY=$display xdotool mousemove 15 9 click 1  # the File menu
  sleep 2
  DISPLAY=$display import -window root -crop 720x540+0+0 +repage docs/screenshots/writer-file-menu.png
  kill "$office_pid" 2>/dev/null || true
  pkill -KILL -f "UserInstallation=file://$office/profile" || true
  unopkg remove $shared -env:UserInstallation="file://$office/profile" vnd.belvano.norvane || true
  kill "$xvfb" 2>/dev/null || true
  echo "docs/screenshots/writer-file-menu.png"
}
if [ -f "$build/norvane.oxt" ] && command -v Xvfb >/dev/null && command -v xdotool >/dev/null \
  && command -v import >/dev/null; then
  writer_file_menu
fi
