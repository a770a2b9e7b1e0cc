#!/usr/bin/env bash
# Installs the build with `cmake --install` into a private prefix and starts the program the way
# the desktop menu does: by the Exec line of the installed menu entry, looked up on PATH. The
# window must come up under Xvfb and fill its grids from the demo data (the end-to-end check of
# tests/e2e/window_under_xvfb.sh).
#
#   desktop_entry_under_xvfb.sh BUILD_DIR SCREENSHOT_TOOL SOURCE_DIR OUT_PNG
set -euo pipefail

if [[ $# -ne 4 ]]; then
  echo "usage: $0 BUILD_DIR SCREENSHOT_TOOL SOURCE_DIR OUT_PNG" >&2
  exit 2
fi
readonly BUILD=$1 SHOT=$2 SRC=$3 PNG=$4
readonly PROGRAM=velta_egyesito

fail() { echo "FAIL: $*" >&2; exit 1; }

WORK=$(mktemp -d /tmp/velta-desktop.XXXXXX)
trap 'rm -rf -- "$WORK"' EXIT
PREFIX="$WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
  { cat "$WORK/install.log" >&2; fail "cmake --install failed"; }

DESKTOP="$PREFIX/share/applications/$PROGRAM.desktop"
[[ -f "$DESKTOP" ]] || fail "no menu entry installed at $DESKTOP"
EXEC=$(sed -n 's/^Exec=//p' "$DESKTOP" | head -n 1)
[[ -n "$EXEC" ]] || fail "the menu entry has no Exec line"
# Field codes stand for files or URLs the menu passes; the menu passes none here.
EXEC=$(sed -E 's/ +%[fFuUick]//g; s/%%/%/g' <<<"$EXEC")
[[ "$EXEC" != *[\"\'\\\$\`]* ]] || fail "the Exec line needs quoting rules this check does not apply: $EXEC"
read -r -a words <<<"$EXEC"

# The menu resolves the command on PATH; with the prefix first it must be the installed program.
export PATH="$PREFIX/bin:$PATH"
resolved=$(command -v "${words[0]}") || fail "Exec command '${words[0]}' is not on PATH"
[[ "$resolved" == "$PREFIX/bin/$PROGRAM" ]] || fail "Exec starts $resolved, not the installed program"

LAUNCH="$WORK/launch-from-menu"
{
  echo '#!/bin/sh'
  printf 'exec'
  printf ' %q' "${words[@]}"
  echo
} >"$LAUNCH"
chmod +x "$LAUNCH"
echo "desktop: starting '$EXEC' from $DESKTOP"
bash "$SRC/tests/e2e/window_under_xvfb.sh" "$LAUNCH" "$SHOT" "$SRC" "$PNG"
