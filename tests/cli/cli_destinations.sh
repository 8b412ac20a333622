#!/usr/bin/env bash
# The built converter against destinations that are not what they seem: the
# input itself on standard input, names of folders, FIFOs and devices, a
# path at the system's length limit, another user's link in a shared folder.
# Each is refused before anything is written, or written where it was asked.
set -euo pipefail
cli=$1
fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/run_case.sh"
leaves=$fixtures/leaves.elf
take_reference "$cli" join "$leaves"
cd "$work"

# Standard input is compared with the destination as a named input is.
cp "$leaves" "$work/s.elf"
input_as_output() { "$cli" merge - -o "$work/s.elf" <"$work/s.elf"; }
input_as_program() { "$cli" merge - --into "$work/s.elf" <"$work/s.elf"; }
run_case "standard input as the destination" 1 \
    "derirazazevu-cli: -: the destination $work/s.elf is this very file" "$work/s.elf" kept \
    input_as_output
run_case "standard input as the program" 1 \
    "derirazazevu-cli: -: the destination $work/s.elf is this very file" "$work/s.elf" kept \
    input_as_program

# A folder, a FIFO or a device keeps its name and is refused; a FIFO is not
# opened, which would wait for a writer for ever.
mkfifo "$work/prog.fifo"
run_case "-o ./" 1 "derirazazevu-cli: ./: not written: Is a directory" "$work/.bas" absent \
    "$cli" join -o ./ "$leaves"
run_case "-o a folder that is not there yet" 1 \
    "derirazazevu-cli: new/: not written: No such file or directory" "$work/new/.bas" absent \
    "$cli" join -o new/ "$leaves"
run_case "-o /dev/null" 1 "derirazazevu-cli: /dev/null: not written: not a regular file" \
    /dev/null.bas absent "$cli" join -o /dev/null "$leaves"
run_case "--into a FIFO" 1 "derirazazevu-cli: $work/prog.fifo: not a regular file" \
    "$work/prog.fifo.bas" absent timeout 20 "$cli" join --into "$work/prog.fifo" "$leaves"
run_case "--into a device" 1 "derirazazevu-cli: /dev/zero: not a regular file" \
    /dev/zero.bas absent timeout 20 "$cli" join --into /dev/zero "$leaves"
# Standard output under its other names is written as standard output,
# wherever it leads; standard input is no destination. Neither gets a new
# file in /dev, nor does any name there.
to_standard_output() { "$cli" join -o /dev/stdout "$leaves" >"$work/redirected.bas"; }
run_case "-o /dev/stdout, redirected to a file" 0 "" "$work/redirected.bas" document \
    to_standard_output
through_a_pipe() { "$cli" join -o /dev/fd/1 "$leaves" | cat >"$work/piped.bas"; }
run_case "-o /dev/fd/1 into a pipe" 0 "" "$work/piped.bas" document through_a_pipe
echo old >"$work/standard-input"
to_standard_input() { "$cli" join -o /dev/stdin "$leaves" <"$work/standard-input"; }
run_case "-o /dev/stdin, read from a file" 1 \
    "derirazazevu-cli: /dev/stdin: not written: standard input, not a destination" \
    "$work/standard-input" kept to_standard_input
watch_standard_output() { "$cli" join --watch -o /dev/stdout "$leaves" >"$work/watched.bas"; }
: >"$work/watched.bas"
run_case "--watch -o /dev/stdout" 2 \
    "derirazazevu-cli: --watch needs -o FILE or --into PROGRAM"$'\n'"Try 'derirazazevu-cli --help' for more information." \
    "$work/watched.bas" kept watch_standard_output
[[ ! -e /dev/stdout.bas && ! -e /dev/stdin.bas && ! -e /dev/fd/1.bas ]] ||
    fail "a file was made in /dev"

# Only "/" separates on POSIX: the file part holds a ".", so nothing is
# appended.
run_case "a backslash in the name" 0 "" "$work/a.b\\c" document "$cli" join -o 'a.b\c' "$leaves"
[[ ! -e $work/a.b\\c.bas ]] || fail "a backslash in the name: .bas was appended"

# An existing destination whose path is 4,091 bytes long, a few short of the
# system's limit, is replaced: the temporary name beside it, longer than its
# own name, does not count.
folder=$work
while ((${#folder} < 4085 - 201)); do
    folder=$folder/$(printf 'd%.0s' {1..200})
done
folder=$folder/$(printf 'e%.0s' $(seq $((4085 - ${#folder} - 1))))
mkdir -p "$folder"
long=$folder/a.bas
((${#long} == 4091)) || fail "the long path is ${#long} bytes"
echo old >"$long"
run_case "a destination at 4,091 bytes" 0 "" "$long" document "$cli" join -o "$long" "$leaves"
rm -rf "${long%/*}"

# Another user's link in a folder anyone may write to (a sticky /tmp) is
# refused, as the kernel itself refuses to follow it; one's own is followed.
if [[ $(id -u) -ne 0 ]] || ! id nobody >/dev/null 2>&1; then
    echo "not root, or no second account: the shared folder's links are not tried"
else
    mkdir -m 1777 "$work/shared"
    mkdir -m 700 "$work/private"
    echo secret >"$work/private/file"
    ln -s "$work/private/file" "$work/shared/out.bas"
    chown -h nobody "$work/shared/out.bas"
    run_case "another user's link in a shared folder" 1 \
        "derirazazevu-cli: $work/shared/out.bas: not written: a symbolic link of another user in a folder that anyone may write to; it is not followed" \
        "$work/private/file" kept "$cli" join -o "$work/shared/out.bas" "$leaves"
    # A link to a folder is another user's way in as well, wherever it
    # stands in the path.
    mkdir -m 700 "$work/private/folder"
    echo secret >"$work/private/folder/secret.bas"
    ln -s "$work/private/folder" "$work/shared/folder"
    chown -h nobody "$work/shared/folder"
    for path in shared/folder/secret.bas shared/folder/../folder/secret.bas; do
        run_case "another user's link to a folder, in $path" 1 \
            "derirazazevu-cli: $work/$path: not written: a symbolic link of another user in a folder that anyone may write to; it is not followed" \
            "$work/private/folder/secret.bas" kept "$cli" join -o "$work/$path" "$leaves"
    done
    chown -h root "$work/shared/out.bas"
    run_case "one's own link in a shared folder" 0 "" "$work/private/file" document \
        "$cli" join -o "$work/shared/out.bas" "$leaves"
fi
# A replaced file keeps its list of access rights and its extended
# attributes: its group, whose mode bits show the list's mask, gains nothing.
echo old >"$work/listed.bas"
if setfacl -m u:daemon:rw-,g::r--,m::rw- "$work/listed.bas" 2>/dev/null &&
    setfattr -n user.note -v kept "$work/listed.bas" 2>/dev/null; then
    rights=$(getfacl -cp "$work/listed.bas")
    run_case "a file with a list of access rights" 0 "" "$work/listed.bas" document \
        "$cli" join -o "$work/listed.bas" "$leaves"
    [[ $(getfacl -cp "$work/listed.bas") == "$rights" ]] ||
        fail "access rights: $(getfacl -cp "$work/listed.bas"), not $rights"
    [[ $(getfattr --absolute-names --only-values -n user.note "$work/listed.bas") == kept ]] ||
        fail "the extended attribute was not kept"
else
    echo "no access lists or extended attributes here: they are not tried"
fi
echo "cli destinations: ok"
