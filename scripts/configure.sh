#!/usr/bin/env bash
# Configures the Release build in build/ (Ninja, ccache when present), or with
# --asan the sanitized build in build-asan/ (AddressSanitizer and
# UndefinedBehaviorSanitizer, -O2 with line tables, no LTO). Further arguments
# go to CMake, e.g. -DANVELORA_WERROR=ON.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
settings=(-DCMAKE_BUILD_TYPE=Release)
if [ "${1:-}" = --asan ]; then
  shift
  dir=build-asan
  # JUCE's recommended flags give Release -O3; this build type gets only ours.
  settings=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
            "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DANVELORA_SANITIZE=ON
            # No test runs the benchmarks, and the Release build compiles them already.
            -DANVELORA_BUILD_BENCH=OFF)
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # juce_core stamps __DATE__/__TIME__; without this ccache never hits.
  export CCACHE_SLOPPINESS=time_macros
fi

cmake -S . -B "$dir" -G Ninja "${settings[@]}" "${launcher[@]}" "$@"
