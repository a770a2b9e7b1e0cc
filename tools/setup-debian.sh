#!/usr/bin/env bash
# Installs the build, test and run-time dependencies on Debian 12.
# Safe to run repeatedly: when every package is already installed, apt is not touched.
set -euo pipefail

PACKAGES=(
  cmake
  clang-format             # CI checks that the sources are formatted as .clang-format says
  ninja-build
  ccache                   # compiles cached between builds and build folders
  lld                      # the linker (much faster than the default on the test executables)
  g++
  qt6-base-dev
  qt6-translations-l10n    # Qt's Hungarian texts (qtbase_hu.qm), loaded by the program at start
  libpq-dev
  libxlsxwriter-dev        # the export's workbook (export.xlsx)
  pkgconf                  # CMake finds libxlsxwriter through pkg-config
  postgresql-15            # the tests' and the demo's throwaway server (tools/pg-server.sh)
  postgresql-client-15     # psql for the server script, the demo and the benchmarks
  libgtest-dev
  unzip                    # the export test reads the workbook's sheets back
  xvfb                     # the demo without a display and the end-to-end tests
  desktop-file-utils       # the package test validates the menu entry
  fonts-wine               # Tahoma, the window's font
  fonts-dejavu-core        # fontconfig's default for everything else
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  if [[ "$status" != "installed" ]]; then
    missing+=("$pkg")
  fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
  echo "setup-debian: all packages already installed"
  exit 0
fi

echo "setup-debian: installing ${missing[*]}"

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "setup-debian: not root and sudo is not available; install as root: ${missing[*]}" >&2
    exit 1
  fi
fi

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
  -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold \
  "${missing[@]}"
