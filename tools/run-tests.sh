#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds the test configuration and runs every test.
# The tests start and remove their own throwaway PostgreSQL server (tools/pg-server.sh).
# The configuration is the "ci" preset unless an argument names another: the debug build
# (assertions on) with warnings as errors and without debug information, which only a debugger
# reads and which makes the build about a third slower; "debug" builds with it.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
preset=${1:-ci}

bash tools/setup-debian.sh
cmake --preset "$preset"
cmake --build --preset "$preset"

status=0
ctest --preset "$preset" || status=$?
exit "$status"
