#!/usr/bin/env bash
# Moves one presentation through a local tavrel-server with `norvane put` / `norvane get` and
# compares them with curl posting the same envelope bytes / fetching the same reply.
# Targets: put and get each within 1.1x curl; peak memory of put under 2x the document size.
#
# usage: bench/protocol/transfer_bench.sh [BUILD_DIR] [SIZE_MB]   (default: build, 64)
# Uses hyperfine when installed, else a loop of five runs timed by the shell.
set -euo pipefail
build=$(realpath "${1:-build}")
size_mb=${2:-64}
norvane=$build/cli/norvane
server=$build/server/tavrel-server
for tool in "$norvane" "$server" /usr/bin/time curl python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# A scratch store with one user, on a free port of 127.0.0.1.
mkdir store
printf 'bench-password\n' | "$server" adduser --users users bench >/dev/null
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$server" serve --port "$port" --store store --users users --max-request-mb 1024 >server.log 2>&1 &
server_pid=$!
for _ in $(seq 50); do grep -q listening server.log 2>/dev/null && break; sleep 0.1; done
url=http://127.0.0.1:$port/servlet/XMLSOAPRouter
export NORVANE_PASSWORD=bench-password no_proxy='*'
common=(--server "127.0.0.1:$port" --user bench)

head -c $((size_mb * 1048576)) /dev/urandom >deck.ppt
doc_bytes=$(stat -c %s deck.ppt)

# The envelopes norvane sends, written the same way: the request element escaped as character
# data, then the presentation envelope (Base64 needs no escaping beyond its own markup).
python3 - "$doc_bytes" <<'PY'
import base64, sys
def esc(t): return t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("\r", "&#13;")
head = ('<?xml version="1.0" encoding="UTF-8" standalone="no"?>'
        '<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"'
        ' SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"'
        ' xmlns:xsi="http://www.w3.org/1999/XMLSchema-instance"'
        ' xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/"'
        ' xmlns:xsd="http://www.w3.org/1999/XMLSchema">'
        '<SOAP-ENV:Body><method:sendRequest xmlns:method="urn:xmladmin-request">')
tail = '</method:sendRequest></SOAP-ENV:Body></SOAP-ENV:Envelope>'
def arg(n, t): return '<%s xsi:type="xsd:string">%s</%s>' % (n, esc(t), n)
cred = 'username="bench" password="bench-password"'
save = ('<saveFile dir="/" name="deck.ppt" type="300" %s sid="" version="2.0" vtype="Standard" />' % cred)
get = ('<getContent dir="/" name="deck.ppt" type="2" %s sid="635" version="2.0" vtype="Standard" />' % cred)
data = open("deck.ppt", "rb").read()
ppt = '<?xml version="1.0" encoding="Windows-1252" ?><ppt>' + base64.b64encode(data).decode() + '</ppt>'
with open("put.xml", "w") as f: f.write(head + arg("ns1", save) + arg("ns2", ppt) + tail)
with open("get.xml", "w") as f: f.write(head + arg("ns1", get) + tail)
PY

curl_post() {
  curl -sS --fail-with-body -o "$2" -H 'Content-Type: text/xml; charset=utf-8' \
    -H 'SOAPAction: "urn:xmladmin-request#sendRequest"' -H 'Expect:' --data-binary "@$1" "$url"
}
export -f curl_post
export url

# Sanity: both ways store and fetch the same document.
curl_post put.xml put.reply
"$norvane" put / deck.ppt deck.ppt --type 300 "${common[@]}"
"$norvane" get / deck.ppt -o back.ppt "${common[@]}"
cmp -s deck.ppt back.ppt || { echo "round trip changed the presentation" >&2; exit 1; }

echo "== time: $size_mb MB presentation ($(stat -c %s put.xml) envelope bytes)"
put_norvane="$norvane put / deck.ppt deck.ppt --type 300 ${common[*]}"
get_norvane="$norvane get / deck.ppt -o back.ppt ${common[*]}"
if command -v hyperfine >/dev/null; then
  hyperfine -N --warmup 1 --runs 5 --export-markdown times.md \
    -n 'curl post (put envelope)' "curl -sS -o put.reply -H 'Content-Type: text/xml; charset=utf-8' -H 'SOAPAction: \"urn:xmladmin-request#sendRequest\"' -H 'Expect:' --data-binary @put.xml $url" \
    -n 'norvane put' "$put_norvane" \
    -n 'curl post (get envelope)' "curl -sS -o get.reply -H 'Content-Type: text/xml; charset=utf-8' -H 'SOAPAction: \"urn:xmladmin-request#sendRequest\"' -H 'Expect:' --data-binary @get.xml $url" \
    -n 'norvane get' "$get_norvane" >/dev/null
  cat times.md
else
  for name in "curl_post put.xml put.reply" "$put_norvane" "curl_post get.xml get.reply" "$get_norvane"; do
    start=$(date +%s.%N)
    for _ in 1 2 3 4 5; do bash -c "$name" >/dev/null; done
    end=$(date +%s.%N)
    printf '%-40.40s %8.3f s mean\n' "$name" "$(echo "($end - $start) / 5" | bc -l)"
  done
fi

echo "== peak memory (document $doc_bytes bytes)"
for what in put get; do
  cmd=$put_norvane; [ $what = get ] && cmd=$get_norvane
  rss_kb=$(/usr/bin/time -v $cmd 2>&1 >/dev/null | awk '/Maximum resident set size/ {print $6}')
  echo "norvane $what: $((rss_kb / 1024)) MB peak = $(echo "scale=2; $rss_kb * 1024 / $doc_bytes" | bc)x the document"
done
