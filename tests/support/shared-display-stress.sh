#!/usr/bin/env bash
# Runs one GUI test program many times, several at once, on one shared Xvfb, as
# a loaded `ctest -j` does, and counts the runs that did not pass. Races with
# the other clients of the display (windows that vanish while we look at them)
# show up here long before they show up in a single test run.
#   shared-display-stress.sh [-n RUNS] [-j PARALLEL] PROGRAM [ARGS...]
# e.g. shared-display-stress.sh -n 200 -j 16 build/tests/anvelora_gui_tests --gtest_filter='GuiParameterButton*'
# Exits non-zero when any run failed; the logs of failed runs are kept and named.
# Copies of one program write the same review pictures into the build tree's
# test-output folder (ctest never runs a test twice at once): filter out the
# tests that write and read one back (e.g. GuiReviewSheet) when counting.
set -euo pipefail
runs=200
parallel=16
while getopts n:j: option; do
  case "$option" in
    n) runs=$OPTARG ;;
    j) parallel=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: shared-display-stress.sh [-n RUNS] [-j PARALLEL] PROGRAM [ARGS...]" >&2; exit 2; }
program=$(realpath "$1")
shift

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/shared-display-stress.XXXXXX")
trap '"$here/test-display.sh" stop "$work/display"' EXIT
ANVELORA_REQUIRE_DISPLAY=1 "$here/test-display.sh" start "$work/display" >/dev/null
export ANVELORA_TEST_DISPLAY_FILE="$work/display/display"
echo "$runs runs of $(basename "$program"), $parallel at a time, on display $(cat "$ANVELORA_TEST_DISPLAY_FILE")"

# One run: its output in run-N.log, its exit status in run-N.status.
run_one() {
  local log="$work/run-$1.log" status=0
  "${@:2}" >"$log" 2>&1 </dev/null || status=$?
  echo "$status" >"$work/run-$1.status"
}
export -f run_one
export work
seq "$runs" | xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {} "$program" "$@"

failed=0
for status_file in "$work"/run-*.status; do
  status=$(cat "$status_file")
  if [ "$status" != 0 ]; then
    failed=$((failed + 1))
    log=${status_file%.status}.log
    reason=$(grep -m1 -e "X Error" -e "Failure" -e "FAILED" "$log" || true)
    echo "exit $status: $log ${reason:+($reason)}"
  fi
done
# The totals of what the test programs' X error handlers reported.
cat "$work"/run-*.log | awk -F': ' '/^X errors/ { n[$1] += $2 } END { for (k in n) print k ": " n[k] " in all runs" }'
echo "runs: $runs, failed: $failed"
"$here/test-display.sh" stop "$work/display"
trap - EXIT
if [ "$failed" = 0 ]; then rm -rf "$work"; fi
[ "$failed" = 0 ]
