#!/usr/bin/env bash
# Prints the whole plug-in's cost per setting as "x real time" and as % of one
# core (stereo; 44.1, 48 and 96 kHz; 4x and HQ; blocks of 32, 128 and 512; the
# initial preset, "x2" with the post filter, and that with feedback). Extra
# arguments go to Google Benchmark, e.g. --benchmark_filter=rate:48000.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh >/dev/null
# The FFT wrapper announces itself on standard output; keep the table readable.
build/bench/anvelora_bench --benchmark_filter='BM_Plugin' --benchmark_min_time=0.3 "$@" 2>/dev/null \
  | grep -v '^CVNFFTIPP::'
