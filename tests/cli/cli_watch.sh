#!/usr/bin/env bash
# --watch against an input rewritten the ways linkers and editors do: in
# slow pieces, replaced by rename, deleted and created again. After each run
# the destination must hold what a single conversion of the input makes; a
# cut input is refused and leaves it as it was. Ctrl-C ends the watch with
# status 0 and no temporary file, while it waits and while it writes. No
# step is timed: each waits, with a generous bound, for the run it expects.
set -euo pipefail
cli=$1
fixtures=$2
make_large_elf=$3
work=$(mktemp -d)
watcher=
trap '[[ -z $watcher ]] || kill "$watcher" 2>/dev/null || true; rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/run_case.sh"
cd "$work"
mkdir reference
for elf in leaves calls; do
    (cd reference && "$cli" join -o out.bas "$fixtures/$elf.elf" 2>/dev/null)
    mv reference/out.bas "reference/$elf.bas"
done
set -m # without job control a background command ignores SIGINT

run_lines() { grep -E '^derirazazevu-cli: [0-9]{2}:[0-9]{2}:[0-9]{2} ' err | cut -d' ' -f3- || true; }
seen=0

# expect_run LINE [REFERENCE]: waits for a run after the last one expected
# whose line matches LINE (a pattern: "*" stands for any text), then finds
# the destination as REFERENCE. A busy machine may let a pause of the writer
# settle and add a run that refuses a cut file.
expect_run() {
    local line=$1 reference=${2:-}
    for _ in $(seq 600); do
        local count
        count=$(run_lines | wc -l)
        # shellcheck disable=SC2053 # LINE is a pattern
        if ((count > seen)) && [[ $(run_lines | tail -1) == $line ]]; then
            seen=$count
            [[ -z $reference ]] || cmp -s "${destination}" "reference/$reference" ||
                fail "$line: $destination is not reference/$reference"
            [[ -z $(leftovers) ]] || fail "$line: $(leftovers) was left behind"
            return
        fi
        kill -0 "$watcher" 2>/dev/null || fail "the watch ended: $(cat err)"
        sleep 0.05
    done
    fail "no run said: $line; standard error: $(cat err)"
}

# catch_writing FOLDER: waits until the watch holds a new file in FOLDER open,
# the destination's replacement on its way, or fails (status 1) once the run
# has ended unseen or the watch has.
catch_writing() {
    for ((poll = 1; ; ++poll)); do
        ls -l "/proc/$watcher/fd" 2>/dev/null | grep -q "$1/[#.]" && return 0
        # The run's line is looked for now and then only: the poll must be
        # quick to see the file written.
        ((poll % 100)) || { kill -0 "$watcher" 2>/dev/null && (($(run_lines | wc -l) == seen)); } ||
            return 1
    done
}

# stop SIGNAL: the watch ends with status 0.
stop() {
    kill -s "$1" "$watcher"
    local status=0
    wait "$watcher" || status=$?
    watcher=
    [[ $status -eq 0 ]] || fail "SIG$1: exit status $status"
}

destination=out.bas
cp "$fixtures/leaves.elf" in.elf
"$cli" join --watch -o out.bas in.elf 2>err &
watcher=$!
expect_run "out.bas: written; no warnings" leaves.bas
[[ $(head -n1 err) == "derirazazevu-cli: in.elf: watching: each finished build is converted to \
out.bas; Ctrl-C ends the watch" ]] || fail "the watch's first line: $(head -n1 err)"

# The linker writes in pieces, pausing; a pause long enough to settle shows
# a cut file, which is refused.
calls=$fixtures/calls.elf
: >in.elf
for offset in 0 256 512; do
    dd if="$calls" bs=256 skip=$((offset / 256)) count=1 status=none >>in.elf
    sleep 0.02
done
expect_run "in.elf: the section headers lie beyond the end of the file (cut short or damaged)" \
    leaves.bas
dd if="$calls" bs=256 skip=3 status=none >>in.elf
expect_run "out.bas: written; 5 warnings" calls.bas

cp "$fixtures/leaves.elf" new.elf
mv new.elf in.elf
expect_run "out.bas: written; no warnings" leaves.bas

rm in.elf
cp "$calls" in.elf
expect_run "out.bas: written; 5 warnings" calls.bas
stop INT

# A folder on the input's path renamed and made again, or a folder link on
# the path pointed at another folder: the watch follows the path, not the
# folder it began with.
mkdir -p tree/build old new
cp "$fixtures/leaves.elf" tree/build/in.elf
cp "$fixtures/leaves.elf" old/in.elf
ln -s old current
: >err
seen=0
"$cli" join --watch -o out.bas tree/build/in.elf 2>err &
watcher=$!
expect_run "out.bas: written; no warnings" leaves.bas
mv tree tree.before
mkdir -p tree/build
cp "$calls" tree/build/in.elf
expect_run "out.bas: written; 5 warnings" calls.bas
stop INT
: >err
seen=0
"$cli" join --watch -o out.bas current/in.elf 2>err &
watcher=$!
expect_run "out.bas: written; no warnings" leaves.bas
cp "$calls" new/in.elf
ln -sfn new current
expect_run "out.bas: written; 5 warnings" calls.bas
stop INT

# --into: the program's block is replaced on each run, as a single run would.
printf '10 PRINT\r\nCSUB add\r\nEND CSUB\r\n' >prog.bas
cp prog.bas reference/prog.bas
(cd reference && "$cli" join --into prog.bas "$fixtures/leaves.elf" 2>/dev/null &&
    "$cli" join --into prog.bas "$calls" 2>/dev/null)
