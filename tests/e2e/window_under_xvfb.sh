#!/usr/bin/env bash
# End-to-end run of the real program under Xvfb.
#
#   window_under_xvfb.sh APP SCREENSHOT_TOOL SOURCE_DIR OUT_PNG
#
# Loads the demo data (tools/demo-data.sql) into the throwaway server named by
# $VELTA_TEST_PGDIR, writes the tool's settings for that server into a private settings folder,
# prepares the database as an installation does (tools/prepare-database.sh) and stores some
# operators' decisions ("nincs párja", "később") on the item records, starts APP on a fresh Xvfb display, waits until the first refresh cycle has opened all six
# queries, saves a screenshot to OUT_PNG (kept as the test's artefact) and ends the program.
# Fails when the program ends early, the cycle does not complete, a count label of the window
# differs from the count the server gives for the same list, the server logs an error while
# the program runs, or the screenshot is missing or looks blank.
set -euo pipefail

if [[ $# -ne 4 ]]; then
  echo "usage: $0 APP SCREENSHOT_TOOL SOURCE_DIR OUT_PNG" >&2
  exit 2
fi
readonly APP=$1 SHOT=$2 SRC=$3 PNG=$4
readonly PG_SERVER="$SRC/tools/pg-server.sh"
readonly DEMO_SQL="$SRC/tools/demo-data.sql"
# shellcheck source=tools/xvfb.sh
source "$SRC/tools/xvfb.sh"
# shellcheck source=tools/server-settings.sh
source "$SRC/tools/server-settings.sh"
readonly FILL_TIMEOUT=90
# Sizes of the 1280x800 screenshot: blank display about 3 kB, the window with empty grids about
# 25 kB, with a failure message over empty grids about 37 kB, with the demo data in its grids
# about 135 kB.
readonly MIN_PNG_BYTES=70000

fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "e2e: $*"; }

[[ -n "${VELTA_TEST_PGDIR:-}" && -f "$VELTA_TEST_PGDIR/env" ]] || fail "no test server (VELTA_TEST_PGDIR)"
[[ -x "$APP" ]] || fail "program not built: $APP"
[[ -x "$SHOT" ]] || fail "screenshot tool not built: $SHOT"
command -v Xvfb >/dev/null || fail "Xvfb is missing (tools/setup-debian.sh installs it)"
while read -r var; do unset "$var"; done < <(compgen -e | grep '^PG' || true)

SERVER_LOG="$VELTA_TEST_PGDIR/server.log"

WORK=$(mktemp -d /tmp/velta-e2e.XXXXXX)
APP_PID=""
XVFB_PID=""
cleanup() {
  local status=$?
  for pid in "$APP_PID" "$XVFB_PID"; do
    [[ -n "$pid" ]] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf -- "$WORK"
  exit "$status"
}
trap cleanup EXIT

pg() { bash "$PG_SERVER" psql "$VELTA_TEST_PGDIR" -X -q -At -v ON_ERROR_STOP=1 "$@"; }

note "loading the demo data"
pg -f "$DEMO_SQL"
[[ "$(pg -c 'SELECT count(*) FROM partner_3')" -gt 0 ]] || fail "no demo data loaded"

mkdir -m 0700 "$WORK/runtime"
write_server_settings "$WORK" "$VELTA_TEST_PGDIR"

note "preparing the database (tools/prepare-database.sh)"
XDG_CONFIG_HOME="$WORK/config" bash "$SRC/tools/prepare-database.sh" >/dev/null || fail "tools/prepare-database.sh failed"
# Decisions as operators leave them: unpaired billing items decided "nincs párja" or put off
# ("később"), and one paired item decided "nincs párja" as well (decided once all the same).
# The demo data replace the six tables; the decisions of an earlier run on this server go too.
pg -c "DELETE FROM parositas_dontes"
pg -c "INSERT INTO parositas_dontes (munkater, oldal, kod, dontes, os_felhasznalo, nev)
       SELECT 'tetel', 3, t.kod, CASE WHEN t.n % 3 = 0 THEN 'kesobb' ELSE 'nincs_parja' END, 'e2e', t.lang_0000040e
         FROM (SELECT s.kod, s.lang_0000040e, row_number() OVER (ORDER BY s.kod) AS n FROM tetel_3 s
                WHERE s.kod <> 0 AND NOT EXISTS (SELECT 1 FROM tetel_kodok m WHERE m.kod_3 = s.kod AND m.kod_4 <> 0)) t
        WHERE t.n <= 90"
pg -c "INSERT INTO parositas_dontes (munkater, oldal, kod, dontes, os_felhasznalo, nev)
       SELECT 'tetel', 3, m.kod_3, 'nincs_parja', 'e2e', m.nev_3 FROM tetel_kodok m
        WHERE m.kod_3 <> 0 AND m.kod_4 <> 0 ORDER BY m.kod_3 LIMIT 1"

start_xvfb "$WORK" || fail "Xvfb did not start"
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$WORK/runtime"
note "Xvfb on display $DISPLAY"

log_offset=$(stat -L -c %s "$SERVER_LOG" 2>/dev/null || echo 0)
REPORT="$WORK/labels.tsv"
XDG_CONFIG_HOME="$WORK/config" VELTA_WINDOW_REPORT="$REPORT" "$APP" >"$WORK/app.log" 2>&1 &
APP_PID=$!

# The window reports its labels when a refresh cycle has opened all six queries and both
# workspaces' progress has been counted.
filled=0
for ((i = 0; i < FILL_TIMEOUT * 4; i++)); do
  if ! kill -0 "$APP_PID" 2>/dev/null; then
    cat "$WORK/app.log" >&2
    fail "the program ended before its grids were filled"
  fi
  if [[ -s "$REPORT" ]]; then
    filled=1
    break
  fi
  sleep 0.25
done
[[ $filled -eq 1 ]] || { cat "$WORK/app.log" >&2; fail "the refresh cycle did not complete within $FILL_TIMEOUT s"; }
sleep 1.5 # let the grids paint

# Each count label against the server's count for the same list, as the window starts:
# source records not in a complete pair, and the mapping rows that are not complete pairs.
shown() { awk -F'\t' -v name="$1" '$1 == name { print $2 }' "$REPORT"; }
source_count() { # TABLE MAPPING OWN_CODE OTHER_CODE
  pg -c "SELECT count(*) FROM $1 LEFT JOIN $2 ON $1.kod = $2.$3
          WHERE ($2.$4 IS NULL OR $2.$4 = 0) AND NOT ($1.kod = 0)"
}
mapping_count() { # MAPPING CODE_3 CODE_4
  pg -c "SELECT count(*) FROM $1 WHERE NOT ($2 = 0 AND $3 = 0)
          AND ($2 IS NULL OR $3 IS NULL OR $2 = 0 OR $3 = 0)"
}
check_label() { # LABEL EXPECTED
  local seen
  seen=$(shown "$1")
  [[ "$seen" == "$2" ]] || fail "$1 shows '$seen', the server holds $2"
  note "$1 = $seen"
}
for pair in "partner_3 Label_t3" "partner_4 Label_t4" "tetel_3 Label_tetel3" "tetel_4 Label_tetel4"; do
  read -r table label <<<"$pair"
  ws=${table%_*}
  side=${table##*_}
  other=$((7 - side))
  if [[ $ws == partner ]]; then mapping=partner_kodok code=partner_kod_; else mapping=tetel_kodok code=kod_; fi
  expected=$(source_count "$table" "$mapping" "$code$side" "$code$other")
  ((expected > 0)) || fail "the demo data leave no record in the $table list"
  check_label "$label" "$expected"
done
check_label Label_t3_t4 "$(mapping_count partner_kodok partner_kod_3 partner_kod_4)"
check_label Label_tetel34 "$(mapping_count tetel_kodok kod_3 kod_4)"
# The progress of the page in front (the items): billing records with a code, those of them
# decided (in a complete pair or decided "nincs párja"), and the whole percent.
read -r decided total < <(pg -F ' ' -c "SELECT count(*) FILTER (WHERE
                                           EXISTS (SELECT 1 FROM tetel_kodok m WHERE m.kod_3 = t.kod AND m.kod_4 <> 0)
                                           OR EXISTS (SELECT 1 FROM parositas_dontes d WHERE d.munkater = 'tetel'
                                                      AND d.oldal = 3 AND d.kod = t.kod AND d.dontes = 'nincs_parja')),
                                         count(*) FROM tetel_3 t WHERE t.kod <> 0")
((total > 0)) || fail "the demo data hold no item records"
check_label Label_parositva "eldöntve: $decided / $total ($((decided * 100 / total))%)"

mkdir -p "$(dirname "$PNG")"
rm -f "$PNG"
"$SHOT" "$PNG" || fail "the screenshot tool failed"
note "screenshot: $PNG"

kill -0 "$APP_PID" 2>/dev/null || fail "the program ended while the screenshot was taken"

if [[ -f "$SERVER_LOG" ]]; then
  errors=$(tail -c +"$((log_offset + 1))" "$SERVER_LOG" | grep -E 'ERROR|FATAL' || true)
  [[ -z "$errors" ]] || fail "the server logged errors while the program ran:"$'\n'"$errors"
fi

[[ -s "$PNG" ]] || fail "no screenshot written"
size=$(stat -c %s "$PNG")
[[ $(head -c 8 "$PNG" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "$PNG is not a PNG file"
((size >= MIN_PNG_BYTES)) || fail "the screenshot looks blank ($size bytes < $MIN_PNG_BYTES)"
note "screenshot has $size bytes"
note "passed"
