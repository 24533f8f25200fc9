#!/usr/bin/env bash
# Memory of one 500 MB document on its way into and out of the server, folder store and
# PostgreSQL store: each transfer runs against a freshly started instance, whose peak resident
# memory (VmHWM) is then read, next to its resident memory before the transfer.
# usage: bench/server/large_document_bench.sh [BUILD_DIR] [MEGABYTES]   (about two minutes;
# needs curl and postgresql-15; as root the cluster runs as postgres; 3 GB free in $TMPDIR)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
megabytes=${2:-500}
server_binary="$build/server/tavrel-server"
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-large-bench-XXXXXX")
chmod 755 "$work"
pid=""
# shellcheck source=bench/server/scratch_cluster.sh
source "$(dirname "$0")/scratch_cluster.sh"
# shellcheck source=bench/server/await_port.sh
source "$(dirname "$0")/await_port.sh"

cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  stop_cluster "$work"
  rm -rf "$work"
}
trap cleanup EXIT

start_cluster "$work" max_wal_size=4GB
"$server_binary" init --database "$uri" >/dev/null
"$server_binary" demo --database "$uri" >/dev/null
"$server_binary" demo --store "$work/store" --users "$work/users" >/dev/null

port=""
start_instance() {  # serve options...
  "$server_binary" serve --port 0 --max-request-mb 1024 "$@" >"$work/serve.out" 2>"$work/serve.log" &
  pid=$!
  await_port "$work/serve.out" || exit 1
}
stop_instance() { kill "$pid"; wait "$pid" || true; pid=""; }
mib() { awk -v key="$1:" '$1 == key {printf "%.0f", $2 / 1024}' "/proc/$pid/status"; }

envelope_head='<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body><method:sendRequest xmlns:method="urn:xmladmin-request"><ns1>'
envelope_tail='</method:sendRequest></SOAP-ENV:Body></SOAP-ENV:Envelope>'
call() {  # BODY-FILE: posts it; prints "HTTP-STATUS SECONDS"
  curl -s -o "$work/reply.xml" -w '%{http_code} %{time_total}' --max-time 900 -X POST -T "$1" \
    -H 'Content-Type: text/xml; charset=utf-8' -H 'Expect:' \
    -H 'SOAPAction: "urn:xmladmin-request#sendRequest"' \
    "http://127.0.0.1:$port/servlet/XMLSOAPRouter"
}

# The document: lines of letters, nothing to escape, so the reply carries it byte for byte.
{ yes 'Tavrel large document line with letters and digits 0123456789' || true; } |
  head -c $((megabytes * 1000000)) >"$work/big"
{ printf '%s&lt;saveFile dir="/Reports" name="big.xml" type="200" username="demo" password="demo" /&gt;</ns1><ns2>' "$envelope_head"
  cat "$work/big"; printf '</ns2>%s' "$envelope_tail"; } >"$work/put.xml"
printf '%s&lt;getContent dir="/Reports" name="big.xml" type="2" username="demo" password="demo" /&gt;</ns1>%s' \
  "$envelope_head" "$envelope_tail" >"$work/get.xml"
reply_head='<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" xmlns:xsi="http://www.w3.org/1999/XMLSchema-instance" xmlns:xsd="http://www.w3.org/1999/XMLSchema"><SOAP-ENV:Body><ns1:sendRequestResponse xmlns:ns1="urn:xmladmin-request" SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><return xsi:type="xsd:string">'

echo "document: $((megabytes * 1000000)) bytes, request body $(stat -c %s "$work/put.xml") bytes"
measure() {  # LABEL serve-options...
  local label=$1; shift
  start_instance "$@"
  local before; before=$(mib VmRSS)
  local put; put=$(call "$work/put.xml")
  local put_peak; put_peak=$(mib VmHWM)
  stop_instance
  start_instance "$@"
  local get_before; get_before=$(mib VmRSS)
  local get; get=$(call "$work/get.xml")
  local get_peak; get_peak=$(mib VmHWM)
  stop_instance
  local same=no
  tail -c +$((${#reply_head} + 1)) "$work/reply.xml" | head -c "$(stat -c %s "$work/big")" |
    cmp -s - "$work/big" && same=yes
  printf '%-16s put: HTTP %s %6.1f s, RSS %4s -> peak %5s MiB   get: HTTP %s %6.1f s, RSS %4s -> peak %5s MiB, same bytes: %s\n' \
    "$label" "${put% *}" "${put#* }" "$before" "$put_peak" "${get% *}" "${get#* }" "$get_before" "$get_peak" "$same"
  rm -f "$work/reply.xml"
}
measure "folder store" --store "$work/store" --users "$work/users"
measure "PostgreSQL" --database "$uri"
