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
source scripts/demo-server.sh
demo_work=$work  # removed on exit also when a server of your own is given

if [ $# -ge 2 ]; then
  domain=$1 user=$2
  : "${NORVANE_PASSWORD:?set NORVANE_PASSWORD to the password of $user}"
else
  echo "== starting tavrel-server with its demo store"
  start_demo_server "$bin" "$work"
  domain=$demo_domain
  echo "   user: demo  password: demo"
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

norvane() { echo "\$ norvane$(printf ' %q' "$@")"; "$bin/cli/norvane" "$@"; }
cd "$work"
echo "== the server at $domain, as $user"
norvane login --server "$domain" --user "$user" --save-password
norvane history
norvane ls /
norvane ls /Reports/2026
echo "== fetching one document of each type, then storing each back under a new name"
for entry in "/|Welcome.rtf|100" "/Reports/2026|Budget.xml|200" "/Shared|Binary sample.ppt|300"; do
  IFS='|' read -r dir name type <<<"$entry"
  norvane get "$dir" "$name" -o "$work/$name"
  echo "   $(wc -c <"$work/$name") bytes in $name"
  norvane put "$dir" "Copy of $name" "$work/$name" --type "$type"
  norvane get "$dir" "Copy of $name" -o "$work/again-$name"
  if [ "$type" = 200 ]; then
    # Every download of a workbook ends with an added CR LF, as opening one does.
    cmp <(cat "$work/$name" && printf '\r\n') "$work/again-$name"
    echo "   the stored copy comes back byte for byte, with the CR LF every download adds"
  else
    cmp "$work/$name" "$work/again-$name"
    echo "   the stored copy comes back byte for byte"
  fi
done
norvane mkdir / "New folder"
norvane ls /
norvane rm / "New folder"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "== the open dialog, logged in again from the history (Cancel or close it to end)"
  norvane open --type 100
fi

office_line=$bin/hosts/libreoffice/norvane-office-line
if [ -x "$office_line" ] && [ -x /usr/lib/libreoffice/program/soffice ]; then
  echo "== a round trip through LibreOffice Writer"
  # The office Norvane starts (or finds) on this job's own pipe; ended at the end.
  export NORVANE_OFFICE="pipe,name=norvane-run-$$"
  line="A line added in LibreOffice Writer at $(date -u +%H:%M:%S)"
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    # Without a display the answers file plays the user.
    printf 'domain %s\nuser %s\npassword %s\nlogin\nopen Welcome.rtf\n' \
      "$domain" "$user" "$NORVANE_PASSWORD" >"$work/open-answers.txt"
    printf 'domain %s\nuser %s\npassword %s\nlogin\nsave Welcome.rtf\nanswer yes\n' \
      "$domain" "$user" "$NORVANE_PASSWORD" >"$work/save-answers.txt"
    export NORVANE_ANSWERS=$work/open-answers.txt
  else
    echo "   choose Welcome.rtf in the dialog, then save it back under the same name"
  fi
  norvane open --host libreoffice --type 100
  echo "\$ norvane-office-line append \"$line\""
  "$office_line" append "$line"
  [ -n "${NORVANE_ANSWERS:-}" ] && export NORVANE_ANSWERS=$work/save-answers.txt
  norvane save --host libreoffice --type 100
  norvane get / Welcome.rtf -o "$work/after-writer.rtf"
  if grep -q "$line" "$work/after-writer.rtf"; then
    echo "   the server's Welcome.rtf now holds: $line"
  else
    echo "   the line did not arrive on the server" >&2
    "$office_line" quit
    exit 1
  fi
  "$office_line" quit
fi
