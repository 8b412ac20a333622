#!/usr/bin/env bash
# The built converter against the file system: each case checks the exit
# status, the one line on standard error and the destination's bytes before
# and after, and that no temporary file stays behind. Cases that need a
# read-only or a full file system run in a mount namespace of their own.
set -euo pipefail
cli=$1
fixtures=$2
make_large_elf=$3
if [[ -z ${DZ_MOUNT_NAMESPACE:-} ]] && unshare -rm true 2>/dev/null; then
    DZ_MOUNT_NAMESPACE=1 exec unshare -rm bash "$0" "$@"
fi
work=$(mktemp -d)
trap 'umount "$work/full" "$work/ro" 2>/dev/null || true; rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/run_case.sh"
leaves=$fixtures/leaves.elf
take_reference "$cli" join "$leaves"

# Destinations and inputs.
echo old >"$work/old.bas"
echo old >"$work/real.bas"
chmod 640 "$work/real.bas"
ln -s real.bas "$work/link.bas"
ln -s made.bas "$work/dangling.bas"
ln -s missing/made.bas "$work/nowhere.bas"
mkdir "$work/folder.bas"
mkfifo "$work/elf.fifo" "$work/zero.fifo" "$work/out.fifo"
cp "$leaves" "$work/latin"$'\xe9'.elf
cp "$leaves" "$work/ä日本.elf"

run_case "symbolic link" 0 "" "$work/real.bas" document "$cli" join -o "$work/link.bas" "$leaves"
[[ -L $work/link.bas && $(stat -c %a "$work/real.bas") == 640 ]] ||
    fail "symbolic link: the link or the target's mode was not kept"
run_case "dangling link" 0 "" "$work/made.bas" document "$cli" join -o "$work/dangling.bas" "$leaves"
[[ -L $work/dangling.bas ]] || fail "dangling link: the link was replaced"
run_case "link into a missing folder" 1 \
    "derirazazevu-cli: $work/nowhere.bas: not written: No such file or directory" \
    "$work/nowhere.bas" absent "$cli" join -o "$work/nowhere.bas" "$leaves"
run_case "folder destination" 1 "derirazazevu-cli: $work/folder.bas: not written: Is a directory" \
    "$work/old.bas" kept "$cli" join -o "$work/folder.bas" "$leaves"
run_case "FIFO destination" 1 "derirazazevu-cli: $work/out.fifo: not written: not a regular file" \
    "$work/old.bas" kept "$cli" join -o "$work/out.fifo" "$leaves"

run_case "/dev/zero input" 1 "derirazazevu-cli: /dev/zero: not a regular file or a pipe" \
    "$work/old.bas" kept "$cli" join -o "$work/old.bas" /dev/zero
cat "$leaves" >"$work/elf.fifo" &
run_case "ELF file through a FIFO" 0 "" "$work/fifo.bas" document \
    "$cli" join -o "$work/fifo.bas" "$work/elf.fifo"
# The zeros never end: only the first bytes may be read.
cat /dev/zero >"$work/zero.fifo" 2>/dev/null &
run_case "endless FIFO of zeros" 1 "derirazazevu-cli: $work/zero.fifo: not an ELF file" \
    "$work/old.bas" kept "$cli" join -o "$work/old.bas" "$work/zero.fifo"
from_standard_input() { "$cli" join -o "$work/stdin.bas" - <"$leaves"; }
run_case "standard input" 0 "" "$work/stdin.bas" document from_standard_input
zeros_on_standard_input() { head -c 100 /dev/zero | "$cli" join -o "$work/old.bas" -; }
run_case "zeros on standard input" 1 "derirazazevu-cli: -: not an ELF file" "$work/old.bas" kept \
    zeros_on_standard_input

# A file that reports more bytes than memory allows, as a huge sparse file
# does, is refused with one line.
cp "$leaves" "$work/sparse.elf"
truncate -s 100G "$work/sparse.elf"
within_a_memory_limit() { (ulimit -v 1000000 && "$cli" join -o "$work/old.bas" "$work/sparse.elf"); }
if [[ ${DZ_SANITIZED:-} != 1 ]]; then # the sanitizers reserve more address space than that
    run_case "huge sparse file" 1 \
        "derirazazevu-cli: $work/sparse.elf: not enough memory to read the file" "$work/old.bas" \
        kept within_a_memory_limit