cp "$fixtures/leaves.elf" in.elf
: >err
seen=0
destination=prog.bas
"$cli" join --watch --into prog.bas in.elf 2>err &
watcher=$!
expect_run "prog.bas: appended CSUB seven, appended CSUB negate, appended CSUB sum3, appended \
CSUB max_u; no warnings"
cp "$calls" new.elf
mv new.elf in.elf
expect_run "prog.bas: replaced CSUB add (lines 2–3), appended CSUB twice, appended CSUB fact, \
appended CSUB apply; 5 warnings" prog.bas
stop TERM

# Ctrl-C while the destination is written: exit status 0, the destination as
# it was, nothing beside it.
"$make_large_elf" 16777216 large.elf
mkdir signal
caught=no
for attempt in 1 2 3 4 5 6 7 8 9 10; do
    echo old >signal/out.bas
    : >err
    seen=0
    "$cli" merge --watch -o signal/out.bas large.elf 2>err &
    watcher=$!
    if catch_writing "$work/signal"; then
        caught=yes
        break
    fi
    stop INT
done
[[ $caught == yes ]] || fail "Ctrl-C: the watch never was caught writing"
stop INT
[[ $(cat signal/out.bas) == old ]] || fail "Ctrl-C: the destination changed"
[[ $(ls -A signal) == out.bas ]] || fail "Ctrl-C: left $(ls -A signal)"

# The input cut short in place while it is converted: a copy of it is
# converted, so the watch goes on to the next change.
cp large.elf big.elf
: >err
seen=0
destination=signal/out.bas
"$cli" merge --watch -o signal/out.bas big.elf 2>err &
watcher=$!
catch_writing "$work/signal" || fail "cut short: the run was never seen writing"
: >big.elf
expect_run "big.elf: not an ELF file"
stop INT

# --into a program that the user's editor saves during a run, in place or by
# rename: that run writes nothing and says so, and the watch puts the blocks
# into the program as the editor saved it, the edit kept. The editor saves
# once the run is seen writing the program; a run it saves too late for
# leaves the edit in place, and the next build is tried.
"$make_large_elf" 4194304 program1.elf
"$make_large_elf" 4198400 program2.elf
save_in_place() { printf '20 END\r\n' >>prog.bas; }
save_by_rename() {
    { cat prog.bas && printf '30 END\r\n'; } >saved.bas
    mv saved.bas prog.bas
}
destination=prog.bas
for save in save_in_place save_by_rename; do
    printf '10 PRINT\r\n' >prog.bas
    cp program1.elf in.elf
    : >err
    seen=0
    "$cli" merge -n large --watch --into prog.bas in.elf 2>err &
    watcher=$!
    expect_run "prog.bas: appended CSUB large; * warnings"
    caught=no
    for attempt in $(seq 100); do
        build=program$((attempt % 2 + 1)).elf
        cp "$build" new.elf
        mv new.elf in.elf
        before=$seen
        if catch_writing "$work"; then
            "$save"
            cp prog.bas reference/prog.bas
        fi
        expect_run "prog.bas: *"
        if [[ $(run_lines | sed -n "$((before + 1))p") == "prog.bas: not written: the file was changed \
by another program during the run; convert again to add the blocks to its new text" ]]; then
            caught=yes
            seen=$((before + 1))
            break
        fi
    done
    [[ $caught == yes ]] || fail "$save: the editor never saved during a run"
    (cd reference && "$cli" merge -q -n large --into prog.bas "../$build" 2>/dev/null)
    expect_run "prog.bas: replaced CSUB large (lines 2–*); * warnings" prog.bas
    stop INT
done
# An input that is a FIFO, or becomes one, is refused each time without
# waiting for a writer, and SIGTERM ends the watch.
destination=$work/out.bas
mkfifo pipe.elf
"$cli" join --watch -o out.bas pipe.elf 2>err &
watcher=$!
seen=0
expect_run "pipe.elf: a FIFO, which cannot be watched"
grep -q "^derirazazevu-cli: pipe.elf: watching: " err || fail "FIFO: no watching line in $(cat err)"
stop TERM
cp "$fixtures/leaves.elf" in.elf
"$cli" join --watch -o out.bas in.elf 2>err &
watcher=$!
seen=0
expect_run "out.bas: written; *" leaves.bas
rm in.elf
mkfifo in.elf
expect_run "in.elf: a FIFO, which cannot be watched"
stop TERM

# A send that fails: each build is converted and sent once, however the
# send ends. --quiet leaves the failures alone.
rm -f in.elf
for quiet in "" -q; do
    printf '10 PRINT\r\n' >prog.bas
    cp "$fixtures/leaves.elf" in.elf
    : >err
    seen=0
    "$cli" join $quiet --watch --into prog.bas --send "$work/ttyNone" in.elf 2>err &
    watcher=$!
    expect_run "$work/ttyNone: *"
    cp "$calls" new.elf
    mv new.elf in.elf
    expect_run "$work/ttyNone: *"
    stop INT
    sends=$(run_lines | grep -c "^$work/ttyNone: ")
    conversions=$(run_lines | grep -c "^prog.bas: " || true)
    [[ $sends == 2 && $conversions == $((${#quiet} ? 0 : 2)) ]] ||
        fail "--watch --send $quiet: the runs said $(run_lines | tr '\n' '|')"
    [[ -z $quiet || $(grep -vc ttyNone err) == 0 ]] || fail "--watch -q printed $(cat err)"
done
echo "cli watch: ok"
