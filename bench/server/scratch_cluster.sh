# A throw-away PostgreSQL 15 cluster for the server benchmarks, listening only on a unix socket
# in a folder of its own; as root it runs as postgres. Sourced by the bench scripts.
#   start_cluster DIR [SERVER OPTION...]   makes and starts it in DIR/pg; sets uri
#   stop_cluster DIR                       stops it at once, if there is one
pg=/usr/lib/postgresql/15/bin
as_owner=()
[ "$(id -u)" -eq 0 ] && as_owner=(runuser -u postgres --)

start_cluster() {
  local dir=$1/pg options="" option
  shift
  for option in "$@"; do options+=" -c $option"; done
  mkdir "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
  chmod 700 "$dir"
  "${as_owner[@]}" "$pg/initdb" -D "$dir/data" -A trust -U postgres -E UTF8 --locale=C >/dev/null
  "${as_owner[@]}" "$pg/pg_ctl" -D "$dir/data" -l "$dir/log" -w \
    -o "-k $dir -c listen_addresses=$options" start >/dev/null
  uri="postgresql:///postgres?host=$dir&user=postgres"
}

stop_cluster() {
  [ -d "$1/pg" ] && "${as_owner[@]}" "$pg/pg_ctl" -D "$1/pg/data" -m immediate stop >/dev/null 2>&1 || true
}
