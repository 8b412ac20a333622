#!/usr/bin/env bash
# examples/Makefile as a user runs it, on a copy of the folder: the pattern
# rule converts with --strict, so that a program with warnings leaves no .bas
# and make tries again; check prints the warnings only; send hands the
# program to the converter's send on the port given.
# Usage: examples_makefile.sh CLI EXAMPLES FIXTURES
set -euo pipefail
cli=$(realpath "$1")
examples=$2
fixtures=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/run_case.sh"
cp "$examples/Makefile" "$examples/checksum.c" "$work"
cp "$examples/prebuilt/checksum.elf" "$work"
cp "$fixtures/tailcall.elf" "$work"
touch "$work"/*.elf # newer than the C: nothing to compile
cd "$work"
converter_make() { make -s CONVERTER="$cli" "$@"; }

converter_make >out 2>err || fail "make: $(cat err)"
mkdir reference
(cd reference && "$cli" merge --cfunction -o checksum.bas ../checksum.elf)
cmp -s checksum.bas reference/checksum.bas || fail "make: checksum.bas is not the converter's Merge"
converter_make check >out 2>err || fail "make check: $(cat err)"
[[ ! -s err ]] || fail "make check: $(cat err)"

rm checksum.bas
converter_make check PROGRAM=tailcall >out 2>err && fail "make check passed a program with warnings"
grep -q "tailcall.elf: warning: " err || fail "make check: no warning in $(cat err)"
[[ ! -e checksum.bas && ! -e tailcall.bas ]] || fail "make check wrote a program"
converter_make PROGRAM=tailcall >out 2>err && fail "make passed a program with warnings"
[[ ! -e tailcall.bas ]] || fail "make: --strict left tailcall.bas behind"

converter_make send PORT="$work/ttyNone" >out 2>err && fail "make send passed without a port"
grep -qF "derirazazevu-cli: $work/ttyNone: no such serial port" err ||
    fail "make send: $(cat err)"
[[ -e checksum.bas ]] || fail "make send did not make checksum.bas first"
echo "examples/Makefile makes, checks and sends"