fi

run_case "name not in UTF-8" 0 "" "$work/o"$'\xff'.bas document \
    "$cli" join -o "$work/o"$'\xff' "$work/latin"$'\xe9'.elf
run_case "missing name not in UTF-8" 1 \
    "derirazazevu-cli: $work/gone"$'\xe9'".elf: No such file or directory" "$work/old.bas" kept \
    "$cli" join -o "$work/old.bas" "$work/gone"$'\xe9'.elf
verbose_log_line() { "$cli" join -v -o "$work/utf8.bas" "$work/ä日本.elf" 2>&1 | head -1 >&2; }
run_case "log in the locale's encoding" 0 "'  processing $work/ä日本.elf" "$work/utf8.bas" \
    document verbose_log_line

closed_stdout() { "$cli" join "$leaves" >&-; }
full_stdout() { "$cli" join "$leaves" >/dev/full; }
broken_pipe() { (trap '' PIPE; sleep 0.2; "$cli" join "$leaves") | true; }
# As cat and od: a closed pipe ends the run by SIGPIPE, without a word.
silent_pipe() {
    local statuses
    (sleep 0.2; env --default-signal=PIPE "$cli" join "$leaves") | true
    statuses=("${PIPESTATUS[@]}")
    [[ ${statuses[0]} -eq $((128 + $(kill -l PIPE))) ]] || return "${statuses[0]}"
}
help_to_full() { "$cli" --help >/dev/full; }
version_closed() { "$cli" --version >&-; }
dash_output() { cd "$work" && "$cli" join -o - "$leaves" >"$work/dash-stdout.bas"; }
run_case "closed standard output" 1 "derirazazevu-cli: standard output: Bad file descriptor" \
    "$work/old.bas" kept closed_stdout
run_case "full standard output" 1 "derirazazevu-cli: standard output: No space left on device" \
    "$work/old.bas" kept full_stdout
run_case "closed pipe, SIGPIPE ignored" 1 "derirazazevu-cli: standard output: Broken pipe" \
    "$work/old.bas" kept broken_pipe
run_case "closed pipe" 0 "" "$work/old.bas" kept silent_pipe
# Warnings that cannot be told (standard error full or closed) fail the run;
# the document is written all the same.
for way in full closed; do
    warnings_lost() {
        if [[ $way == full ]]; then
            "$cli" join -o "$work/lost.bas" "$fixtures/tailcall.elf" 2>/dev/full
        else
            "$cli" join -o "$work/lost.bas" "$fixtures/tailcall.elf" 2>&-
        fi
    }
    status=0
    warnings_lost || status=$?
    ((status == 1)) || fail "warnings to a $way standard error: exit status $status"
    [[ -s $work/lost.bas ]] || fail "warnings to a $way standard error: no document"
done
run_case "help to a full device" 1 "derirazazevu-cli: standard output: No space left on device" \
    "$work/old.bas" kept help_to_full
run_case "version to a closed stream" 1 "derirazazevu-cli: standard output: Bad file descriptor" \
    "$work/old.bas" kept version_closed
run_case "-o -" 0 "" "$work/dash-stdout.bas" document dash_output
[[ ! -e $work/-.bas ]] || fail "-o - made a file"

if [[ -n ${DZ_MOUNT_NAMESPACE:-} ]]; then
    mkdir "$work/ro" "$work/full"
    mount -t tmpfs -o size=8k tmpfs "$work/full"
    echo old >"$work/full/out.bas"
    head -c 1M /dev/zero >"$work/full/filler" 2>/dev/null || true
    run_case "full file system" 1 \
        "derirazazevu-cli: $work/full/out.bas: not written: No space left on device" \
        "$work/full/out.bas" kept "$cli" join -o "$work/full/out.bas" "$leaves"
    mount -t tmpfs tmpfs "$work/ro"
    echo old >"$work/ro/out.bas"
    mount -o remount,ro "$work/ro"
    run_case "read-only folder" 1 \
        "derirazazevu-cli: $work/ro/out.bas: not written: Read-only file system" \
        "$work/ro/out.bas" kept "$cli" join -o "$work/ro/out.bas" "$leaves"
