#!/usr/bin/env bash
# Configures the Release build in build/ (Ninja, ccache when present).
set -euo pipefail
cd "$(dirname "$0")/.."

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # juce_core stamps __DATE__/__TIME__; without this ccache never hits.
  export CCACHE_SLOPPINESS=time_macros
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@"
