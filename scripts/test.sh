#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Run as root
# on Debian 12. GUI tests draw into a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh

xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  # Let Xvfb pick a free display and tell us which, so a busy one never bites.
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$fifo"' EXIT
  if ! read -r -t 30 display_number <"$fifo"; then
    echo "Xvfb did not start" >&2
    exit 1
  fi
  export DISPLAY=":$display_number"
fi

cd build
ctest --output-on-failure --timeout 600 -j "$(nproc)"
