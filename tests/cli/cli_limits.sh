#!/usr/bin/env bash
# The built converter under the limits of a crowded machine, set in the child
# by prlimit: threads that cannot be started, memory that runs out. The run
# either falls back and writes the document, or fails with one line and
# status 1; it never ends by a signal, and the destination is never cut.
set -euo pipefail
cli=$1
make_large_elf=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1457168823
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
"$make_large_elf" 33554432 "$work/large.elf"
mkdir "$work/reference"
"$cli" merge -o "$work/reference/out.bas" "$work/large.elf" 2>/dev/null
mebibyte=$((1 << 20))

# limited WHAT PRLIMIT-OPTIONS...: runs the conversion under the limits and
# checks its outcome.
limited() {
    local what=$1 status=0
    shift
    echo old >"$work/out.bas"
    prlimit "$@" "$cli" merge -o "$work/out.bas" "$work/large.elf" 2>"$work/err" || status=$?
    case $status in
    0) cmp -s "$work/out.bas" "$work/reference/out.bas" || fail "$what: the document differs" ;;
    1)
        [[ $(grep -vc ': warning: ' "$work/err") -eq 1 && $(cat "$work/err") == *memory* ]] ||
            fail "$what: standard error: $(cat "$work/err")"
        [[ $(cat "$work/out.bas") == old ]] || fail "$what: the destination changed"
        ;;
    *) fail "$what: exit status $status ($(head -c 300 "$work/err"))" ;;
    esac
    [[ -z $(find "$work" -name '.derirazazevu-*') ]] || fail "$what: a temporary file was left"
    echo "$status"
}

# Every thread wants a stack far larger than the address space allows, so
# none can be started: the run goes on without them.
limited "no threads" --stack=$((64 << 30)) --as=$((4 << 30)) >"$work/status"
[[ $(cat "$work/status") == 0 ]] || fail "no threads: the run did not fall back to the calling thread"
# The address space from too small to enough, through the sizes where memory
# runs out on one of the run's threads.
for megabytes in $(seq 20 4 120); do
    limited "$megabytes MiB of address space" --as=$((megabytes * mebibyte)) >/dev/null
done
# A process limit, which root is exempt from: a second account that may run
# one process and no thread more.
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
if [[ $(id -u) -ne 0 ]] || ! id nobody >/dev/null 2>&1; then
    echo "not root, or no second account: the process limit is not tried"
elif ! as_nobody test -x "$cli"; then
    echo "the second account cannot reach the converter: the process limit is not tried"
else
    chmod 755 "$work"
    mkdir -m 777 "$work/nobody"
    chmod 644 "$work/large.elf"
    as_nobody prlimit --nproc=1 "$cli" merge -o "$work/nobody/out.bas" "$work/large.elf" \
        2>/dev/null || fail "one process: exit status $?"
    cmp -s "$work/nobody/out.bas" "$work/reference/out.bas" || fail "one process: the document differs"
fi
echo "cli limits: ok"
