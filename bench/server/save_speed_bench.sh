#!/usr/bin/env bash
# The server's time for one save of a large document against nginx receiving the very same
# request body into a file (client_body_in_file_only, WebDAV PUT), in the same run, on loopback.
# Two documents: plain lines, and word-processor markup escaped as the client sends it (a
# reference every few bytes). Each transfer runs ROUNDS times, alternating; medians are shown.
# usage: bench/server/save_speed_bench.sh [BUILD_DIR] [MEGABYTES] [ROUNDS]   (needs curl, nginx)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
megabytes=${2:-64}
rounds=${3:-5}
server_binary="$build/server/tavrel-server"
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-save-speed-XXXXXX")
chmod 755 "$work"
server_pid=""
nginx_pid=""
# shellcheck source=bench/server/await_port.sh
source "$(dirname "$0")/await_port.sh"

cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$server_binary" demo --store "$work/store" --users "$work/users" >/dev/null
TMPDIR="$work" "$server_binary" serve --port 0 --max-request-mb 1024 --store "$work/store" \
  --users "$work/users" >"$work/serve.out" 2>"$work/serve.log" &
server_pid=$!
await_port "$work/serve.out" || exit 1

nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$work/nginx/body" "$work/nginx/root" "$work/nginx/logs"
cat >"$work/nginx/nginx.conf" <<CONF
$( [ "$(id -u)" = 0 ] && echo 'user root;' )
worker_processes 1;
error_log $work/nginx/logs/error.log;
pid $work/nginx/nginx.pid;
events { worker_connections 64; }
http {
  access_log off;
  client_max_body_size 0;
  client_body_in_file_only on;
  client_body_temp_path $work/nginx/body;
  server {
    listen 127.0.0.1:$nginx_port;
    location / { root $work/nginx/root; dav_methods PUT; create_full_put_path on; }
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' 2>"$work/nginx/logs/start.log" &
nginx_pid=$!
for _ in $(seq 50); do
  curl -s -o /dev/null "http://127.0.0.1:$nginx_port/" && break
  sleep 0.1
done

envelope_head='<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body><method:sendRequest xmlns:method="urn:xmladmin-request"><ns1>'
envelope_tail='</method:sendRequest></SOAP-ENV:Body></SOAP-ENV:Envelope>'
make_body() {  # NAME LINE-AS-SENT LINE-AS-STORED: about MEGABYTES of lines as sent
  local lines=$((megabytes * 1048576 / (${#2} + 1)))
  { yes "$3" || true; } | head -n "$lines" >"$work/$1.doc"
  { printf '%s&lt;saveFile dir="/" name="%s.xml" type="100" username="demo" password="demo" /&gt;</ns1><ns2>' "$envelope_head" "$1"
    { yes "$2" || true; } | head -n "$lines"; printf '</ns2>%s' "$envelope_tail"; } >"$work/$1.body"
}
plain='Tavrel large document line with letters and digits 0123456789'
make_body plain "$plain" "$plain"
make_body markup '&lt;w:p&gt;&lt;w:r w:rsid=&quot;00A1&quot;&gt;&lt;w:t&gt;Text &amp;amp; more&lt;/w:t&gt;&lt;/w:r&gt;&lt;/w:p&gt;&#13;' \
  $'<w:p><w:r w:rsid="00A1"><w:t>Text &amp; more</w:t></w:r></w:p>\r'

tavrel() {  # BODY: seconds of one save
  curl -s -o "$work/reply.xml" -w '%{time_total}' -X POST -T "$1" -H 'Expect:' \
    -H 'Content-Type: text/xml; charset=utf-8' -H 'SOAPAction: "urn:xmladmin-request#sendRequest"' \
    "http://127.0.0.1:$port/servlet/XMLSOAPRouter"
  grep -q '<return xsi:type="xsd:string">OK</return>' "$work/reply.xml" || { echo "save failed" >&2; cat "$work/reply.xml" >&2; exit 1; }
}
nginx_put() {  # BODY: seconds of one upload into a file
  curl -s -o /dev/null -w '%{time_total}' -X PUT -T "$1" -H 'Expect:' "http://127.0.0.1:$nginx_port/upload.xml"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf 'document %s MiB, %s rounds each (median seconds)\n' "$megabytes" "$rounds"
for kind in plain markup; do
  : >"$work/t" ; : >"$work/n"
  for _ in $(seq "$rounds"); do
    tavrel "$work/$kind.body" >>"$work/t"; echo >>"$work/t"
    nginx_put "$work/$kind.body" >>"$work/n"; echo >>"$work/n"
  done
  cmp -s "$work/$kind.doc" "$work/store/$kind.xml" || { echo "stored $kind document differs" >&2; exit 1; }
  t=$(median <"$work/t"); n=$(median <"$work/n")
  printf '%-7s body %5d MiB  tavrel-server %6.3f s  nginx %6.3f s  ratio %.2fx\n' "$kind" \
    $(( $(stat -c %s "$work/$kind.body") / 1048576 )) "$t" "$n" "$(echo "$t / $n" | bc -l)"
done
