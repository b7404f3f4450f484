#!/usr/bin/env bash
# Builds everything: the plug-in, the test host, the tests and the benchmarks.
# ANVELORA_JOBS sets the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_SLOPPINESS=time_macros
# Paths below the checkout are hashed relative to it, so other clones and worktrees share the cache.
export CCACHE_BASEDIR="$PWD"
[ -f build/build.ninja ] || scripts/configure.sh
cmake --build build -j "${ANVELORA_JOBS:-$(nproc)}"
