#!/usr/bin/env bash
# Load figures of tavrel-server, on loopback only and bounded in time (about 7 minutes for all):
#   memory  peak RSS of one legitimate 512 MiB upload, then under 8 parallel hostile 512 MiB
#           bodies: a flood of elements, and well-shaped calls with a wrong password
#   slow    listing times while 1,000 connections trickle request heads, over HTTP and HTTPS
#   guess   listing times of a logged-in user while 32 connections guess passwords, from one
#           address and from 32 addresses
#   fairness  listing times of a logged-in user while 30 clients loop 64 MiB saves with a wrong
#           password (about a minute)
# usage: bench/server/load_bench.sh [BUILD_DIR] [all|memory|slow|guess|fairness]
# Needs curl, openssl and python3; the memory part writes about 5 GiB of temporary files.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
what=${2:-all}
server_binary="$build/server/tavrel-server"
client="$here/load_client.py"
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-load-XXXXXX")
export TMPDIR="$work"  # the server keeps large request bodies in temporary files here
server_pid=""
# shellcheck source=bench/server/await_port.sh
source "$here/await_port.sh"

cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$server_binary" demo --store "$work/store" --users "$work/users" >/dev/null
MiB=$((1 << 20))

# start_server [extra serve options...]: sets server_pid and port
start_server() {
  "$server_binary" serve --port 0 --store "$work/store" --users "$work/users" "$@" \
    >"$work/serve.out" 2>"$work/serve.log" &
  server_pid=$!
  await_port "$work/serve.out" || exit 1
}
stop_server() {
  kill -TERM "$server_pid"
  local start; start=$(date +%s%N)
  wait "$server_pid" || true
  echo "  stopped $((($(date +%s%N) - start) / 1000000)) ms after SIGTERM"
  server_pid=""
}
peak_rss_mib() { awk '/VmHWM/ {printf "%.0f", $2 / 1024}' "/proc/$server_pid/status"; }

envelope_head() {  # user password -> the envelope up to the opening of ns2
  printf '<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body><method:sendRequest xmlns:method="urn:xmladmin-request"><ns1>&lt;saveFile dir="/" name="big.ppt" type="300" username="%s" password="%s" sid="" version="2.0" vtype="Standard" /&gt;</ns1><ns2>' "$1" "$2"
}
envelope_tail='</ns2></method:sendRequest></SOAP-ENV:Body></SOAP-ENV:Envelope>'

