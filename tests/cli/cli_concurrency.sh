#!/usr/bin/env bash
# Runs of the converter beside each other and beside other programs: make -j
# putting many blocks into one program at once, and an input that another
# program writes to in place or cuts while a run has it mapped. No block is
# lost, every run's line is true, and a document made from an input that
# changed under the run is not delivered.
# Usage: cli_concurrency.sh CLI FIXTURES MAKE_LARGE_ELF
set -euo pipefail
cli=$(realpath "$1")
fixtures=$(realpath "$2")
make_large_elf=$3
work=$(cd "$(mktemp -d)" && pwd -P) # as /proc names it
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/run_case.sh"
cd "$work"

# Sixteen rules, each putting a block of its own into one program, all at
# once, in ten rounds: every block is in, and each run says it appended its
# own.
blocks=16
cat >Makefile <<'EOF'
all: $(addprefix block,$(shell seq $(BLOCKS)))
block%:
	@$(CONVERTER) merge $(ELF) -n block$* --into prog.bas
EOF
for round in $(seq 10); do
    : >prog.bas
    make -s -j"$blocks" BLOCKS="$blocks" CONVERTER="$cli" ELF="$fixtures/leaves.elf" 2>err ||
        fail "make -j, round $round: $(cat err)"
    for block in $(seq "$blocks"); do
        grep -q "^CSUB block$block"$'\r$' prog.bas ||
            fail "make -j, round $round: block$block was lost ($(cat err))"
        grep -qx "derirazazevu-cli: prog.bas: appended CSUB block$block" err ||
            fail "make -j, round $round: no line of block$block's run in $(cat err)"
    done
    found=$(grep -c '^CSUB ' prog.bas)
    ((found == blocks)) || fail "make -j, round $round: $found blocks, not $blocks"
done

# while_its_turn_waits CHANGE DESTINATION COMMAND...: runs COMMAND while the
# test holds DESTINATION's lock as the converter's runs take it, so that the
# run maps its input (a large one) and waits; CHANGE then changes the input,
# and the lock is let go. Sets status to the run's exit status.
"$make_large_elf" 4194304 "$work/large.elf"
while_its_turn_waits() {
    local change=$1 destination=$2 lock pid
    shift 2
    cp large.elf input.elf
    exec {lock}<"$destination"
    flock -x "$lock"
    "$@" 2>err {lock}<&- &
    pid=$!
    until grep -q "$work/input.elf" "/proc/$pid/maps" 2>/dev/null; do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
    "$change"
    exec {lock}<&-
    status=0
    wait "$pid" || status=$?
}

written_in_place() {
    head -c 65536 /dev/zero | dd of=input.elf bs=65536 seek=16 conv=notrunc status=none
}
cut_in_its_last_page() { truncate -s -100 input.elf; }

changed="the input was changed by another program during the run; convert again once it is complete"
printf 'CSUB other\r\nEND CSUB\r\n' >program.bas
echo old >out.bas
for change in written_in_place cut_in_its_last_page; do
    for destination in out.bas program.bas; do
        option=-o
        [[ $destination == out.bas ]] || option=--into
        cp "$destination" before
        while_its_turn_waits "$change" "$destination" "$cli" merge -q input.elf "$option" "$destination"
        ((status == 1)) || fail "$change, $option: exit status $status ($(cat err))"
        [[ $(cat err) == "derirazazevu-cli: $destination: not written: $changed" ]] ||
            fail "$change, $option: standard error: $(cat err)"
        cmp -s before "$destination" || fail "$change, $option: the destination changed"
        [[ -z $(leftovers) ]] || fail "$change, $option: $(leftovers) was left behind"
    done
done
# An editor's save in the instant before the program is replaced, held there
# by strace: by rename or in place, the save is kept and the run refuses.
saved_by_rename() { printf 'CSUB edited\r\nEND CSUB\r\n' >saved.bas && mv saved.bas program.bas; }
saved_in_place() { printf 'CSUB edited\r\nEND CSUB\r\n' >program.bas; }
if strace -o /dev/null true 2>/dev/null; then
    for save in saved_by_rename saved_in_place; do
        printf 'CSUB other\r\nEND CSUB\r\n' >program.bas
        # LeakSanitizer cannot run under ptrace: the sanitized build's leak
        # check is left to the runs that are not traced.
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
            strace -o /dev/null -e trace=renameat2,renameat,rename \
            -e inject=renameat2,renameat,rename:delay_enter=5000000 \
            "$cli" merge -q "$fixtures/leaves.elf" --into program.bas 2>err &
        traced=$!
        until [[ -n $(leftovers) ]]; do
            kill -0 "$traced" 2>/dev/null || fail "$save: the run ended before its rename"
            sleep 0.01
        done
        "$save"
        status=0
        wait "$traced" || status=$?
        ((status == 1)) || fail "$save: exit status $status ($(cat err))"
        [[ $(cat err) == "derirazazevu-cli: program.bas: not written: the file was changed by \
another program during the run; convert again to add the blocks to its new text" ]] ||
            fail "$save: standard error: $(cat err)"
        [[ $(cat program.bas) == $'CSUB edited\r\nEND CSUB\r' ]] || fail "$save: the save was lost"
        [[ -z $(leftovers) ]] || fail "$save: $(leftovers) was left behind"
    done
else
    echo "no strace: the editor's save before the rename is not tried"
fi
echo "cli concurrency: ok"
