#!/usr/bin/env bash
# Runs the benchmarks: the tool's list open, refresh cycle, pairing action and memory per
# row, side by side with raw libpq and psql on generated data (bench/, docs/benchmarks.md).
#
#   tools/run-bench.sh [velta_bench options]
#       --sizes 10000,100000,1000000   records per side (the default)
#       --reps R                       runs per figure (default 5, 3 from 1,000,000 on)
#
# Installs what is missing (tools/setup-debian.sh), builds the release configuration, starts a
# throwaway PostgreSQL server (tools/pg-server.sh) in a temporary folder, runs velta_bench on it
# and removes the server again, also when the run fails or is interrupted.
# VELTA_BENCH_BUILD_DIR names another, already configured build folder to build and run from.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly ROOT

say() { echo "run-bench: $*" >&2; }

# Settings of the caller's environment (PGHOST, PGPASSWORD, ...) must not redirect anything.
while read -r var; do unset "$var"; done < <(compgen -e | grep '^PG' || true)

cd "$ROOT"
bash tools/setup-debian.sh

BUILD_DIR=${VELTA_BENCH_BUILD_DIR:-}
if [[ -z "$BUILD_DIR" ]]; then
  say "building the release configuration"
  cmake --preset release
  cmake --build --preset release --target velta_bench
  BUILD_DIR="$ROOT/build/release"
else
  cmake --build "$BUILD_DIR" --target velta_bench
fi
readonly BENCH="$BUILD_DIR/bench/velta_bench"

WORK_DIR=$(mktemp -d /tmp/velta-bench.XXXXXX)
readonly WORK_DIR
readonly PGDIR="$WORK_DIR/pg"

cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  if [[ -d "$PGDIR" ]]; then
    say "stopping the benchmark server"
    bash "$ROOT/tools/pg-server.sh" stop "$PGDIR" || true
  fi
  rm -rf -- "$WORK_DIR"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

say "starting a throwaway PostgreSQL server in $PGDIR"
bash tools/pg-server.sh start "$PGDIR" >/dev/null

mkdir -m 0700 "$WORK_DIR/runtime"
say "machine: $(nproc) cores, load average$(uptime | sed 's/.*load average//')"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$WORK_DIR/runtime" "$BENCH" --pgdir "$PGDIR" "$@"
