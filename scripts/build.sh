#!/usr/bin/env bash
# Builds everything: the plug-in, the test host, the tests and the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_SLOPPINESS=time_macros
[ -f build/build.ninja ] || scripts/configure.sh
cmake --build build -j "$(nproc)"
