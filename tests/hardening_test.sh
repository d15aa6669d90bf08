#!/bin/sh
# The hardening of a built program, read from the file itself with readelf:
# a position-independent executable, full RELRO (the GNU_RELRO segment and
# immediate binding), the stack protector's failure call, and, where the
# build fortifies, the C library's checked calls (__*_chk).
# Arguments: PROGRAM FORTIFIED (ON or OFF: whether the build fortifies)
# Exits 77 (skipped, saying why) where readelf is missing.
set -eu
program=$1 fortified=$2

if ! command -v readelf >/dev/null 2>&1; then
    echo "skipped: readelf is missing (package binutils)"
    exit 77
fi
fail() {
    echo "FAIL: $program: $*"
    exit 1
}
header=$(readelf -hW "$program")
segments=$(readelf -lW "$program")
dynamic=$(readelf -dW "$program")
symbols=$(readelf --dyn-syms -W "$program")

echo "$header" | grep -q 'Type: *DYN' || fail "not a position-independent executable"
echo "$dynamic" | grep -q '(FLAGS_1).*PIE' || fail "not marked PIE"
echo "$segments" | grep -q 'GNU_RELRO' || fail "no RELRO segment"
echo "$dynamic" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).* NOW' ||
    fail "symbols are bound lazily, so RELRO is only partial"
echo "$symbols" | grep -q '__stack_chk_fail' || fail "no stack protector"
if [ "$fortified" = ON ]; then
    echo "$symbols" | grep -Eq ' __[a-z]+_chk(@|$)' || fail "no fortified call of the C library"
    echo "$program: PIE, full RELRO, stack protector, fortified calls"
else
    echo "$program: PIE, full RELRO, stack protector (this build does not fortify)"
fi
