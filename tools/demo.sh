#!/usr/bin/env bash
# Opens the tool on a demo database.
#
# Installs what is missing (tools/setup-debian.sh), builds the release configuration (the window
# and the console check velta_ellenorzes), starts a private PostgreSQL server (tools/pg-server.sh)
# in a temporary folder, loads the demo data (tools/demo-data.sql), writes the tool's settings for
# that server into a demo-only settings folder, prepares the database as an installation does
# (tools/prepare-database.sh: the pairing journal and the search indexes) and opens the window.
# The server runs while the window is open and is removed when it closes or when the script is
# interrupted. The user's own settings are never read or written.
#
# Without a display ($DISPLAY empty) the window runs under Xvfb instead: once its grids are
# filled, a screenshot is saved to /tmp/velta-demo-<time>.png, the window is closed and the
# script ends.
#
# --copies N (1 to 4, default 1) opens N windows on the one demo server, as N operators would
# work side by side: a pair stored in one shows greyed in the others within a second. The demo
# ends when the last window is closed.
set -euo pipefail

COPIES=1
while (($#)); do
  case "$1" in
    --copies)
      [[ "${2:-}" =~ ^[1-4]$ ]] || { echo "demo: --copies takes a number from 1 to 4" >&2; exit 2; }
      COPIES=$2
      shift 2
      ;;
    *) echo "demo: unknown argument: $1 (known: --copies N)" >&2; exit 2 ;;
  esac
done
readonly COPIES

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly ROOT
# shellcheck source=tools/xvfb.sh
source "$ROOT/tools/xvfb.sh"
# shellcheck source=tools/server-settings.sh
source "$ROOT/tools/server-settings.sh"
readonly FILL_TIMEOUT=120 # seconds to wait for the first refresh cycle under Xvfb

say() { echo "demo: $*"; }
die() { echo "demo: $*" >&2; exit 1; }

# Settings of the caller's environment (PGPASSWORD, PGHOST, ...) must not redirect the tool.
while read -r var; do unset "$var"; done < <(compgen -e | grep '^PG' || true)

cd "$ROOT"

bash tools/setup-debian.sh

say "building the release configuration"
cmake --preset release
cmake --build --preset release --target velta_egyesito velta_ellenorzes velta_screenshot
readonly APP="$ROOT/build/release/velta_egyesito"
readonly CHECK="$ROOT/build/release/velta_ellenorzes"
readonly SHOT="$ROOT/build/release/velta_screenshot"

DEMO_DIR=$(mktemp -d /tmp/velta-demo.XXXXXX)
readonly DEMO_DIR
readonly PGDIR="$DEMO_DIR/pg"
APP_PID=""
APP_PIDS=()
XVFB_PID=""

stop_process() {
  local pid=$1
  [[ -n "$pid" ]] || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  stop_process "$APP_PID"
  local pid
  for pid in "${APP_PIDS[@]}"; do stop_process "$pid"; done
  stop_process "$XVFB_PID"
  if [[ -d "$PGDIR" ]]; then
    say "stopping the demo server"
    bash "$ROOT/tools/pg-server.sh" stop "$PGDIR" || true
  fi
  rm -rf -- "$DEMO_DIR"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

say "starting a private PostgreSQL server in $PGDIR"
bash tools/pg-server.sh start "$PGDIR" >/dev/null

say "loading the demo data"
bash tools/pg-server.sh psql "$PGDIR" -X -q -v ON_ERROR_STOP=1 -f tools/demo-data.sql
bash tools/pg-server.sh psql "$PGDIR" -X -q -At -F ' ' -c "
  SELECT 'partners', (SELECT count(*) FROM partner_3), (SELECT count(*) FROM partner_4),
         (SELECT count(*) FROM partner_kodok)
  UNION ALL
  SELECT 'items', (SELECT count(*) FROM tetel_3), (SELECT count(*) FROM tetel_4),
         (SELECT count(*) FROM tetel_kodok)" |
  while read -r what n3 n4 nk; do
    say "  $what: $n3 billing, $n4 logistics, $nk mapping rows"
  done

readonly CONFIG_HOME="$DEMO_DIR/config"
write_server_settings "$DEMO_DIR" "$PGDIR"
say "demo settings: $CONFIG_HOME/Velta/egyesito.conf (server 127.0.0.1:$PORT)"

# As an installation's administrator would: the journal (the "haladás" page of the check window
# draws its charts from it) and the search indexes.
say "preparing the demo database (tools/prepare-database.sh)"
XDG_CONFIG_HOME="$CONFIG_HOME" bash tools/prepare-database.sh >/dev/null
say "the console check: $CHECK --help; on the demo server, while the window is open:"
say "  XDG_CONFIG_HOME=$CONFIG_HOME $CHECK"

# True once the window's first refresh cycle has opened every list and both workspaces' progress
# has been counted: the window then writes its labels to the file VELTA_WINDOW_REPORT names.
readonly LABELS="$DEMO_DIR/labels.tsv"
window_filled() { [[ -s "$LABELS" ]]; }

if [[ -n "${DISPLAY:-}" ]]; then
  if ((COPIES > 1)); then
    say "opening $COPIES windows on $DISPLAY, all on the one demo server; close them all to end the demo"
  else
    say "opening the window on $DISPLAY; close it to end the demo"
  fi
  for ((i = 0; i < COPIES; i++)); do
    XDG_CONFIG_HOME="$CONFIG_HOME" "$APP" &
    APP_PIDS+=("$!")
  done
  status=0
  for pid in "${APP_PIDS[@]}"; do
    wait "$pid" || status=$?
  done
  APP_PIDS=()
  say "window closed"
  say "finished in $SECONDS s"
  exit "$status"
fi

say "no display (\$DISPLAY is empty): running the window under Xvfb and saving a screenshot"
command -v Xvfb >/dev/null || die "Xvfb is missing (tools/setup-debian.sh installs it)"
mkdir -m 0700 "$DEMO_DIR/runtime"
start_xvfb "$DEMO_DIR" || die "Xvfb did not start"
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$DEMO_DIR/runtime"
say "Xvfb runs on display $DISPLAY"

XDG_CONFIG_HOME="$CONFIG_HOME" VELTA_WINDOW_REPORT="$LABELS" "$APP" &
APP_PID=$!

deadline=$((SECONDS + FILL_TIMEOUT))
until window_filled; do
  kill -0 "$APP_PID" 2>/dev/null || die "the window ended before its grids were filled"
  ((SECONDS < deadline)) || { say "the grids did not fill within $FILL_TIMEOUT s; taking the screenshot anyway"; break; }
  sleep 0.3
done
sleep 1.5 # let the grids paint

PNG="/tmp/velta-demo-$(date +%Y%m%d-%H%M%S).png"
"$SHOT" "$PNG" || die "could not save the screenshot"
say "screenshot of the filled window: $PNG"

stop_process "$APP_PID"
APP_PID=""
say "window closed"
say "finished in $SECONDS s"
