#!/usr/bin/env bash
# Builds everything: the plug-in, the test host, the tests and the benchmarks,
# into build/ (Release), or with --asan into build-asan/ (sanitized).
# ANVELORA_JOBS sets the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_SLOPPINESS=time_macros
# Paths below the checkout are hashed relative to it, so other clones and worktrees share the cache.
export CCACHE_BASEDIR="$PWD"
# The sanitized build carries line tables; without this their build folder would key every object.
export CCACHE_NOHASHDIR=1

dir=build
asan=()
if [ "${1:-}" = --asan ]; then
  dir=build-asan
  asan=(--asan)
fi

[ -f "$dir/build.ninja" ] || scripts/configure.sh "${asan[@]}"
cmake --build "$dir" -j "${ANVELORA_JOBS:-$(nproc)}"
