#!/usr/bin/env bash
# Prints the whole plug-in's cost per setting as "x real time" and as % of one
# core, from the processing thread's CPU time (stereo; 44.1, 48 and 96 kHz; 4x
# and HQ; blocks of 32, 128 and 512; the initial preset, "x2" with the post
# filter, and the tube model with "x2", the post filter and feedback 0.5),
# then the resident memory, creation time and quality-switch work per
# instance. Extra arguments go to Google Benchmark, e.g.
# --benchmark_filter=rate:48000.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh >/dev/null
build/bench/anvelora_bench --benchmark_filter='BM_Plugin|BM_Instances' --benchmark_min_time=0.3 "$@" 2>/dev/null
