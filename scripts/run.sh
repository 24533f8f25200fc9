#!/usr/bin/env bash
# The main job: installs, builds, then shows Norvane at work against a Tavrel server.
# Without a server argument it starts the embedded tavrel-server with its demo store on
# 127.0.0.1. With a display it then opens the real dialog; without one it keeps to the shell.
#   scripts/run.sh [DOMAIN USER]      (the password comes from NORVANE_PASSWORD)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release >/dev/null
bin=$PWD/build
work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if [ $# -ge 2 ]; then
  domain=$1 user=$2
  : "${NORVANE_PASSWORD:?set NORVANE_PASSWORD to the password of $user}"
else
  echo "== starting tavrel-server with its demo store"
  "$bin/server/tavrel-server" demo --store "$work/store" --users "$work/users"
  "$bin/server/tavrel-server" serve --port 0 --store "$work/store" --users "$work/users" \
    >"$work/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do grep -q 'listening on' "$work/server.log" 2>/dev/null && break; sleep 0.1; done
  domain=$(sed -n 's|.*listening on http://||p' "$work/server.log" | head -n1)
  user=demo
  export NORVANE_PASSWORD=demo
fi

# A private settings file keeps the demo's history and work folders out of the user's own.
cat >"$work/settings.ini" <<INI
[Software\\Belvano\\Norvane]
InstallPath=$work/norvane
[Software\\Belvano\\Norvane\\Quenta]
InstallPath=$work/quenta
[Software\\Belvano\\Norvane\\Ledra]
InstallPath=$work/ledra
[Software\\Belvano\\Norvane\\Vistan]
InstallPath=$work/vistan
INI
export NORVANE_SETTINGS=$work/settings.ini
mkdir -p "$work"/norvane/{history,docs} "$work"/{quenta,ledra,vistan}/work
cp docs/running.html "$work/norvane/docs/" 2>/dev/null || true

norvane() { echo "\$ norvane $*"; "$bin/cli/norvane" "$@"; }
cd "$work"
echo "== the server at $domain, as $user"
norvane login --server "$domain" --user "$user"
norvane history
norvane ls /
norvane ls /Reports
echo "== fetching one document of each type, then storing each back"
while IFS=$'\t' read -r type name; do
  case "$type" in
    100|200|300)
      norvane get /Reports "$name" -o "$work/$name"
      ls -l "$work/$name"
      norvane put /Reports "copy of $name" "$work/$name" --type "$type" ;;
  esac
done < <("$bin/cli/norvane" ls /Reports)
norvane ls /Reports
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "== opening the dialog (close it to end)"
  norvane open --type 100
fi
