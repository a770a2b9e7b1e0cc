#!/usr/bin/env bash
# Prepares the pairing database for large tables: the search indexes that let the server answer
# the name filters, the mapping lookups and the item lookups by code (a pairing's check that its
# records are still listed) from an index, and the tables the tool keeps its own data in: the
# pairing journal, the operators' decisions ("nincs párja", "később"), their "nem pár" answers
# and the learned weights.
#
#   tools/prepare-database.sh [--local] [--settings FILE]     create what is missing (idempotent)
#   tools/prepare-database.sh --remove [--local] [--settings FILE]
#
# Where it connects: libpq's usual environment (PGHOST, PGPORT, PGDATABASE, PGUSER, PGPASSFILE,
# PGSERVICE, ...) wins; what it leaves unset comes from the tool's own settings file
# (${XDG_CONFIG_HOME:-~/.config}/Velta/egyesito.conf: server/centralHost, server/port,
# server/passFile), with the tool's database and user. --local uses "localhost" instead of the
# central host, as the tool's "localhost" location does. The password comes from the password
# file (server/passFile, PGPASSFILE or ~/.pgpass); it is never given on the command line.
#
# The indexes are built with CREATE INDEX CONCURRENTLY, so writers are never blocked. An index
# left invalid by an interrupted build is found and built again. A code column that already has
# a usable index of another name gets no second one (the partner tables' keys are such indexes). Running the script twice
# changes nothing the second time. Do not run two copies against one database at once.
#
# --remove drops the indexes this script made. The journal, the decisions, the "nem pár" answers
# and the learned weights are the operators' work: --remove drops each of those tables only while
# it is empty and keeps it otherwise.
set -euo pipefail

readonly DB_NAME="Veltaplexum_egyesit_Data"
readonly DB_ROLE="Veltaplexum_egyesit_User"
readonly JOURNAL="parositas_naplo"
readonly DECISIONS="parositas_dontes"
readonly NOT_PAIRS="parositas_nem_par"
readonly WEIGHTS="parositas_sulyok"
# The tables of the tool's own data, with what each holds (for --remove's report).
readonly DATA_TABLES=("$JOURNAL|the pairing history" "$DECISIONS|the operators' decisions"
  "$NOT_PAIRS|the operators' \"nem pár\" answers" "$WEIGHTS|the learned weights")
# Their names as a list of SQL literals, for an ARRAY[...] in the statements below.
names=()
for entry in "${DATA_TABLES[@]}"; do names+=("'${entry%%|*}'"); done
DATA_TABLE_LIST=$(IFS=,; echo "${names[*]}")
readonly DATA_TABLE_LIST

say() { echo "prepare-database: $*"; }
die() { echo "prepare-database: $*" >&2; exit 1; }

usage() {
  sed -n '2,25p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

REMOVE=0
LOCAL=0
SETTINGS="${XDG_CONFIG_HOME:-$HOME/.config}/Velta/egyesito.conf"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --remove) REMOVE=1 ;;
    --local) LOCAL=1 ;;
    --settings)
      [[ $# -ge 2 ]] || usage
      SETTINGS=$2
      shift
      ;;
    -h | --help) usage ;;
    *) echo "prepare-database: unknown argument '$1'" >&2; usage ;;
  esac
  shift
done

