#!/usr/bin/env bash
# Installs, builds and runs the whole suite twice (normal build, then ASan + UBSan with errors
# fatal), with compiler warnings as errors, and checks what the build cannot: the include
# directions (a ctest test), clang-format and clang-tidy on every source, a build
# without Qt, a 30-second run of every fuzz target, and the Debian packages: built, checked by
# lintian, installed, tried and purged again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export NORVANE_WERROR=ON
echo "== clang-format"
scripts/check_format.sh
for flavour in release sanitize; do
  scripts/build.sh "$flavour"
  dir=build; [ "$flavour" = sanitize ] && dir=build-sanitize
  echo "== tests ($flavour)"
  ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
done
echo "== clang-tidy"
scripts/check_tidy.sh build
echo "== build without Qt"
scripts/build.sh noqt
echo "== fuzz targets, 30 s each"
scripts/build.sh fuzz
scripts/fuzz_smoke.sh 30
echo "== Debian packages"
scripts/build-packages.sh
# Overrides (debian/*.lintian-overrides) each say why.
lintian --fail-on error,warning --no-tag-display-limit out/packages/*.changes
sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo tests/package/package_test.sh out/packages
