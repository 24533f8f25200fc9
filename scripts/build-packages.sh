#!/usr/bin/env bash
# Builds the Debian packages (debian/) from this tree into out/packages/:
#   norvane, libnorvane1, libnorvane-dev, libreoffice-norvane, tavrel-server (.deb), and the
#   .buildinfo and .changes of the build.
# The tree is copied to out/packages/build/norvane first (Git-tracked and new files, not the
# build folders), so dpkg-buildpackage's results, written beside the tree it builds, stay in
# out/packages; the copy keeps its place, so ccache finds its objects on the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$PWD/out/packages
work=$out/build
rm -rf "$work" "$out"/*.deb "$out"/*.buildinfo "$out"/*.changes
mkdir -p "$work/norvane"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  xargs -0 cp -P --parents -t "$work/norvane"
# No separate debug-symbol packages: nothing here ships them.
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }noddebs"
(cd "$work/norvane" && dpkg-buildpackage -b -us -uc --jobs="$(nproc)" >"$work/build.log" 2>&1) || {
  tail -50 "$work/build.log" >&2
  echo "build-packages.sh: dpkg-buildpackage failed; the whole log: $work/build.log" >&2
  exit 1
}
mv "$work"/*.deb "$work"/*.buildinfo "$work"/*.changes "$out"/
ls "$out"/*.deb
