#!/usr/bin/env bash
# Fails when a tracked C++ source is not formatted as .clang-format says; names every such file.
# tools/check-format.sh --fix formats them in place instead.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

mode=(--dry-run --Werror)
[[ "${1:-}" == "--fix" ]] && mode=(-i)

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [[ ${#files[@]} -eq 0 ]]; then
  echo "check-format: no tracked source found" >&2
  exit 1
fi
if ! clang-format "${mode[@]}" "${files[@]}"; then
  echo "check-format: the files above differ from .clang-format; tools/check-format.sh --fix formats them" >&2
  exit 1
fi
echo "check-format: ${#files[@]} sources formatted as .clang-format says"
