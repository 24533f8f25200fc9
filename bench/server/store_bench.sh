#!/usr/bin/env bash
# The folder store against the PostgreSQL store, and one instance against three on one
# database, on loopback only (about two minutes):
#   listing requests per second: 8 clients listing a folder of 50 entries for 10 s, spread over
#             the instances
#   64 MB     time of one saveFile and one getContent of a 64 MiB document, and the server's
#             peak RSS
# usage: bench/server/store_bench.sh [BUILD_DIR]
# Needs curl, python3 and postgresql-15 (initdb, pg_ctl); as root the cluster runs as postgres.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
server_binary="$build/server/tavrel-server"
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-store-bench-XXXXXX")
chmod 755 "$work"
pids=()
# shellcheck source=bench/server/scratch_cluster.sh
source "$here/scratch_cluster.sh"
# shellcheck source=bench/server/await_port.sh
source "$here/await_port.sh"

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  stop_cluster "$work"
  rm -rf "$work"
}
trap cleanup EXIT

start_cluster "$work"
"$server_binary" init --database "$uri" >/dev/null
"$server_binary" demo --database "$uri" >/dev/null
"$server_binary" demo --store "$work/store" --users "$work/users" >/dev/null

ports=()
start_instance() {  # serve options... : appends its port to ports
  local out="$work/serve-${#pids[@]}.out"
  "$server_binary" serve --port 0 "$@" >"$out" 2>"$out.log" &
  pids+=($!)
  local port
  await_port "$out" || exit 1
  ports+=("$port")
}
stop_instances() {
  for pid in "${pids[@]}"; do kill "$pid"; wait "$pid" || true; done
  pids=(); ports=()
}
peak_rss_mib() { awk '/VmHWM/ {printf "%.0f", $2 / 1024}' "/proc/$1/status"; }

soap() {  # PORT REQUEST-ELEMENT-ESCAPED [CONTENT-FILE]: posts a call, body from a file
  local body="$work/body.xml"
  { printf '<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body><method:sendRequest xmlns:method="urn:xmladmin-request"><ns1>%s</ns1>' "$2"
    if [ -n "${3:-}" ]; then printf '<ns2>'; cat "$3"; printf '</ns2>'; fi
    printf '</method:sendRequest></SOAP-ENV:Body></SOAP-ENV:Envelope>'; } >"$body"
  curl -s -o "$work/reply.xml" -w '%{http_code} %{time_total}' --max-time 300 -X POST -T "$body" \
    -H 'Content-Type: text/xml; charset=utf-8' -H 'Expect:' \
    -H 'SOAPAction: "urn:xmladmin-request#sendRequest"' \
    "http://127.0.0.1:$1/servlet/XMLSOAPRouter"
}
request() { printf '&lt;%s dir="/Reports" name="%s" type="%s" username="demo" password="demo" /&gt;' "$1" "$2" "$3"; }

run() {  # LABEL serve-options...: one or three instances given as "1x ..." / "3x ..."
  local label=$1 count=$2; shift 2
  for _ in $(seq "$count"); do start_instance "$@"; done
  # A folder of 50 entries to list.
  for i in $(seq 50); do
    printf 'x' >"$work/small"
    soap "${ports[$((i % count))]}" "$(request saveFile "doc$i.rtf" 100)" "$work/small" >/dev/null
  done
  local rate
  rate=$(python3 "$here/store_client.py" "$work" 8 10 "${ports[@]}")
  local put get
  put=$(soap "${ports[0]}" "$(request saveFile big.xml 200)" "$work/big")
  get=$(soap "${ports[$((1 % count))]}" "$(request getContent big.xml 0)")
  local rss=""
  for pid in "${pids[@]}"; do rss+="$(peak_rss_mib "$pid") "; done
  printf '%-28s %8s list/s   64 MiB put %6.2f s (HTTP %s)   get %6.2f s (HTTP %s)   peak RSS MiB: %s\n' \
    "$label" "$rate" "${put#* }" "${put% *}" "${get#* }" "${get% *}" "$rss"
  stop_instances
}

head -c $((64 << 20)) /dev/zero | tr '\0' 'A' >"$work/big"
run "folder store, 1 instance" 1 --store "$work/store" --users "$work/users"
run "PostgreSQL, 1 instance" 1 --database "$uri"
run "PostgreSQL, 3 instances" 3 --database "$uri"
