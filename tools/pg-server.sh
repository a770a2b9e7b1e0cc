#!/usr/bin/env bash
# Throwaway PostgreSQL 15 server for tests and demos.
#
#   pg-server.sh start DIR            new cluster, application role, database and test template
#   pg-server.sh stop DIR             stop the server and remove DIR and its data
#   pg-server.sh restart DIR          fast restart on the same port
#   pg-server.sh stop-immediate DIR   crash-like stop, keeping the data (committed rows included)
#   pg-server.sh start-again DIR      start the kept data again on the same port
#   pg-server.sh psql DIR [ARGS...]   psql as superuser "postgres" over the unix socket
#
# DIR belongs to the invoking user and holds:
#   env      shell-sourceable KEY=VALUE lines (PGPORT, PGSOCKDIR, PGDATA, VELTA_PASSFILE,
#            VELTA_PG_RUNTIME)
#   pgpass   libpq password file for the application role over TCP (mode 0600), the only
#            place that holds the role's password: a random one, made anew by every start
#   data, sock, server.log   links into the runtime folder /tmp/velta-pg.XXXXXX, which holds
#            the cluster itself; it sits under /tmp so that the server's own user can reach it
#            and the socket path stays short.
# When run as root the cluster belongs to the "postgres" system user (initdb refuses root).
set -euo pipefail

readonly DB_ROLE="Veltaplexum_egyesit_User"
readonly DB_NAME="Veltaplexum_egyesit_Data"
readonly TEMPLATE_DB="velta_template"
readonly PG_BIN="/usr/lib/postgresql/15/bin"
readonly RUNTIME_PREFIX="/tmp/velta-pg."
readonly MARKER=".velta-pg-server"
readonly PORT_TRIES=40
SCRIPT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
readonly SCRIPT_DIR
readonly SCHEMA="$SCRIPT_DIR/schema.sql"

# Settings of the caller's environment must not redirect any of the commands below.
while read -r var; do unset "$var"; done < <(compgen -e | grep '^PG' || true)

die() { echo "pg-server: $*" >&2; exit 1; }
note() { echo "pg-server: $*" >&2; }

is_root() { [[ $(id -u) -eq 0 ]]; }

# Runs a server-side command as the cluster's owner.
as_pg() {
  if is_root; then
    (cd / && runuser -u postgres -- "$@")
  else
    "$@"
  fi
}

# The runtime folder recorded in DIR, validated so that nothing else is ever removed.
runtime_of() {
  local dir=$1 rt=""
  [[ -f "$dir/runtime" ]] && rt=$(<"$dir/runtime")
  if [[ "$rt" =~ ^/tmp/velta-pg\.[A-Za-z0-9]+$ ]]; then
    echo "$rt"
  fi
}

env_get() {
  local file=$1/env key=$2 line
  [[ -f "$file" ]] || die "no server in $1 (missing $file)"
  while IFS= read -r line; do
    if [[ "$line" == "$key="* ]]; then
      eval "echo ${line#*=}"
      return 0
    fi
  done <"$file"
  die "$key missing in $file"
}

server_running() {
  local data=$1
  [[ -f "$data/postmaster.pid" ]] && as_pg "$PG_BIN/pg_ctl" -D "$data" status >/dev/null 2>&1
}

# Stops whatever runs in DIR and removes DIR and its runtime folder. Quiet when there is nothing.
do_stop() {
  local dir=$1 rt data pid
  [[ -e "$dir" ]] || return 0
  [[ -d "$dir" ]] || die "$dir is not a directory"
  if [[ ! -e "$dir/$MARKER" ]]; then
    if [[ -z "$(ls -A "$dir")" ]]; then
      rmdir "$dir"
      return 0
    fi
    die "$dir was not made by this script; refusing to remove it"
  fi
  rt=$(runtime_of "$dir")
  if [[ -n "$rt" && -d "$rt" ]]; then
    data="$rt/data"
    if [[ -f "$data/postmaster.pid" ]]; then
      if ! as_pg "$PG_BIN/pg_ctl" -D "$data" stop -m fast -w -t 30 >/dev/null 2>&1; then
        as_pg "$PG_BIN/pg_ctl" -D "$data" stop -m immediate -w -t 30 >/dev/null 2>&1 || true
      fi
      if [[ -f "$data/postmaster.pid" ]]; then
        pid=$(head -n 1 "$data/postmaster.pid" 2>/dev/null || true)
        if [[ "$pid" =~ ^[0-9]+$ ]] && [[ "$(cat "/proc/$pid/comm" 2>/dev/null)" == postgres* ]]; then
          kill -KILL "$pid" 2>/dev/null || true
        fi
      fi
    fi
    rm -rf -- "$rt"
  fi
  rm -rf -- "$dir"
}

