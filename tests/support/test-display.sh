#!/usr/bin/env bash
# CTest fixture for the GUI tests (see tests/CMakeLists.txt).
#   test-display.sh start DIR  starts a private Xvfb and writes its display (":N") to DIR/display
#   test-display.sh stop DIR   stops it again
# Without Xvfb the display file holds DISPLAY, or nothing (the GUI tests then
# skip); with ANVELORA_REQUIRE_DISPLAY=1 (CI) having no display is an error.
set -euo pipefail
action=${1:?usage: test-display.sh start|stop DIR}
dir=${2:?usage: test-display.sh start|stop DIR}
mkdir -p "$dir"

stop_ours() {
  # Only the Xvfb this script started (a run cut short may have left one).
  if [ -f "$dir/xvfb.pid" ]; then
    local pid
    pid=$(cat "$dir/xvfb.pid")
    if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -f "$dir/xvfb.pid"
  fi
}

case "$action" in
  start)
    stop_ours
    : >"$dir/display"
    if command -v Xvfb >/dev/null; then
      # Xvfb picks a free display itself and writes its number to the pipe. No
      # reset when the last client leaves (between two tests): a client that
      # connects while the server resets can wait for its reply for ever.
      fifo="$dir/displayfd"
      rm -f "$fifo"
      mkfifo "$fifo"
      Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" </dev/null >"$dir/xvfb.log" 2>&1 &
      echo $! >"$dir/xvfb.pid"
      if read -r -t 30 number <"$fifo"; then
        rm -f "$fifo"
        echo ":$number" >"$dir/display"
        echo "GUI tests draw into Xvfb on :$number"
        exit 0
      fi
      rm -f "$fifo"
      stop_ours
      echo "Xvfb did not start:" >&2
      cat "$dir/xvfb.log" >&2
    fi
    if [ -n "${DISPLAY:-}" ]; then
      echo "$DISPLAY" >"$dir/display"
      echo "GUI tests draw into DISPLAY $DISPLAY (no Xvfb)"
      exit 0
    fi
    if [ "${ANVELORA_REQUIRE_DISPLAY:-0}" = 1 ]; then
      echo "no X display for the GUI tests: install Xvfb (scripts/setup.sh)" >&2
      exit 1
    fi
    echo "no X display: the GUI tests will skip (install Xvfb with scripts/setup.sh)"
    ;;
  stop)
    stop_ours
    ;;
  *)
    echo "usage: test-display.sh start|stop DIR" >&2
    exit 2
    ;;
esac