# body FILE USER PASSWORD [MIB]: a saveFile call of MIB (512) MiB whose document is Base64-like
# text
make_call_body() {
  local head; head=$(envelope_head "$2" "$3")
  { printf '%s' "$head"
    head -c $((${4:-512} * MiB - ${#head} - ${#envelope_tail})) /dev/zero | tr '\0' 'A'
    printf '%s' "$envelope_tail"; } >"$1"
}
post_file() {  # FILE: posts it streamed from disk, prints the HTTP status
  curl -s -o /dev/null -w '%{http_code}\n' --max-time 300 -X POST -T "$1" \
    -H 'Content-Type: text/xml; charset=utf-8' -H 'Expect:' \
    -H 'SOAPAction: "urn:xmladmin-request#sendRequest"' \
    "http://127.0.0.1:$port/servlet/XMLSOAPRouter" || true
}

memory() {
  echo "== memory (largest legitimate document: 512 MiB; target: peak RSS < 1536 MiB)"
  make_call_body "$work/legit.xml" demo demo
  start_server
  status=$(post_file "$work/legit.xml")
  echo "  one legitimate 512 MiB upload: HTTP $status, peak RSS $(peak_rss_mib) MiB"
  stop_server
  rm -f "$work/store/big.ppt"

  { printf '<?xml version="1.0"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body>'
    head -c $((512 * MiB - 200)) < <(yes '<a/>' | tr -d '\n'); } >"$work/flood.xml"
  start_server
  local posts=()
  for i in $(seq 8); do post_file "$work/flood.xml" >"$work/status.$i" & posts+=($!); done
  wait "${posts[@]}"
  echo "  8 parallel 512 MiB element floods (HTTP $(cat "$work"/status.* | tr '\n' ' ')): peak RSS $(peak_rss_mib) MiB"
  stop_server
  rm -f "$work/flood.xml"

  make_call_body "$work/wrong.xml" demo wrong-password
  rm -f "$work/legit.xml"
  start_server
  posts=()
  for i in $(seq 8); do post_file "$work/wrong.xml" >"$work/status.$i" & posts+=($!); done
  wait "${posts[@]}"
  echo "  8 parallel well-shaped 512 MiB calls with a wrong password (HTTP $(cat "$work"/status.* | tr '\n' ' ')): peak RSS $(peak_rss_mib) MiB"
  echo "  their answers: $(grep -c 'failed login' "$work/serve.log" || true) failed logins logged"
  stop_server
  rm -f "$work/wrong.xml"
}

slow() {
  openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
  for scheme in http https; do
    echo "== slow clients over $scheme: 1,000 connections trickling a head (target: median < 100 ms, p99 < 1 s)"
    local tls=()
    if [ $scheme = https ]; then
      start_server --cert "$work/cert.pem" --key "$work/key.pem"
      tls=(--tls)
    else
      start_server
    fi
    python3 "$client" latency "$port" 3 demo demo "${tls[@]}" >/dev/null  # logs in once
    python3 "$client" slow "$port" 1000 45 "${tls[@]}" &
    local load=$!
    sleep 15  # past the 10 s head deadline: connections are being cut and reopened
    echo "  open connections to the server: $(ls /proc/$server_pid/fd | wc -l) descriptors"
    printf '  '; python3 "$client" latency "$port" 300 demo demo "${tls[@]}"
    wait $load
    stop_server
  done
}

guess() {
  for spread in "" --spread; do
    echo "== 32 connections guessing passwords ${spread:+from 32 addresses }(target: median < 100 ms)"
    start_server
    python3 "$client" latency "$port" 3 demo demo >/dev/null  # the user is logged in
    python3 "$client" guess "$port" 32 40 $spread >"$work/guess.out" &
    local load=$!
    sleep 5
    printf '  '; python3 "$client" latency "$port" 300 demo demo
    wait $load
    printf '  '; cat "$work/guess.out"
    echo "  failed logins logged: $(grep -c 'failed login' "$work/serve.log" || true)"
    stop_server
  done
}

fairness() {
  echo "== 30 clients looping 64 MiB saves with a wrong password (target: listing p99 < 50 ms)"
  make_call_body "$work/wrong64.xml" demo wrong-password 64
  start_server
  python3 "$client" latency "$port" 3 demo demo >/dev/null  # the user is logged in
  rm -f "$work/stop"
  local loops=()
  for i in $(seq 30); do
    ( while [ ! -e "$work/stop" ]; do post_file "$work/wrong64.xml"; done >"$work/fair.$i" ) &
    loops+=($!)
  done
  sleep 10  # every client has a body on its way or being parsed
  printf '  '; python3 "$client" latency "$port" 300 demo demo
  touch "$work/stop"
  wait "${loops[@]}"
  echo "  64 MiB calls answered meanwhile: $(cat "$work"/fair.* | sort | uniq -c | tr '\n' ' ')"
  echo "  failed logins logged: $(grep -c 'failed login' "$work/serve.log" || true)"
  stop_server
  rm -f "$work/wrong64.xml"
}

case "$what" in
  memory) memory ;;
  slow) slow ;;
  guess) guess ;;
  fairness) fairness ;;
  all) memory; slow; guess; fairness ;;
  *) echo "usage: $0 [BUILD_DIR] [all|memory|slow|guess|fairness]" >&2; exit 2 ;;
esac
