#!/usr/bin/env bash
# Installs the built Debian packages (out/packages/*.deb) on this machine with apt-get and checks
# them with the installed files only: the tools' versions, a C program built with pkg-config,
# the office extension in a fresh profile, the tavrel-server unit and its command line run as
# the account tavrel; then removes the packages (the server's data stays) and purges them
# (nothing stays). Whatever happens, the packages are purged again at the end. Needs root.
#
# usage: tests/package/package_test.sh [PACKAGE_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
debs=$(cd "${1:-$source_dir/out/packages}" && pwd)
packages=(norvane libnorvane1 libnorvane-dev libreoffice-norvane tavrel-server)
version=$(sed -n 's/^project(Norvane VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
[ "$(id -u)" -eq 0 ] || { echo "package_test.sh: run as root" >&2; exit 2; }

work=$(mktemp -d)
office_pid=""
server_pid=""
installed_here=false
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  # The office runs in a session of its own: its group holds soffice.bin and what it started.
  [ -n "$office_pid" ] && kill -KILL -- "-$office_pid" 2>/dev/null
  if $installed_here; then
    dpkg --purge "${packages[@]}" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { echo "== $*"; }
apt() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -qq "$@"; }

step "install"
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' &&
    fail "$p is installed already: purge it first, this test removes what it installs"
done
[ -e /var/lib/tavrel ] && fail "/var/lib/tavrel exists already"
installed_here=true
apt install --no-install-recommends "$debs"/*_"$version"_*.deb >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "apt-get install"; }

step "the tools and the C library"
[ "$(norvane --version)" = "$version" ] || fail "norvane --version: $(norvane --version)"
[ "$(tavrel-server --version)" = "$version" ] || fail "tavrel-server --version"
# (A machine may keep dpkg from unpacking man pages: they are looked for in the packages.)
for deb in "$debs"/*_"$version"_*.deb; do dpkg-deb -c "$deb"; done >"$work/contents"
grep -q ' \./usr/share/man/man1/norvane\.1\.gz$' "$work/contents" &&
  grep -q ' \./usr/share/man/man8/tavrel-server\.8\.gz$' "$work/contents" || fail "no man page"
[ -f /usr/share/bash-completion/completions/norvane ] || fail "no bash completion"
mkdir "$work/c" "$work/home"
# shellcheck disable=SC2046 # pkg-config's flags are separate words
gcc -o "$work/c/embed" "$source_dir/tests/install/embed.c" $(pkg-config --cflags --libs norvane) ||
  fail "the C program does not build with pkg-config's flags"
# The help page goes to xdg-open: a stand-in records what it is given.
mkdir "$work/stub"
printf '#!/bin/sh\nprintf "%%s" "$1" > "%s"\n' "$work/opened" >"$work/stub/xdg-open"
chmod +x "$work/stub/xdg-open"
out=$(env -u NORVANE_SETTINGS HOME="$work/home" PATH="$work/stub:$PATH" "$work/c/embed") ||
  fail "the C program failed"
[ "$out" = $'doctype 200\ndocname Budget 2027.xml\nhelp 0\nerror []' ] ||
  fail "the C program wrote: $out"
[ "$(cat "$work/opened")" = /usr/share/norvane/docs/running.html ] ||
  fail "the help page shown: $(cat "$work/opened" 2>/dev/null)"

step "the office extension in a fresh profile"
[ "$(cat /usr/lib/libreoffice/share/extensions/norvane/program.path)" = /usr/bin/norvane ] ||
  fail "the extension does not run /usr/bin/norvane"
unopkg list --bundled "-env:UserInstallation=file://$work/profile-list" >"$work/bundled" 2>&1 ||
  { cat "$work/bundled" >&2; fail "unopkg list --bundled"; }
grep -q 'Identifier: vnd.belvano.norvane' "$work/bundled" || fail "the extension is not bundled"
# The command runs norvane, which then reads its steps from this pipe: it waits there until
# the test has seen it.
mkfifo "$work/answers"
connection="pipe,name=norvane-package-test-$$"
env -u NORVANE_PROGRAM NORVANE_ANSWERS="$work/answers" HOME="$work/home" setsid soffice \
  --headless --invisible --nodefault --norestore --nologo --nolockcheck \
  "-env:UserInstallation=file://$work/profile" \
  "--accept=$connection;urp;StarOffice.ComponentContext" >"$work/office.log" 2>&1 &
office_pid=$!
disown "$office_pid"  # killed at the end, by its session; no job report for that
# Debian's python3, which has the office's UNO module.
timeout 180 /usr/bin/python3 "$here/dispatch.py" "$connection" vnd.belvano.norvane:Open ||
  fail "dispatching vnd.belvano.norvane:Open"
started=""
for _ in $(seq 100); do
  for pid in $(pgrep -s "$office_pid" || true); do
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null || true)
    # norvane runs norvane-desktop in its own place for the office's commands.
    case "$exe" in
      /usr/bin/norvane | /usr/libexec/norvane/norvane-desktop)
        tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q ' open --host libreoffice --type 100' &&
          started="$exe (pid $pid)"
        ;;
    esac
  done
  [ -n "$started" ] && break
  sleep 0.1
done
[ -n "$started" ] || fail "the command did not start /usr/bin/norvane"
echo "the office started $started"
kill -KILL -- "-$office_pid" 2>/dev/null || true
office_pid=""

step "tavrel-server: the unit, and its command run as tavrel"
unit=/lib/systemd/system/tavrel-server.service
[ -f "$unit" ] || unit=/usr/lib/systemd/system/tavrel-server.service
systemd-analyze verify "$unit" || fail "systemd-analyze verify"
exposure=$(systemd-analyze security --offline=true --no-pager "$unit" |
  sed -n 's/.*Overall exposure level for .*: \([0-9.]*\).*/\1/p')
