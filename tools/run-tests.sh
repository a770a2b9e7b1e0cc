#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds the debug configuration and runs every test.
# The tests start and remove their own throwaway PostgreSQL server (tools/pg-server.sh).
# An argument names another preset: CI uses "ci", the debug build with warnings as errors.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
preset=${1:-debug}

bash tools/setup-debian.sh
cmake --preset "$preset"
cmake --build --preset "$preset"

status=0
ctest --preset "$preset" || status=$?
exit "$status"
