#!/usr/bin/env bash
# Makes the pictures of the operator's guide (docs/kezelesi-utmutato.md) from the demo data.
#
#   tools/guide-screenshots.sh [BUILD_DIR [OUT_DIR]]
#
# Starts a private PostgreSQL server (tools/pg-server.sh) in a temporary folder, loads the demo
# data (tools/demo-data.sql), writes the tool's settings for that server into a private settings
# folder, prepares the database as an installation does (tools/prepare-database.sh), and runs
# velta_guide_shots from BUILD_DIR (default build/ci, built by `cmake --build --preset ci`) on the
# offscreen platform: it drives the real window through its keys and saves one PNG per step into
# OUT_DIR (default docs/images). The server is removed when the script ends. The user's own
# settings are never read or written.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly ROOT
readonly BUILD=${1:-$ROOT/build/ci}
readonly OUT=${2:-$ROOT/docs/images}
readonly SHOTS="$BUILD/velta_guide_shots"
# shellcheck source=tools/server-settings.sh
source "$ROOT/tools/server-settings.sh"

say() { echo "guide-screenshots: $*"; }
die() { echo "guide-screenshots: $*" >&2; exit 1; }

[[ -x "$SHOTS" ]] || die "not built: $SHOTS (cmake --build --preset ci --target velta_guide_shots)"
while read -r var; do unset "$var"; done < <(compgen -e | grep '^PG' || true)

WORK=$(mktemp -d /tmp/velta-guide.XXXXXX)
readonly WORK PGDIR="$WORK/pg"
cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  if [[ -d "$PGDIR" ]]; then bash "$ROOT/tools/pg-server.sh" stop "$PGDIR" >/dev/null || true; fi
  rm -rf -- "$WORK"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

say "starting a private PostgreSQL server in $PGDIR"
bash "$ROOT/tools/pg-server.sh" start "$PGDIR" >/dev/null
bash "$ROOT/tools/pg-server.sh" psql "$PGDIR" -X -q -v ON_ERROR_STOP=1 -f "$ROOT/tools/demo-data.sql"

mkdir -p "$WORK/export"
mkdir -m 0700 "$WORK/runtime"
write_server_settings "$WORK" "$PGDIR"
XDG_CONFIG_HOME="$WORK/config" bash "$ROOT/tools/prepare-database.sh" >/dev/null

mkdir -p "$OUT"
rm -f -- "$OUT"/[0-9][0-9]-*.png
say "driving the window on the demo data"
XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=offscreen \
  "$SHOTS" "$OUT" "$WORK/export"
say "export files: $(cd "$WORK/export" && find . -type f | sort | tr '\n' ' ')"
say "$(du -ck "$OUT"/*.png | tail -1 | cut -f1) kB of pictures in $OUT"