echo "exposure $exposure"
awk -v e="$exposure" 'BEGIN { exit !(e != "" && e <= 2.5) }' || fail "exposure $exposure > 2.5"
[ "$(stat -c '%a %U' /var/lib/tavrel)" = "750 tavrel" ] || fail "/var/lib/tavrel: $(stat -c '%a %U' /var/lib/tavrel)"
# The operator adds a user as root; the file stays the service's.
echo 'package-test-secret' | tavrel-server adduser --config /etc/tavrel/tavrel-server.conf anna >/dev/null ||
  fail "tavrel-server adduser --config"
[ "$(stat -c '%a %U' /var/lib/tavrel/users)" = "600 tavrel" ] ||
  fail "/var/lib/tavrel/users: $(stat -c '%a %U' /var/lib/tavrel/users)"
[ "$(tavrel-server users --config /etc/tavrel/tavrel-server.conf)" = anna ] || fail "tavrel-server users"
mkdir /var/lib/tavrel/store/Reports
chown tavrel:tavrel /var/lib/tavrel/store/Reports
read -r -a exec_start < <(sed -n 's/^ExecStart=//p' "$unit")
# The unit's command line, with a free port in place of the configured one (the command line wins).
setpriv --reuid=tavrel --regid=tavrel --init-groups -- "${exec_start[@]}" --port 0 \
  >"$work/server.log" 2>&1 &
server_pid=$!
address=""
for _ in $(seq 100); do
  address=$(sed -n 's|^listening on http://\(127\.0\.0\.1:[0-9]*\).*|\1|p' "$work/server.log")
  [ -n "$address" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$address" ] || { cat "$work/server.log" >&2; fail "tavrel-server did not listen on 127.0.0.1"; }
listing=$(HOME="$work/home" NORVANE_PASSWORD=package-test-secret no_proxy='*' \
  norvane ls / --server "$address" --user anna) || fail "norvane ls on the installed server"
grep -q 'Reports' <<<"$listing" || fail "the server listed: $listing"
kill "$server_pid"
wait "$server_pid" || true
server_pid=""

step "remove: the server's data stays"
apt remove "${packages[@]}" >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "apt-get remove"; }
[ -f /var/lib/tavrel/users ] && [ -d /var/lib/tavrel/store/Reports ] || fail "remove took the data"
[ ! -e /usr/bin/norvane ] && [ ! -e /usr/lib/libreoffice/share/extensions/norvane ] ||
  fail "remove left the programs"

step "purge: nothing stays"
# (dpkg: apt no longer knows the packages that had nothing left after removal.)
dpkg --purge "${packages[@]}" >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fail "dpkg --purge"; }
installed_here=false
for path in /var/lib/tavrel /etc/tavrel "$unit" /usr/lib/libreoffice/share/extensions/norvane \
  /usr/share/norvane /usr/libexec/norvane; do
  [ ! -e "$path" ] || fail "purge left $path"
done
getent passwd tavrel >/dev/null && fail "purge left the account tavrel"
for p in "${packages[@]}"; do
  case $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) in
    *" installed" | *config-files*) fail "purge left $p in dpkg's database" ;;
  esac
done
echo "package test: passed"
