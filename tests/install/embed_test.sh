#!/usr/bin/env bash
# Installs the build into a scratch prefix, checks what went where, then builds and runs a
# small C program from a scratch folder against the installed library, with only what
# `pkg-config --cflags --libs norvane` gives it.
#
# usage: embed_test.sh BUILD_DIR SOURCE_DIR plain|sanitize      (exit 77: skipped)
set -euo pipefail
build=$1
here=$2
flavour=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A settings file of the machine would decide where the help page is: the built-in per-user
# defaults are what is tested here.
if [ -f /etc/norvane/settings.ini ]; then
  echo "skipped: /etc/norvane/settings.ini is in force" >&2
  exit 77
fi

# The install only copies: it leaves the office of whoever runs it alone.
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }
grep -q unopkg "$work/install.log" && fail "the install ran unopkg"

pc=$(find "$prefix" -name norvane.pc)
[ -n "$pc" ] || fail "no norvane.pc installed"
libdir=$(dirname "$(dirname "$pc")")
library=$libdir/libnorvane.so
for file in bin/norvane bin/tavrel-server share/norvane/docs/running.html include/norvane/c_api.h; do
  [ -f "$prefix/$file" ] || fail "$file not installed"
done
[ -f "$build/cli/norvane-desktop" ] && { [ -x "$prefix/libexec/norvane/norvane-desktop" ] ||
  fail "libexec/norvane/norvane-desktop not installed"; }
[ -L "$library" ] || fail "$library is not the development link"
readelf -d "$library" | grep -q 'SONAME.*\[libnorvane\.so\.1\]' || fail "no SONAME libnorvane.so.1"
# The C interface and nothing of the C++ inside.
exported=$(nm -D --defined-only "$library" | awk '{print $3}' | sort)
echo "$exported" | grep -qx norvane_tavrel_create || fail "norvane_tavrel_create not exported"
others=$(echo "$exported" | grep -v '^norvane_' || true)
[ -z "$others" ] || fail "exported beside the C interface: $(echo "$others" | head -5)"

# The installed norvane runs from the prefix: its start-up and its program for the windows.
"$prefix/bin/norvane" --version >/dev/null || fail "installed norvane --version"

mkdir "$work/scratch" "$work/home" "$work/stub"
cp "$here/embed.c" "$work/scratch/"
flags=()
[ "$flavour" = sanitize ] && flags=(-fsanitize=address,undefined -fno-sanitize-recover=all)
export PKG_CONFIG_PATH=$libdir/pkgconfig
cd "$work/scratch"
# shellcheck disable=SC2046 # pkg-config's words are separate arguments
cc -Wall -Werror "${flags[@]}" -o embed embed.c $(pkg-config --cflags --libs norvane) ||
  fail "the C program does not build with pkg-config's flags"

# The help page goes to xdg-open: a stand-in records what it is given.
printf '#!/bin/sh\nprintf "%%s" "$1" > "%s"\n' "$work/opened" >"$work/stub/xdg-open"
chmod +x "$work/stub/xdg-open"
out=$(env -u NORVANE_SETTINGS -u XDG_DATA_HOME HOME="$work/home" PATH="$work/stub:$PATH" \
  LD_LIBRARY_PATH="$libdir" ./embed) || fail "the C program failed"
expected=$'doctype 200\ndocname Budget 2027.xml\nhelp 0\nerror []'
[ "$out" = "$expected" ] || fail "the C program wrote: $out"
[ -f "$work/opened" ] || fail "no help page was opened"
[ "$(cat "$work/opened")" = "$(realpath "$prefix/share/norvane/docs/running.html")" ] ||
  fail "help page $(cat "$work/opened"), not the installed one"
echo "installed into $prefix and embedded: passed"
