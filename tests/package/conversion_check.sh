# Sourced: converts the calls fixture in Merge mode with the converter given
# as a command, in an empty folder, and compares the document with the one
# the end-to-end test expects (its date line fixed by SOURCE_DATE_EPOCH).
#   check_conversion FOLDER FIXTURES COMMAND...

expected_document="$(cd "$(dirname "${BASH_SOURCE[0]}")/../e2e/expected" && pwd)/calls-merge.bas"

check_conversion() {
    local folder=$1 fixtures=$2 expected=$expected_document
    shift 2
    mkdir -p "$folder"
    cp "$fixtures/calls.elf" "$folder/calls.elf"
    (cd "$folder" && SOURCE_DATE_EPOCH=0 "$@" merge calls.elf -o calls.bas) ||
        fail "$* merge calls.elf failed"
    cmp "$expected" "$folder/calls.bas" || fail "$*: calls.bas is not $expected"
}

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
