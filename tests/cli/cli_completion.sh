#!/usr/bin/env bash
# The bash completion against the converter: every option --help lists is
# offered, and each place on the command line gets its own kind of word.
# Usage: cli_completion.sh CLI COMPLETION
set -euo pipefail
cli=$(realpath "$1")
source "$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
cd "$work"
mkdir build
touch prog.elf notes.txt game.bas build/app.elf

# offered WORDS...: what the completion offers for the command line WORDS,
# the last being the word under the cursor, one a line and sorted.
offered() {
    COMP_WORDS=(derirazazevu-cli "$@")
    COMP_CWORD=${#COMP_WORDS[@]}
    ((COMP_CWORD--))
    _derirazazevu_cli 2>/dev/null
    ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() {
    local want=$1
    shift
    local got
    got=$(offered "$@" | tr '\n' ' ')
    if [[ $got != "$want" ]]; then
        echo "FAILED: derirazazevu-cli $*<TAB> offers '$got', not '$want'" >&2
        status=1
    fi
}

expect "join merge send " ""
expect "build prog.elf " join ""
expect "build prog.elf " merge -o x.bas ""
expect "build game.bas " send ""
expect "build game.bas " join -o ""
expect "build game.bas " join prog.elf --into ""
expect "--port " send game.bas --po
# What the line holds already is not offered again.
expect "" send game.bas ""
expect "" join prog.elf -o x.bas ""
expect "" join --quiet --qu
expect "" join -o x.bas --outp
expect "--strict " join --check --st
expect "" merge --strict=1 --stri
expect "--quiet " join --qu
expect "115200 " send game.bas --baud 115
expect "" send game.bas --receive-command ""
expect "$(ls -d /dev/ttyS* 2>/dev/null | sort | tr '\n' ' ')" send game.bas --port /dev/ttyS

# The names in the option rows of --help ("  -o, --output=FILE   ...").
listed=$("$cli" --help | grep -E '^  (-[A-Za-z0-9], |    )--' |
    sed -E -e 's/^ +//' -e 's/  .*//' -e 's/=[^ ]*//' | tr ',' '\n' | sed 's/^ *//')
[[ -n $listed ]] || { echo "FAILED: found no options in --help" >&2; exit 1; }
conversion_only="-o --output --into -n --name --cfunction -v --verbose -q --quiet --strict --check
    --all-warnings --watch --send"
for mode in join send; do
    all=" $(offered "$mode" - | tr '\n' ' ') "
    for option in $listed; do
        if [[ $mode == join && $option == --port ]] ||
            [[ $mode == send && " $(echo $conversion_only) " == *" $option "* ]]; then
            continue
        fi
        if [[ $all != *" $option "* ]]; then
            echo "FAILED: $mode: --help lists $option, which the completion does not offer" >&2
            status=1
        fi
    done
done
exit $status
