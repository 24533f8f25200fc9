# Sourced by the scripts that need a demo Tavrel server: start_demo_server BUILD_DIR WORK_DIR [PORT]
# fills WORK_DIR/store with the demo store (user demo, password demo), serves it on PORT of
# 127.0.0.1 (default: a free one) and sets demo_domain ("127.0.0.1:PORT"); the server and WORK_DIR
# go away on exit.
demo_server_pid=""
demo_work=""
stop_demo_server() {
  if [ -n "$demo_server_pid" ]; then
    kill "$demo_server_pid" 2>/dev/null && wait "$demo_server_pid" 2>/dev/null
  fi
  [ -n "$demo_work" ] && rm -rf "$demo_work"
  return 0
}
trap stop_demo_server EXIT

start_demo_server() {
  local bin=$1
  demo_work=$2
  local port=${3:-0}
  "$bin/server/tavrel-server" demo --store "$demo_work/store" --users "$demo_work/users" >/dev/null
  "$bin/server/tavrel-server" serve --port "$port" --store "$demo_work/store" \
    --users "$demo_work/users" >"$demo_work/server.out" 2>"$demo_work/server.err" &
  demo_server_pid=$!
  for _ in $(seq 100); do
    grep -q "listening on" "$demo_work/server.out" 2>/dev/null && break
    sleep 0.1
  done
  demo_domain=$(sed -n 's|^listening on http://||p' "$demo_work/server.out" | head -n1)
  if [ -z "$demo_domain" ]; then
    cat "$demo_work/server.err" >&2
    echo "tavrel-server did not start" >&2
    return 1
  fi
}
