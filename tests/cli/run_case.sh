# Sourced by the file-system case tables: run_case and what it needs.
# The caller sets work (a scratch folder), takes the expected document with
# take_reference and, where a line of text ends in CR LF (Windows), sets
# line_end=$'\r'.

# The same date line in every run, and file names read as UTF-8.
export SOURCE_DATE_EPOCH=1457168823
export LC_ALL=C.UTF-8

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# take_reference COMMAND...: what COMMAND prints after its date line becomes
# the reference, the document that run_case's "document" expects.
take_reference() {
    reference=$work/reference
    "$@" | tail -n +2 >"$reference"
}

leftovers() { find "$work" -name '.derirazazevu-*' | head -1; }

# run_case NAME STATUS MESSAGE DESTINATION AFTER COMMAND...
#   MESSAGE  the whole of standard error, one line, or "" for none
#   AFTER    kept: the destination's bytes are as before; document: the Join
#            of leaves.elf, whatever its date line; absent: there is none
run_case() {
    local name=$1 status=$2 message=$3 destination=$4 after=$5
    shift 5
    local before=$work/before
    rm -f "$before"
    [[ ! -e $destination ]] || cp "$destination" "$before"
    local got=0
    "$@" 2>"$work/err" || got=$?
    [[ $got -eq $status ]] || fail "$name: exit status $got, not $status ($(cat "$work/err"))"
    if [[ -z $message ]]; then
        [[ ! -s $work/err ]] || fail "$name: standard error: $(cat "$work/err")"
    else
        printf '%s%s\n' "$message" "${line_end:-}" | cmp -s - "$work/err" ||
            fail "$name: standard error: $(cat "$work/err"), not: $message"
    fi
    case $after in
    kept) cmp -s "$before" "$destination" || fail "$name: the destination changed" ;;
    document) tail -n +2 "$destination" | cmp -s - "$reference" ||
        fail "$name: the destination does not hold the document" ;;
    absent) [[ ! -e $destination ]] || fail "$name: $destination was made" ;;
    esac
    [[ -z $(leftovers) ]] || fail "$name: $(leftovers) was left behind"
}

# signal_while_writing SIGNAL WRITING RESET COMMAND...: runs COMMAND in the
# background, each time after RESET, until WRITING (a command given the run's
# process id) holds while it runs, then sends that run SIGNAL and sets status
# to its exit status. Fails when 20 runs all ended before they were caught.
signal_while_writing() {
    local signal=$1 writing=$2 reset=$3 pid
    shift 3
    for _ in $(seq 20); do
        "$reset"
        "$@" 2>/dev/null &
        pid=$!
        while kill -0 "$pid" 2>/dev/null; do
            if "$writing" "$pid" && kill -s "$signal" "$pid" 2>/dev/null; then
                status=0
                wait "$pid" || status=$?
                return
            fi
        done
        wait "$pid" || true
    done
    fail "SIG$signal: the run never was caught writing"
}
