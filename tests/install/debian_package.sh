#!/usr/bin/env bash
# Builds the Debian package from an already built tree and checks what it holds.
#
#   debian_package.sh BUILD_DIR WORK_DIR
#
# Runs CPack's DEB generator on BUILD_DIR (the program as it was built there, nothing is
# rebuilt for another configuration) into WORK_DIR and checks the package's name, its exact file
# list with modes, that every shared library the program loads comes from a package named in its
# Depends, the menu entry and the icon. Exits 77 (skipped) where dpkg-deb is missing.
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 BUILD_DIR WORK_DIR" >&2
  exit 2
fi
readonly BUILD=$1 WORK=$2
readonly PACKAGE=velta-egyesito PROGRAM=velta_egyesito CHECK_PROGRAM=velta_ellenorzes

fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "package: $*"; }

for tool in dpkg-deb dpkg cpack readelf ldd; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing"
    exit 77
  fi
done
[[ -f "$BUILD/CPackConfig.cmake" ]] || fail "no CPack configuration in $BUILD"

rm -rf -- "$WORK"
mkdir -p "$WORK"
cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK" >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log" >&2; fail "cpack failed"; }
shopt -s nullglob
debs=("$WORK"/*.deb)
shopt -u nullglob
[[ ${#debs[@]} -eq 1 ]] || fail "expected one package in $WORK, found ${#debs[@]}"
readonly DEB=${debs[0]}
note "built $(basename "$DEB")"

field() { dpkg-deb -f "$DEB" "$1"; }
[[ "$(field Package)" == "$PACKAGE" ]] || fail "package name is '$(field Package)', not $PACKAGE"
[[ "$(field Architecture)" == "$(dpkg --print-architecture)" ]] || fail "architecture is '$(field Architecture)'"
[[ -n "$(field Version)" ]] || fail "no version"
[[ -n "$(field Maintainer)" ]] || fail "no maintainer"
[[ -n "$(field Description)" ]] || fail "no description"
DEPENDS=$(field Depends)
note "Depends: $DEPENDS"

# The exact list of files (directories left out), each with its mode and owner.
expected=$(sort <<EOF2
-rwxr-xr-x root/root ./usr/bin/$PROGRAM
-rwxr-xr-x root/root ./usr/bin/$CHECK_PROGRAM
-rw-r--r-- root/root ./usr/share/applications/$PROGRAM.desktop
-rw-r--r-- root/root ./usr/share/doc/$PACKAGE/README.md
-rw-r--r-- root/root ./usr/share/doc/$PACKAGE/checking.md
-rw-r--r-- root/root ./usr/share/doc/$PACKAGE/database.md
-rw-r--r-- root/root ./usr/share/doc/$PACKAGE/decisions.md
-rw-r--r-- root/root ./usr/share/doc/$PACKAGE/keys.md
-rw-r--r-- root/root ./usr/share/doc/$PACKAGE/kezelesi-utmutato.md
-rw-r--r-- root/root ./usr/share/doc/$PACKAGE/images/01-foablak.png
-rw-r--r-- root/root ./usr/share/doc/$PACKAGE/images/02-biztos-parok.png
-rw-r--r-- root/root ./usr/share/doc/$PACKAGE/images/05-javaslatok.png
-rw-r--r-- root/root ./usr/share/doc/$PACKAGE/images/06-javaslatok-dontes-utan.png
-rw-r--r-- root/root ./usr/share/doc/$PACKAGE/images/07-javaslatok-nincs-parja.png
-rw-r--r-- root/root ./usr/share/doc/$PACKAGE/images/08-lista-dontessel.png
-rw-r--r-- root/root ./usr/share/doc/$PACKAGE/images/09-ellenorzes.png
-rw-r--r-- root/root ./usr/share/doc/$PACKAGE/images/10-exportalas.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/$PROGRAM.svg
EOF2
)
actual=$(dpkg-deb -c "$DEB" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort)
if [[ "$actual" != "$expected" ]]; then
  echo "expected files:"$'\n'"$expected"$'\n'"package holds:"$'\n'"$actual" >&2
  fail "the package's file list differs"
fi

ROOT="$WORK/root"
dpkg-deb -x "$DEB" "$ROOT"
BIN="$ROOT/usr/bin/$PROGRAM"

declares() {
  local item items
  IFS=',' read -r -a items <<<"$DEPENDS"
  for item in "${items[@]}"; do
    item=${item# }
    [[ "${item%% *}" == "$1" ]] && return 0
  done
  return 1
}
owner_of() {
  local path=$1 candidate found
  for candidate in "$path" "$(readlink -f "$path")" "${path#/usr}" "/usr$path"; do
    found=$(dpkg -S "$candidate" 2>/dev/null | head -n 1) || continue
    [[ -n "$found" ]] && { echo "${found%%:*}"; return 0; }
  done
  return 1
}
# Every library a program names must come from a package that the package depends on.
check_libraries() {
  local bin=$1 needed resolved lib path pkg
  shift
  needed=$(readelf -d "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [[ -n "$needed" ]] || fail "readelf found no needed library in $bin"
  for required in "$@"; do
    grep -q "^$required\." <<<"$needed" || fail "$bin does not link $required"
  done
  resolved=$(ldd "$bin")
  while read -r lib; do
    path=$(awk -v lib="$lib" '$1 == lib && $2 == "=>" { print $3 }' <<<"$resolved")
    # The dynamic loader is listed by its path alone ("/lib64/ld-linux-x86-64.so.2 (0x...)").
    [[ -n "$path" ]] || path=$(awk -v lib="$lib" '$2 ~ /^\(0x/ && $1 ~ ("/" lib "$") { print $1 }' <<<"$resolved")
    [[ -n "$path" && "$path" != "not" ]] || fail "$lib does not resolve on this machine"
    pkg=$(owner_of "$path") || fail "no Debian package owns $path ($lib)"
    declares "$pkg" || fail "$lib comes from $pkg, which Depends does not name"
    note "$(basename "$bin"): $lib from $pkg"
  done <<<"$needed"
}
check_libraries "$BIN" libQt6Widgets libpq libxlsxwriter
# Qt's Hungarian catalogue, which the program loads at start, comes from a package Depends names.
catalogue=/usr/share/qt6/translations/qtbase_hu.qm
pkg=$(owner_of "$catalogue") || fail "no Debian package owns $catalogue (run tools/setup-debian.sh)"
declares "$pkg" || fail "$catalogue comes from $pkg, which Depends does not name"
check_libraries "$ROOT/usr/bin/$CHECK_PROGRAM" libpq libxlsxwriter
if readelf -d "$ROOT/usr/bin/$CHECK_PROGRAM" | grep -q 'libQt6Widgets'; then fail "$CHECK_PROGRAM links the widgets"; fi
# The console check runs from the package and names its exit codes.
help=$("$ROOT/usr/bin/$CHECK_PROGRAM" --help) || fail "$CHECK_PROGRAM --help failed"
grep -q 'Kilépési kód' <<<"$help" || fail "$CHECK_PROGRAM --help does not name its exit codes"

# The menu entry starts the installed program and shows the installed icon.
DESKTOP="$ROOT/usr/share/applications/$PROGRAM.desktop"
entry() { sed -n "s/^$1=//p" "$DESKTOP" | head -n 1; }
[[ "$(head -n 1 "$DESKTOP")" == "[Desktop Entry]" ]] || fail "the menu entry does not start with [Desktop Entry]"
[[ "$(entry Type)" == Application ]] || fail "the menu entry is not an application"
[[ -n "$(entry Name)" ]] || fail "the menu entry has no name"
read -r -a exec_words <<<"$(entry Exec)"
[[ "${exec_words[0]:-}" == "$PROGRAM" ]] || fail "Exec starts '${exec_words[0]:-}', not $PROGRAM"
[[ "$(entry Icon)" == "$PROGRAM" ]] || fail "Icon is '$(entry Icon)', not $PROGRAM"
[[ "$(entry Terminal)" == false ]] || fail "the menu entry would open a terminal"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$DESKTOP" || fail "desktop-file-validate refused the menu entry"
fi

SVG="$ROOT/usr/share/icons/hicolor/scalable/apps/$PROGRAM.svg"
if command -v xmllint >/dev/null; then
  xmllint --noout "$SVG" || fail "the icon is not well-formed XML"
fi
grep -q '<svg[^>]*viewBox=' "$SVG" || fail "the icon has no scalable svg root"

README="$ROOT/usr/share/doc/$PACKAGE/README.md"
grep -q '^## Settings$' "$README" || fail "the documentation lacks the settings section"
grep -q 'centralHost=' "$README" || fail "the documentation does not show the settings file"
if grep -q '^## Build by hand' "$README"; then fail "the documentation holds more than the settings"; fi
grep -q 'Ctrl+B' "$ROOT/usr/share/doc/$PACKAGE/keys.md" || fail "the keys page is not installed whole"

note "passed"
