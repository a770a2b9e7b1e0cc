#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds the debug configuration and runs every test.
# The tests start and remove their own throwaway PostgreSQL server (tools/pg-server.sh).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash tools/setup-debian.sh
cmake --preset debug
cmake --build --preset debug

status=0
ctest --preset debug || status=$?
exit "$status"
