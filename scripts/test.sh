#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything with
# warnings as errors and runs every test, then builds again with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/) and runs the tests there too, the
# end-to-end tests with the sanitized test host loading the sanitized bundle.
# Run as root on Debian 12. CTest starts its own Xvfb for the tests that need
# a display; here a missing display is an error rather than a skip.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/format.sh --check
export ANVELORA_REQUIRE_DISPLAY=1
jobs="${ANVELORA_JOBS:-$(nproc)}"

scripts/configure.sh -DANVELORA_WERROR=ON >/dev/null
scripts/build.sh
(cd build && ctest --output-on-failure --timeout 600 -j "$jobs")

scripts/configure.sh --asan -DANVELORA_WERROR=ON >/dev/null
scripts/build.sh --asan
(cd build-asan && ctest --output-on-failure --timeout 900 -j "$jobs")
