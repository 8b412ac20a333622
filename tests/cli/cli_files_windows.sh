#!/usr/bin/env bash
# The Windows converter under Wine against the file system, as cli_files.sh
# checks the Linux one: exit status, the one line on standard error, the
# destination's bytes before and after, no temporary file left behind.
set -euo pipefail
wine=$1
cli=$2
fixtures=$3
make_large_elf=$4
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/run_case.sh"
line_end=$'\r' # standard error is in text mode
converter() { "$wine" "$cli" "$@"; }
cd "$work"
cp "$fixtures/leaves.elf" leaves.elf
take_reference converter join leaves.elf

echo old >old.bas
echo old >real.bas
ln -s real.bas link.bas
echo old >locked.bas
chmod a-w locked.bas # a read-only file to Windows

# Runs into one program at once take turns: every block is in, and each
# run's line is true.
for round in 1 2 3; do
    : >turns.bas
    for block in 1 2 3 4; do
        converter merge -n "block$block" --into turns.bas leaves.elf 2>"turns$block.err" &
    done
    wait
    for block in 1 2 3 4; do
        grep -q "^CSUB block$block"$'\r$' turns.bas ||
            fail "runs at once, round $round: block$block was lost ($(cat turns*.err))"
        grep -q "turns.bas: appended CSUB block$block" "turns$block.err" ||
            fail "runs at once, round $round: $(cat "turns$block.err")"
    done
done

run_case "symbolic link" 0 "" real.bas document converter join -o link.bas leaves.elf
[[ -L link.bas ]] || fail "symbolic link: the link was replaced"
run_case "read-only destination" 1 "derirazazevu-cli: locked.bas: not written: the file is read-only" \
    locked.bas kept converter join -o locked.bas leaves.elf
[[ $(stat -c %A locked.bas) != *w* ]] || fail "read-only destination: the attribute was dropped"
# Standard error is no console here: the ANSI code page (1252 under Wine).
run_case "message in the code page" 1 "derirazazevu-cli: "$'\xe4'".elf: File not found" old.bas \
    kept converter join -o old.bas ä.elf
from_standard_input() { converter join -o stdin.bas - <leaves.elf; }
run_case "standard input" 0 "" stdin.bas document from_standard_input
cp leaves.elf s.elf
input_as_output() { converter merge -o s.elf - <s.elf; }
run_case "standard input as the destination" 1 \
    "derirazazevu-cli: -: the destination s.elf is this very file" s.elf kept input_as_output
mkdir folder
run_case "a folder's name" 1 "derirazazevu-cli: folder\\: not written: is a folder" \
    folder/.bas absent converter join -o 'folder\' leaves.elf
# A name that Windows gives to a device, in any case and with any extension,
# and a path in the device namespace keep their names and are refused before
# anything is opened: --into the console would wait for its input for ever.
for device in NUL nul.bas Com1.txt 'LPT1' '\\.\pipe\dz'; do
    run_case "-o $device" 1 "derirazazevu-cli: $device: not written: not a regular file" \
        old.bas kept converter join -o "$device" leaves.elf
done
run_case "--into CON" 1 "derirazazevu-cli: CON: not a regular file" old.bas kept \
    timeout 20 "$wine" "$cli" join --into CON leaves.elf
dash_output() { converter join -o - leaves.elf >dash.bas; }
run_case "-o -" 0 "" dash.bas document dash_output
full_stdout() { converter join leaves.elf >/dev/full; }
run_case "full standard output" 1 "derirazazevu-cli: standard output: No space left on device" \
    old.bas kept full_stdout

# Ctrl+C (Wine turns SIGINT into the console event) while the destination is
# written leaves it as it was, with no temporary file beside it.
"$wine" "$make_large_elf" 16777216 large.elf
set -m # without job control a background command ignores SIGINT
old_destination() { echo old >old.bas; }
temporary_named() { [[ -n $(leftovers) ]]; }
signal_while_writing INT temporary_named old_destination "$wine" "$cli" merge -o old.bas large.elf
[[ $status -eq $((0xC000013A & 0xFF)) ]] || fail "Ctrl+C: exit status $status"
[[ $(cat old.bas) == old ]] || fail "Ctrl+C: the destination changed"
[[ -z $(leftovers) ]] || fail "Ctrl+C: $(leftovers) was left behind"

# --watch follows an input replaced by rename, as a single run converts it,
# and Ctrl+C ends it with status 0 and nothing left behind.
cp "$fixtures/calls.elf" calls.elf
converter join -o calls-reference.bas calls.elf 2>/dev/null
cp "$fixtures/leaves.elf" watched.elf
"$wine" "$cli" join --watch -o watched.bas watched.elf 2>watch-err &
pid=$!
wait_for_run() {
    for _ in $(seq 600); do
        (($(grep -c "written" watch-err || true) >= $1)) && return
        kill -0 "$pid" 2>/dev/null || fail "--watch ended: $(cat watch-err)"
        sleep 0.1
    done
    fail "--watch: run $1 never came: $(cat watch-err)"
}
wait_for_run 1
tail -n +2 watched.bas | cmp -s - "$reference" || fail "--watch: run 1 is not the document"
cp calls.elf new.elf
mv new.elf watched.elf
wait_for_run 2
tail -n +2 watched.bas | cmp -s - <(tail -n +2 calls-reference.bas) ||
    fail "--watch: run 2 is not the document"
grep -qE $'^derirazazevu-cli: [0-9]{2}:[0-9]{2}:[0-9]{2} watched.bas: written; 5 warnings\r$' \
    watch-err || fail "--watch: $(cat watch-err)"
kill -s INT "$pid"
status=0
wait "$pid" || status=$?
[[ $status -eq 0 ]] || fail "--watch: Ctrl+C exit status $status"
[[ -z $(leftovers) ]] || fail "--watch: $(leftovers) was left behind"
echo "cli files under Wine: ok"
