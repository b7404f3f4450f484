#!/usr/bin/env bash
# Formats our C++ sources with .clang-format (Debian's clang-format, installed by scripts/setup.sh).
#   scripts/format.sh          rewrites the files in place
#   scripts/format.sh --check  changes nothing, lists the files that differ and fails if any does
# Files that a script generates are left as their generator writes them.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=apply
case "${1:-}" in
  --check) mode=check ;;
  "") ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac

mapfile -t files < <(git ls-files 'Source/*.cpp' 'Source/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h' \
                       'bench/*.cpp' 'bench/*.h' | grep -v -x 'Source/ResamplerKernels.cpp')

if [ "$mode" = apply ]; then
  clang-format -i --style=file "${files[@]}"
  exit 0
fi

status=0
for f in "${files[@]}"; do
  if ! clang-format --style=file "$f" | cmp -s "$f" -; then
    echo "needs formatting: $f"
    status=1
  fi
done
exit $status
