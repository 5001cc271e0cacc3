#!/usr/bin/env bash
# Runs a command with a throwaway PostgreSQL cluster on loopback: started as an
# unprivileged user in a temporary folder, on a free port, with password
# authentication; removed afterwards. The command sees VGN_TEST_PG_URL (no password
# in it), VGN_TEST_PG_SUPERUSER_URL, PGPASSWORD, and VGN_TEST_PG_STOP / VGN_TEST_PG_START
# (command lines that kill the server at once and start it again). The URL's role "vgn" is an ordinary one, as the module's
# should be on a shared server: it may create databases and owns what it creates, and
# is no superuser (the cluster's superuser "vgn_admin" only sets it up, with the role
# "vgn_cliente" its clients' statements run under).
set -euo pipefail
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "with-postgres: no PostgreSQL server found" >&2
  exit 1
fi
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  run_as=(runuser -u postgres --)
fi
tmp=$(mktemp -d /tmp/vgn-pg.XXXXXX)
chmod 755 "$tmp"
[ "$(id -u)" -eq 0 ] && chown postgres:postgres "$tmp"
password="vgn-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
printf '%s\n' "$password" > "$tmp/pwfile"
[ "$(id -u)" -eq 0 ] && chown postgres:postgres "$tmp/pwfile"
chmod 600 "$tmp/pwfile"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
cleanup() {
  "${run_as[@]}" "$bindir/pg_ctl" -D "$tmp/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT
"${run_as[@]}" "$bindir/initdb" -D "$tmp/data" -U vgn_admin --pwfile="$tmp/pwfile" --auth=scram-sha-256 \
  -E UTF8 --locale=C.UTF-8 >"$tmp/initdb.log" 2>&1 || { cat "$tmp/initdb.log" >&2; exit 1; }
rm -f "$tmp/pwfile"
# The settings live in the cluster's configuration, so a restart comes up the same way.
# Nothing is flushed to the disk (fsync off), but a commit is written out before it returns,
# so a server killed and started again (not the machine) keeps every committed row.
cat >> "$tmp/data/postgresql.conf" <<EOF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$tmp'
fsync = off
synchronous_commit = on
full_page_writes = off
max_connections = 200
EOF
"${run_as[@]}" "$bindir/pg_ctl" -D "$tmp/data" -l "$tmp/server.log" -w -t 60 \
  start >/dev/null || { cat "$tmp/server.log" >&2; exit 1; }
export PGPASSWORD="$password"
# As an administrator sets up the module's roles (README): the login role, the role its
# clients' statements run under, and the bound on temporary files only a superuser sets.
psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U vgn_admin -d postgres \
  -c "CREATE ROLE vgn LOGIN NOSUPERUSER NOCREATEROLE CREATEDB PASSWORD '$password'" \
  -c "CREATE ROLE vgn_cliente NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOINHERIT" \
  -c "GRANT vgn_cliente TO vgn" \
  -c "ALTER ROLE vgn SET temp_file_limit = '1GB'" >/dev/null
export VGN_TEST_PG_URL="postgresql://vgn@127.0.0.1:$port/postgres"
export VGN_TEST_PG_SUPERUSER_URL="postgresql://vgn_admin@127.0.0.1:$port/postgres"
# A test that takes the server down and brings it back runs these (words split on spaces).
pg_ctl_cmd="${run_as[*]} $bindir/pg_ctl -D $tmp/data -w -t 60"
export VGN_TEST_PG_STOP="$pg_ctl_cmd -m immediate stop"
export VGN_TEST_PG_START="$pg_ctl_cmd -l $tmp/server.log start"
set +e
"$@"
status=$?
set -e
exit $status
