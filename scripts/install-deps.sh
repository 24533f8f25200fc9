#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
#   scripts/install-deps.sh [EXTRA...]
# EXTRA names an optional set on top, for a script that needs more than CI does:
#   screenshots   a virtual X server and the tools that drive and capture it (scripts/screenshots.sh)
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config clang clang-format clang-tidy libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libpugixml-dev libcli11-dev libcpp-httplib-dev
  libssl-dev libsodium-dev libmodpbase64-dev libboost-dev libsecret-1-dev
  libpq-dev postgresql-15 nginx-light
  dbus-daemon gnome-keyring
  qt6-base-dev qt6-svg-dev
  openssl curl xdg-utils hyperfine valgrind python3 python3-prometheus-client
  libreoffice-writer libreoffice-calc libreoffice-impress libreoffice-dev
  debhelper help2man lintian python3-uno
)
for extra in "$@"; do
  case "$extra" in
    screenshots) packages+=(xvfb xauth xdotool imagemagick) ;;
    *) echo "install-deps.sh: unknown set \"$extra\" (known: screenshots)" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  log=$(mktemp)
  if ! { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq \
      --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
  rm -f "$log"
fi