# One value of the [server] group of the tool's settings file; empty when missing.
setting() {
  local key=$1 line group="" value
  [[ -r "$SETTINGS" ]] || return 0
  while IFS= read -r line || [[ -n "$line" ]]; do
    line=${line%$'\r'}
    if [[ "$line" =~ ^\[(.*)\]$ ]]; then
      group=${BASH_REMATCH[1]}
      continue
    fi
    [[ "$group" == "server" ]] || continue
    if [[ "$line" =~ ^[[:space:]]*${key}[[:space:]]*=(.*)$ ]]; then
      value=${BASH_REMATCH[1]}
      value=${value#"${value%%[![:space:]]*}"}
      value=${value%"${value##*[![:space:]]}"}
      if [[ "$value" =~ ^\"(.*)\"$ ]]; then value=${BASH_REMATCH[1]}; fi
      echo "$value"
      return 0
    fi
  done <"$SETTINGS"
}

if [[ -z "${PGSERVICE:-}" ]]; then
  if [[ -z "${PGHOST:-}" && -z "${PGHOSTADDR:-}" ]]; then
    if [[ $LOCAL -eq 1 ]]; then
      export PGHOST=localhost
    else
      host=$(setting centralHost)
      [[ -n "$host" ]] || die "no server given: set PGHOST, use --local, or write server/centralHost in $SETTINGS"
      export PGHOST=$host
    fi
  fi
  if [[ -z "${PGPORT:-}" ]]; then
    port=$(setting port)
    [[ -z "$port" || "$port" == 0 ]] && port=5432
    [[ "$port" =~ ^[0-9]+$ ]] || die "server/port in $SETTINGS is not a number"
    export PGPORT=$port
  fi
  export PGDATABASE=${PGDATABASE:-$DB_NAME}
  export PGUSER=${PGUSER:-$DB_ROLE}
fi
if [[ -z "${PGPASSFILE:-}" ]]; then
  passfile=$(setting passFile)
  [[ -n "$passfile" ]] && export PGPASSFILE=$passfile
fi
# The password is read from the password file only.
unset PGPASSWORD
export PGAPPNAME=velta-prepare-database
export PGOPTIONS="${PGOPTIONS:-} -c client_min_messages=warning"
export PGCONNECT_TIMEOUT=${PGCONNECT_TIMEOUT:-30}

# Runs statements in one session, each -c on its own (CREATE INDEX CONCURRENTLY needs that);
# prints their rows unaligned, one per line. A session costs a server process: few are opened.
sql() {
  local args=()
  for statement in "$@"; do args+=(-c "$statement"); done
  psql -X -q -At -w -v ON_ERROR_STOP=1 "${args[@]}"
}

# name|table|code column (empty for a name index)|index columns
readonly ALL_INDEXES=(
  "partner_3_nev_prefix_idx|partner_3||upper(nev) text_pattern_ops"
  "partner_4_nev_prefix_idx|partner_4||upper(nev) text_pattern_ops"
  "tetel_3_nev_prefix_idx|tetel_3||upper(lang_0000040e) text_pattern_ops"
  "tetel_4_nev_prefix_idx|tetel_4||upper(lang_0000040e) text_pattern_ops"
  "partner_kodok_kod_3_idx|partner_kodok|partner_kod_3|partner_kod_3"
  "partner_kodok_kod_4_idx|partner_kodok|partner_kod_4|partner_kod_4"
  "tetel_kodok_kod_3_idx|tetel_kodok|kod_3|kod_3"
  "tetel_kodok_kod_4_idx|tetel_kodok|kod_4|kod_4"
  "tetel_3_kod_idx|tetel_3|kod|kod"
  "tetel_4_kod_idx|tetel_4|kod|kod"
)

# One line per index: name|state|covering index|table present, where state is valid, invalid,
# absent or elsewhere (an index of that name on another table), and the covering index is a
# usable index of another name that leads with the code column.
survey() {
  local rows="" entry name table column columns
  for entry in "${ALL_INDEXES[@]}"; do
    IFS='|' read -r name table column columns <<<"$entry"
    [[ -n "$rows" ]] && rows+=", "
    rows+="('$name', '$table', '$column')"
  done
  sql "SELECT n.name,
              coalesce((SELECT CASE WHEN i.indrelid IS DISTINCT FROM to_regclass(n.tbl) THEN 'elsewhere'
                                    WHEN i.indisvalid AND i.indisready THEN 'valid' ELSE 'invalid' END
                          FROM pg_index i WHERE i.indexrelid = to_regclass(n.name)), 'absent'),
              coalesce((SELECT c.relname
                          FROM pg_index i
                          JOIN pg_class c ON c.oid = i.indexrelid
                          JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0]
                         WHERE n.col <> '' AND i.indrelid = to_regclass(n.tbl) AND a.attname = n.col
                           AND i.indisvalid AND i.indisready AND i.indpred IS NULL AND c.relname <> n.name
                         ORDER BY c.relname LIMIT 1), ''),
              CASE WHEN to_regclass(n.tbl) IS NULL THEN 'missing' ELSE 'present' END
         FROM (VALUES $rows) AS n(name, tbl, col)"
}

readonly JOURNAL_COLUMNS=(id ido db_felhasznalo os_felhasznalo munkater muvelet beszurt torolt koteg)
readonly DECISION_COLUMNS=(munkater oldal kod dontes ido db_felhasznalo os_felhasznalo nev)
readonly NOT_PAIR_COLUMNS=(munkater kod_3 kod_4 oldal ido db_felhasznalo os_felhasznalo)
readonly WEIGHT_COLUMNS=(munkater verzio sulyok peldak ido db_felhasznalo os_felhasznalo)

banner=$(sql "SELECT current_database() || ' on ' || coalesce(inet_server_addr()::text, 'local socket') || ' as ' || current_user") ||
  die "cannot connect to the database (see the message above)"
say "database $banner"
state_lines=$(survey)

state_of() { # name -> "state|covering|table"
  local line
  while IFS= read -r line; do
    if [[ "${line%%|*}" == "$1" ]]; then
      echo "${line#*|}"
      return 0
    fi
  done <<<"$state_lines"
}

if [[ $REMOVE -eq 1 ]]; then
  drops=()
  for entry in "${ALL_INDEXES[@]}"; do
    name=${entry%%|*}
    IFS='|' read -r state _ _ <<<"$(state_of "$name")"
    if [[ "$state" == valid || "$state" == invalid ]]; then
      drops+=("DROP INDEX CONCURRENTLY IF EXISTS $name")
      say "index $name: removing"
    fi
  done
  [[ ${#drops[@]} -eq 0 ]] || sql "${drops[@]}"
  # Each table locked, so that no pairing or decision can write a row between the test and the drop.
  outcome=$(sql "DO \$\$
    DECLARE
      t text;
      held boolean;
    BEGIN
      FOREACH t IN ARRAY ARRAY[$DATA_TABLE_LIST] LOOP
        IF to_regclass(t) IS NOT NULL THEN
          EXECUTE format('LOCK TABLE %I IN ACCESS EXCLUSIVE MODE', t);
          EXECUTE format('SELECT EXISTS (SELECT 1 FROM %I)', t) INTO held;
          IF NOT held THEN
            EXECUTE format('DROP TABLE %I', t);
          END IF;
        END IF;
      END LOOP;
    END \$\$;
    SELECT t || '|' || CASE WHEN to_regclass(t) IS NULL THEN 'absent' ELSE 'kept' END
      FROM unnest(ARRAY[$DATA_TABLE_LIST]) AS t")
  for entry in "${DATA_TABLES[@]}"; do
    IFS='|' read -r table holds <<<"$entry"
    if [[ $'\n'"$outcome"$'\n' == *$'\n'"$table|kept"$'\n'* ]]; then
      say "table $table: holds $holds, kept (drop it by hand if it is really not needed)"
    else
      say "table $table: absent or empty, removed"
    fi
  done
  say "done"
  exit 0
fi

actions=()
built=()
for entry in "${ALL_INDEXES[@]}"; do
  IFS='|' read -r name table column columns <<<"$entry"
  IFS='|' read -r state covering present <<<"$(state_of "$name")"
  [[ "$present" == present ]] || die "table $table is missing"
  case "$state" in
    valid)
      say "index $name: present, unchanged"
      continue
      ;;
    elsewhere) die "an index named $name exists on another table; remove or rename it first" ;;
    invalid)
      actions+=("DROP INDEX CONCURRENTLY IF EXISTS $name")
      if [[ -n "$column" && -n "$covering" ]]; then
        say "index $name: left invalid; $covering covers $table.$column, so it is only removed"
        continue
      fi
      say "index $name: left invalid by an interrupted build; building it again"
      ;;
    absent)
      if [[ -n "$column" && -n "$covering" ]]; then
        say "index $name: not needed, $covering covers $table.$column"
        continue
      fi
      ;;
  esac
  say "index $name: building on $table ($columns)"
  actions+=("CREATE INDEX CONCURRENTLY $name ON $table ($columns)")
  built+=("$name")
done
[[ ${#actions[@]} -eq 0 ]] || sql "${actions[@]}"

# The tables of the tool's own data; the tool writes and reads them as its own database user.
# The journal of the pairings.
tables=("CREATE TABLE IF NOT EXISTS $JOURNAL (
           id bigserial PRIMARY KEY,
           ido timestamptz NOT NULL DEFAULT now(),
           db_felhasznalo text NOT NULL DEFAULT current_user,
           os_felhasznalo text,
           munkater text NOT NULL CHECK (munkater IN ('partner', 'tetel')),
           muvelet text NOT NULL CHECK (muvelet IN ('pair', 'unpair', 'undo')),
           beszurt jsonb,
           torolt jsonb,
           koteg uuid
         )"
# The operators' decisions: one live decision per record (workspace, side, code), with the
# record's name as it was when decided. A decision taken back is deleted.
  "CREATE TABLE IF NOT EXISTS $DECISIONS (
           munkater text NOT NULL CHECK (munkater IN ('partner', 'tetel')),
           oldal smallint NOT NULL CHECK (oldal IN (3, 4)),
           kod integer NOT NULL,
           dontes text NOT NULL CHECK (dontes IN ('nincs_parja', 'kesobb')),
           ido timestamptz NOT NULL DEFAULT now(),
           db_felhasznalo text NOT NULL DEFAULT current_user,
           os_felhasznalo text,
           nev text,
           PRIMARY KEY (munkater, oldal, kod)
         )"
# The operators' "nem pár" answers: a billing and a logistics record that are not one thing (both
# ways round), with the side whose suggestion list it was said on. One taken back is deleted.
  "CREATE TABLE IF NOT EXISTS $NOT_PAIRS (
           munkater text NOT NULL CHECK (munkater IN ('partner', 'tetel')),
           kod_3 integer NOT NULL,
           kod_4 integer NOT NULL,
           oldal smallint NOT NULL CHECK (oldal IN (3, 4)),
           ido timestamptz NOT NULL DEFAULT now(),
           db_felhasznalo text NOT NULL DEFAULT current_user,
           os_felhasznalo text,
           PRIMARY KEY (munkater, kod_3, kod_4)
         )"
# The ranking weights learned from the operators' work, per workspace and version of the
# comparisons they weigh (a row of another version is not used).
  "CREATE TABLE IF NOT EXISTS $WEIGHTS (
           munkater text NOT NULL CHECK (munkater IN ('partner', 'tetel')),
           verzio text NOT NULL,
           sulyok jsonb NOT NULL CHECK (jsonb_typeof(sulyok) = 'object'),
           peldak integer NOT NULL CHECK (peldak >= 0),
           ido timestamptz NOT NULL DEFAULT now(),
           db_felhasznalo text NOT NULL DEFAULT current_user,
           os_felhasznalo text,
           PRIMARY KEY (munkater, verzio)
         )"
  "DO \$\$
   BEGIN
     IF current_user <> '$DB_ROLE' THEN
       GRANT SELECT, INSERT ON $JOURNAL TO \"$DB_ROLE\";
       GRANT USAGE ON SEQUENCE ${JOURNAL}_id_seq TO \"$DB_ROLE\";
       GRANT SELECT, INSERT, UPDATE, DELETE ON $DECISIONS, $NOT_PAIRS, $WEIGHTS TO \"$DB_ROLE\";
     END IF;
   END \$\$")
# Statistics of the new index expressions, so that the planner can judge the name filters.
[[ ${#built[@]} -eq 0 ]] || tables+=("ANALYZE partner_3, partner_4, tetel_3, tetel_4, partner_kodok, tetel_kodok")
# The columns of each table as it is now: a table of the same name made otherwise is not used.
tables+=("SELECT t.name || '| ' || coalesce((SELECT string_agg(attname, ' ') FROM pg_attribute
            WHERE attrelid = to_regclass(t.name) AND attnum > 0 AND NOT attisdropped), '') || ' '
            FROM unnest(ARRAY[$DATA_TABLE_LIST]) WITH ORDINALITY AS t(name, i) ORDER BY t.i")
have=$(sql "${tables[@]}")
check_columns() { # table, expected columns...
  local table=$1 line col missing=()
  shift
  line=$(grep -m1 "^$table|" <<<"$have" || true)
  for col in "$@"; do
    [[ "$line" == *" $col "* ]] || missing+=("$col")
  done
  [[ ${#missing[@]} -eq 0 ]] || die "table $table exists without the columns: ${missing[*]}"
  say "table $table: present"
}
check_columns "$JOURNAL" "${JOURNAL_COLUMNS[@]}"
check_columns "$DECISIONS" "${DECISION_COLUMNS[@]}"
check_columns "$NOT_PAIRS" "${NOT_PAIR_COLUMNS[@]}"
check_columns "$WEIGHTS" "${WEIGHT_COLUMNS[@]}"

# Every index the script is responsible for must be usable now.
state_lines=$(survey)
for name in "${built[@]}"; do
  IFS='|' read -r state _ _ <<<"$(state_of "$name")"
  [[ "$state" == valid ]] || die "index $name did not become valid"
done
say "done"
