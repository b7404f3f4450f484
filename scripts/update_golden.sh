#!/usr/bin/env bash
# Rewrites the golden render references (tests/golden/renders.txt) from the
# current build. Run it only when a change of the sound is intended, and say
# in the commit which cases moved and why.
#   scripts/update_golden.sh            all cases, the file written afresh
#   scripts/update_golden.sh 'Tube*'    only the settings matching the pattern
set -euo pipefail
cd "$(dirname "$0")/.."

ANVELORA_JOBS="${ANVELORA_JOBS:-3}" scripts/build.sh >/dev/null
if [[ $# -eq 0 ]]; then
  rm -f tests/golden/renders.txt
fi
ANVELORA_UPDATE_GOLDEN=1 build/tests/anvelora_tests \
  --gtest_filter="Chain/GoldenRenders.MatchTheReferences/${1:-*}" | grep -v "^CVNFFTIPP::"
git --no-pager diff --stat -- tests/golden/renders.txt || true
