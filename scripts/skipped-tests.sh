#!/usr/bin/env bash
# Lists the tests that the last ctest run in a build folder skipped, each
# with the reason it gave: ctest's own summary names them only. A GoogleTest
# skip gives its reason after the "Skipped" line, a shell test on a line
# starting "skipped: ".
# Usage: scripts/skipped-tests.sh BUILD_DIR (for example build/dev)
set -euo pipefail
log=${1:?usage: $0 BUILD_DIR}/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
    /^[0-9]+\/[0-9]+ Testing: / { name = $3; reading = 0; reason = ""; next }
    /: Skipped$/ { reading = 1; next }
    reading && /^\[  SKIPPED \]/ {
        reading = 0
        found[++count] = name ": " (reason == "" ? "(no reason given)" : reason)
        next
    }
    reading { reason = reason (reason == "" ? "" : " ") $0; next }
    /^skipped: / { found[++count] = name ": " substr($0, 10) }
    END {
        if (count > 0) {
            print "Skipped tests and their reasons:"
            for (i = 1; i <= count; ++i) {
                print "  " found[i]
            }
        }
    }
' "$log"