else
    echo "no mount namespace: the full and read-only file system cases are skipped"
fi

# A signal while the destination is written ends the run as the signal would,
# and leaves the destination as it was, with nothing beside it. The writing is
# caught by the temporary file's descriptor, which names the folder.
"$make_large_elf" 33554432 "$work/large.elf"
mkdir "$work/signal"
set -m # without job control a background command ignores SIGINT
# interrupt SIGNAL DESTINATION CONVERTER-ARGUMENTS...: the destination is
# caught while its temporary file (unnamed "#…" or ".derirazazevu-…") is open.
writing_into_signal() { ls -l "/proc/$1/fd" 2>/dev/null | grep -q "$work/signal/[#.]"; }
small_destination() { printf 'CSUB large\r\nEND CSUB\r\n' >"$destination"; }
interrupt() {
    local signal=$1 destination=$2
    shift 2
    signal_while_writing "$signal" writing_into_signal small_destination "$cli" "$@"
    [[ $status -eq $((128 + $(kill -l "$signal"))) ]] || fail "SIG$signal: exit status $status"
    [[ $(cat "$destination") == $'CSUB large\r\nEND CSUB\r' ]] ||
        fail "SIG$signal: the destination changed"
    [[ $(ls -A "$work/signal") == "${destination##*/}" ]] ||
        fail "SIG$signal: left $(ls -A "$work/signal")"
}
for signal in INT TERM HUP KILL; do
    interrupt "$signal" "$work/signal/out.bas" merge -o "$work/signal/out.bas" "$work/large.elf"
done
rm "$work/signal/out.bas"
interrupt INT "$work/signal/prog.bas" merge --into "$work/signal/prog.bas" "$work/large.elf"
rm "$work/signal/prog.bas"

# A file size limit (ulimit -f) fails the write with a line of its own, not
# by SIGXFSZ, and the destination stays as it was.
destination=$work/signal/limited.bas
small_destination
limited() { (ulimit -f 1024 && "$cli" merge -q -o "$destination" "$work/large.elf"); }
run_case "a file size limit" 1 "derirazazevu-cli: $destination: not written: File too large" \
    "$destination" kept limited
rm "$destination"

# The instant after the finished file is linked beside the destination, held
# by strace: a signal then still removes it.
small=$fixtures/leaves.elf
if strace -o /dev/null true 2>/dev/null; then
    for signal in TERM HUP; do
        destination=$work/signal/out.bas
        small_destination
        strace -o /dev/null -e trace=linkat -e inject=linkat:delay_exit=2000000 \
            bash -c 'echo $$ >"$0"; exec "$@"' "$work/pid" "$cli" merge -o "$destination" \
            "$small" 2>/dev/null &
        traced=$!
        until [[ -n $(find "$work/signal" -name '.derirazazevu-*') ]]; do
            kill -0 "$traced" 2>/dev/null || fail "SIG$signal after the link: the run ended first"
            sleep 0.01
        done
        kill -s "$signal" "$(cat "$work/pid")"
        wait "$traced" || true
        [[ $(ls -A "$work/signal") == out.bas ]] ||
            fail "SIG$signal after the link: left $(ls -A "$work/signal")"
    done
    rm "$work/signal/out.bas"
else
    echo "no strace: the signal after the link is not tried"
fi

# --into replaces the program a link points to, keeping the link and the mode.
printf '10 PRINT\nCSUB seven\nEND CSUB\n' >"$work/program.bas"
chmod 640 "$work/program.bas"
ln -s program.bas "$work/program-link.bas"
"$cli" join --into "$work/program-link.bas" "$leaves" 2>"$work/err" || fail "--into: $(cat "$work/err")"
[[ -L $work/program-link.bas && $(stat -c %a "$work/program.bas") == 640 ]] ||
    fail "--into: the link or the program's mode was not kept"
[[ $(head -n 2 "$work/program.bas") == $'10 PRINT\nCSUB seven' ]] ||
    fail "--into: the program does not begin as it did"
grep -q "^derirazazevu-cli: $work/program-link.bas: replaced CSUB seven (lines 2–3), appended" \
    "$work/err" || fail "--into: $(cat "$work/err")"
[[ -z $(leftovers) ]] || fail "--into: $(leftovers) was left behind"
echo "cli files: ok"
