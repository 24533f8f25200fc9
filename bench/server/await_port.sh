# Sourced by the server benchmarks. await_port FILE: waits (10 s at most) for the "listening on"
# line tavrel-server writes to FILE and sets port to its port; fails when no such line comes.
await_port() {
  for _ in $(seq 100); do
    port=$(sed -n 's/^listening on https\{0,1\}:\/\/127\.0\.0\.1:\([0-9]*\)$/\1/p' "$1")
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  echo "server did not start" >&2
  return 1
}