# Port of the last start attempt and whether IPv6 loopback is used.
PORT=0
USE_IPV6=1

port_in_use() {
  local port=$1
  (: <>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
  (: <>"/dev/tcp/::1/$port") 2>/dev/null && return 0
  return 1
}

write_server_conf() {
  local rt=$1 listen="127.0.0.1"
  [[ $USE_IPV6 -eq 1 ]] && listen="127.0.0.1,::1"
  as_pg tee "$rt/data/velta.conf" >/dev/null <<EOF
# Throwaway test server: speed over durability.
port = $PORT
listen_addresses = '$listen'
unix_socket_directories = '$rt/sock'
max_connections = 200
fsync = off
synchronous_commit = off
full_page_writes = off
EOF
}

# Tries random ports until the server runs on one that no other process holds.
start_on_free_port() {
  local rt=$1 log="$1/server.log" try
  for ((try = 1; try <= PORT_TRIES; try++)); do
    PORT=$((20000 + ((RANDOM << 15) | RANDOM) % 40001))
    port_in_use "$PORT" && continue
    while :; do
      write_server_conf "$rt"
      as_pg truncate -s 0 "$log"
      if as_pg "$PG_BIN/pg_ctl" -D "$rt/data" -l "$log" -w -t 60 start >/dev/null 2>&1; then
        if grep -q 'could not create listen socket' "$log"; then
          as_pg "$PG_BIN/pg_ctl" -D "$rt/data" stop -m fast -w -t 30 >/dev/null 2>&1 || true
          if grep -q 'Address already in use' "$log"; then
            break # someone else holds this port on one of the addresses
          fi
          if [[ $USE_IPV6 -eq 1 ]]; then
            note "IPv6 loopback not usable; listening on 127.0.0.1 only"
            USE_IPV6=0
            continue
          fi
          return 1
        fi
        return 0
      fi
      if grep -q 'Address already in use' "$log"; then
        break
      fi
      if [[ $USE_IPV6 -eq 1 ]]; then
        note "server did not start with IPv6 loopback; trying 127.0.0.1 only"
        USE_IPV6=0
        continue
      fi
      return 1
    done
  done
  note "no free port found after $PORT_TRIES tries"
  return 1
}

psql_as() {
  local user=$1 db=$2 port=$3 sock=$4
  shift 4
  psql -X -q -v ON_ERROR_STOP=1 -h "$sock" -p "$port" -U "$user" -d "$db" "$@"
}

# Escapes a field of a libpq password file.
pgpass_field() {
  local v=${1//\\/\\\\}
  echo "${v//:/\\:}"
}

START_DIR=""
START_DONE=0

on_start_exit() {
  local status=$?
  [[ $START_DONE -eq 1 ]] && return 0
  local rt
  rt=$(runtime_of "$START_DIR")
  echo "pg-server: start failed (status $status)" >&2
  local logs=("$START_DIR/initdb.log")
  [[ -n "$rt" ]] && logs+=("$rt/server.log")
  for f in "${logs[@]}"; do
    if [[ -s "$f" ]]; then
      echo "---- tail of $f ----" >&2
      tail -n 40 "$f" >&2 || true
    fi
  done
  (do_stop "$START_DIR") || true
  exit 1
}

do_start() {
  local dir=$1 rt
  [[ -x "$PG_BIN/initdb" ]] || die "PostgreSQL 15 server binaries not found in $PG_BIN (run tools/setup-debian.sh)"
  [[ -f "$SCHEMA" ]] || die "missing $SCHEMA"
  if is_root; then
    id postgres >/dev/null 2>&1 || die "system user postgres missing (install postgresql-15)"
  fi

  # A leftover of an aborted run in the same place goes first.
  do_stop "$dir"

  START_DIR=$dir
  trap on_start_exit EXIT
  umask 077
  mkdir -p "$dir"
  : >"$dir/$MARKER"
  rt=$(mktemp -d "${RUNTIME_PREFIX}XXXXXXXX")
  echo "$rt" >"$dir/runtime"
  mkdir "$rt/sock"
  touch "$rt/server.log"
  if is_root; then
    chown -R postgres: "$rt"
  fi
  ln -s "$rt/data" "$dir/data"
  ln -s "$rt/sock" "$dir/sock"
  ln -s "$rt/server.log" "$dir/server.log"

  as_pg "$PG_BIN/initdb" -D "$rt/data" --encoding=UTF8 --locale=C.UTF-8 \
    --locale-provider=icu --icu-locale=hu-HU -U postgres \
    --auth-local=trust --auth-host=scram-sha-256 --no-sync >"$dir/initdb.log" 2>&1
  echo "include 'velta.conf'" | as_pg tee -a "$rt/data/postgresql.conf" >/dev/null

  start_on_free_port "$rt"

  # A password of this server's own, never on a command line: psql takes it from its
  # environment, and afterwards only the password file holds it.
  local password
  password=$(od -An -tx1 -N20 /dev/urandom | tr -d ' \n')
  [[ ${#password} -eq 40 ]] || die "no random password from /dev/urandom"

  local sock="$rt/sock"
  VELTA_ROLE_PASSWORD="$password" psql_as postgres postgres "$PORT" "$sock" -v role="$DB_ROLE" \
    -v db="$DB_NAME" -v tpl="$TEMPLATE_DB" <<'SQL'
\getenv pw VELTA_ROLE_PASSWORD
CREATE ROLE :"role" LOGIN PASSWORD :'pw';
CREATE DATABASE :"db" OWNER :"role" ENCODING 'UTF8';
CREATE DATABASE :"tpl" OWNER :"role" ENCODING 'UTF8';
SQL
  psql_as "$DB_ROLE" "$DB_NAME" "$PORT" "$sock" -f "$SCHEMA"
  psql_as "$DB_ROLE" "$TEMPLATE_DB" "$PORT" "$sock" -f "$SCHEMA"
  psql_as postgres postgres "$PORT" "$sock" -v tpl="$TEMPLATE_DB" <<'SQL'
ALTER DATABASE :"tpl" IS_TEMPLATE true;
ALTER DATABASE :"tpl" ALLOW_CONNECTIONS false;
SQL

  local role pw
  role=$(pgpass_field "$DB_ROLE")
  pw=$(pgpass_field "$password")
  {
    echo "127.0.0.1:$PORT:*:$role:$pw"
    echo "localhost:$PORT:*:$role:$pw"
    echo "\\:\\:1:$PORT:*:$role:$pw"
  } >"$dir/pgpass"
  chmod 0600 "$dir/pgpass"

  local absdir
  absdir=$(cd "$dir" && pwd)
  {
    printf 'PGPORT=%q\n' "$PORT"
    printf 'PGSOCKDIR=%q\n' "$sock"
    printf 'PGDATA=%q\n' "$rt/data"
    printf 'VELTA_PASSFILE=%q\n' "$absdir/pgpass"
    printf 'VELTA_PG_RUNTIME=%q\n' "$rt"
  } >"$dir/env.tmp"
  chmod 0600 "$dir/env.tmp"
  mv "$dir/env.tmp" "$dir/env"

  START_DONE=1
  trap - EXIT
  echo "$absdir/env"
}

pg_ctl_in() {
  local dir=$1
  shift
  local rt
  rt=$(runtime_of "$dir")
  [[ -n "$rt" && -d "$rt/data" ]] || die "no server data for $dir"
  as_pg "$PG_BIN/pg_ctl" -D "$rt/data" -l "$rt/server.log" "$@"
}

usage() {
  sed -n '2,9p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

[[ $# -ge 2 ]] || usage
cmd=$1
dir=$2
shift 2
[[ -n "$dir" && "$dir" != "/" ]] || die "invalid directory '$dir'"

case "$cmd" in
  start)
    [[ $# -eq 0 ]] || usage
    do_start "$dir"
    ;;
  stop)
    [[ $# -eq 0 ]] || usage
    do_stop "$dir"
    ;;
  restart)
    pg_ctl_in "$dir" restart -m fast -w -t 60 >/dev/null
    ;;
  stop-immediate)
    # Commits return before their WAL is written (synchronous_commit = off); a checkpoint first
    # keeps every committed row across the crash-like stop.
    port=$(env_get "$dir" PGPORT)
    sock=$(env_get "$dir" PGSOCKDIR)
    psql -X -q -h "$sock" -p "$port" -U postgres -d postgres -c CHECKPOINT >/dev/null 2>&1 || true
    pg_ctl_in "$dir" stop -m immediate -w -t 60 >/dev/null
    ;;
  start-again)
    pg_ctl_in "$dir" start -w -t 60 >/dev/null
    ;;
  psql)
    port=$(env_get "$dir" PGPORT)
    sock=$(env_get "$dir" PGSOCKDIR)
    exec psql -X -h "$sock" -p "$port" -U postgres -d "$DB_NAME" "$@"
    ;;
  *)
    usage
    ;;
esac
