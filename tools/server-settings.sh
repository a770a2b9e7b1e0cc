# shellcheck shell=bash
# Sourced by tools/demo.sh, tools/guide-screenshots.sh and tests/e2e/window_under_xvfb.sh: the
# tool's settings for a private server of tools/pg-server.sh.
# write_server_settings DIR PGDIR: the tool reads QSettings("Velta", "egyesito"), on Linux
# $XDG_CONFIG_HOME/Velta/egyesito.conf; this writes DIR/config/Velta/egyesito.conf for the
# server in PGDIR (run with XDG_CONFIG_HOME=DIR/config). The password stays in a libpq password
# file, a copy at DIR/pgpass; the settings only name that file. Sets PORT to the server's port.
write_server_settings() {
  local dir=$1 pgdir=$2 passfile
  # shellcheck source=/dev/null
  PORT=$(. "$pgdir/env" && echo "$PGPORT")
  # shellcheck source=/dev/null
  passfile=$(. "$pgdir/env" && echo "$VELTA_PASSFILE")
  mkdir -p "$dir/config/Velta"
  install -m 0600 "$passfile" "$dir/pgpass"
  cat >"$dir/config/Velta/egyesito.conf" <<CONF
[server]
centralHost=127.0.0.1
port=$PORT
passFile=$dir/pgpass
CONF
}
