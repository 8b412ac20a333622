#!/usr/bin/env bash
# The built converter as a build script uses it: exit codes, standard output
# against -o, reproducible dates.
set -euo pipefail
cli=$1
fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export SOURCE_DATE_EPOCH=1457168823
"$cli" merge "$fixtures/calls.elf" >"$work/stdout.bas" || fail "merge to standard output"
"$cli" merge -o "$work/test" "$fixtures/calls.elf" >"$work/empty" || fail "merge to a file"
cmp -s "$work/stdout.bas" "$work/test.bas" || fail "standard output differs from the file"
[[ ! -s $work/empty ]] || fail "-o also wrote to standard output"
head -c 47 "$work/test.bas" | grep -qx "'  File test.bas  written 05-Mar-2016  09:07:03" ||
    fail "date line: $(head -1 "$work/test.bas")"

sleep 1
"$cli" merge -o "$work/again.bas" -n test "$fixtures/calls.elf"
cmp -s "$work/test.bas" "$work/again.bas" || fail "SOURCE_DATE_EPOCH does not reproduce the file"

echo "old" >"$work/keep.bas"
status=0
"$cli" join -o "$work/keep.bas" "$work/missing.elf" 2>"$work/err" || status=$?
[[ $status -eq 1 ]] || fail "missing input exits with $status"
[[ $(cat "$work/keep.bas") == old ]] || fail "missing input touched the destination"
[[ $(wc -l <"$work/err") -eq 1 ]] || fail "missing input: $(cat "$work/err")"

status=0
"$cli" join 2>/dev/null || status=$?
[[ $status -eq 2 ]] || fail "usage error exits with $status"

unset SOURCE_DATE_EPOCH
"$cli" join "$fixtures/leaves.elf" | head -1 | grep -Eq "^'  File test.bas  written [0-9]{2}-[A-Z][a-z]{2}-[0-9]{4}  [0-9]{2}:[0-9]{2}:[0-9]{2}"$'\r'"$" ||
    fail "local date line"
echo "cli end to end: ok"
