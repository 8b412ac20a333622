#!/usr/bin/env bash
# The README as a user follows it, its commands run as written: the help it
# shows, the compile line (the same flags in the README, the manual page,
# build.sh and the Makefile), make in a copy of examples/ as a fresh clone has it, the
# worked example's program taking its block with --into, and the prebuilt
# ELF file still what checksum.c compiles to.
# Usage: readme_commands.sh CLI SOURCE_ROOT
set -euo pipefail
cli=$(realpath "$1")
root=$(realpath "$2")
readme=$root/README.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/run_case.sh"
mkdir "$work/bin"
ln -s "$cli" "$work/bin/derirazazevu-cli"
export PATH="$work/bin:$PATH"

# readme_block LINE: the fenced block of the README that holds LINE.
readme_block() {
    awk -v wanted="$1" '/^```/ { if (inside && found) exit; inside = !inside; n = 0; next }
        inside { lines[++n] = $0; if ($0 == wanted) found = 1 }
        END { if (found) for (i = 1; i <= n; i++) print lines[i] }' "$readme"
}

# The help the README shows is the converter's.
[[ $(readme_block "Usage: derirazazevu-cli [OPTION]... MODE INPUT") == "$(derirazazevu-cli --help)" ]] ||
    fail "README: the help differs from --help: $(diff <(readme_block \
        "Usage: derirazazevu-cli [OPTION]... MODE INPUT") <(derirazazevu-cli --help) | head -5)"

# The words of a command line, its continuation lines joined, one a line.
words() { sed -e 's/\\$//' | tr -s ' \n' '\n\n' | sed '/^$/d'; }

compile_line=$(readme_block "derirazazevu-cli merge --cfunction -o prog.bas prog.elf" |
    grep -v '^derirazazevu-cli')
[[ -n $compile_line ]] || fail "README: no compile line"
readme_flags=$(words <<<"$compile_line")

page_flags=$(awk '/^\.EX/ { ex = 1; next } /^\.EE/ { ex = 0 } ex' "$root/docs/derirazazevu-cli.1" |
    sed -e 's/\\-/-/g' -e 's/\\e$/\\/' |
    awk '/^mipsel-linux-gnu-gcc/ { on = 1 } on { print } on && !/\\$/ { exit }' | words)
build_flags=$(awk '/^mipsel-linux-gnu-gcc/ { on = 1 } on { print } on && !/\\$/ { exit }' \
    "$root/examples/build.sh" | sed 's/checksum/prog/g' | words)
mkdir "$work/flags" && touch "$work/flags/prog.c"
make_flags=$(make -s -n -C "$work/flags" -f "$root/examples/Makefile" prog.elf | words)
for source in "manual page:$page_flags" "examples/build.sh:$build_flags" \
    "examples/Makefile:$make_flags"; do
    [[ ${source#*:} == "$readme_flags" ]] ||
        fail "${source%%:*} compiles otherwise than the README:" \
            "$(diff <(echo "$readme_flags") <(echo "${source#*:}") | tr '\n' ' ')"
done

# The compile line as written, on the example's C file.
mkdir "$work/line"
cp "$root/examples/checksum.c" "$work/line/prog.c"
(cd "$work/line" && bash -euo pipefail <<<"$(readme_block "$(head -1 <<<"$compile_line")")") \
    >"$work/out" 2>&1 || fail "the README's compile line: $(cat "$work/out")"
[[ ! -s $work/out ]] || fail "the README's compile line printed: $(cat "$work/out")"
derirazazevu-cli merge --cfunction -n prog "$root/examples/prebuilt/checksum.elf" >"$work/prebuilt.bas"
cmp -s "$work/line/prog.bas" "$work/prebuilt.bas" ||
    fail "examples/prebuilt/checksum.elf is not what checksum.c compiles to"

# The example's document after its date line, as make and build.sh name it.
example_block=$(tail -n +2 "$work/prebuilt.bas" | sed 's/^CFUNCTION prog/CFUNCTION checksum/')

# make in a copy of examples/ as a clone leaves it: the C file and no ELF.
examples=$work/clone/examples
mkdir -p "$examples"
cp -r "$root/examples/." "$examples"
rm -f "$examples"/*.elf "$examples"/*.bas
make_block=$(readme_block "make PROGRAM=name             # name.elf from name.c, then name.bas")
[[ -n $make_block ]] || fail "README: no make block"
cp "$examples/checksum.c" "$examples/name.c"
folder=$work/clone
while read -r line; do
    case $line in
    "make send"*) continue ;; # no board here
    "cd examples") folder=$examples && continue ;;
    esac
    (cd "$folder" && eval "$line") >"$work/out" 2>&1 || fail "$line: $(cat "$work/out")"
    case $line in
    "make "*"# checksum.elf"*)
        [[ -e $examples/checksum.elf ]] || fail "make compiled no checksum.elf"
        [[ $(tail -n +2 "$examples/checksum.bas") == "$example_block" ]] ||
            fail "make: checksum.bas is not the example's block"
        ;;
    "make PROGRAM=name"*)
        [[ -e $examples/name.elf && -e $examples/name.bas ]] || fail "make PROGRAM=name made no name.bas"
        ;;
    "make check"*)
        ! grep -q warning "$work/out" || fail "make check warned: $(cat "$work/out")"
        ;;
    "make clean"*)
        [[ ! -e $examples/checksum.elf && ! -e $examples/checksum.bas ]] ||
            fail "make clean left the example's files"
        ;;
    esac
done <<<"$make_block"

# examples/build.sh builds and converts the same.
"$examples/build.sh" >"$work/out" 2>&1 || fail "build.sh: $(cat "$work/out")"
[[ $(tail -n +2 "$examples/checksum.bas") == "$example_block" ]] ||
    fail "build.sh: checksum.bas is not the example's block"

# The worked example: the program with its block pasted in and the types
# written after the name, then --into as written keeps the header line.
program=$(readme_block "sum = checksum(\"Hello, board\", 0)")
[[ -n $program ]] || fail "README: no worked example"
words_of_block=$(tr -d '\r' <"$examples/checksum.bas" | sed -n '/^CFUNCTION checksum/,/^END CFUNCTION/p' | sed '1d;$d')
WORDS=$words_of_block awk '/^    \.\.\.$/ { next } /^    [0-9A-F]+$/ { print ENVIRON["WORDS"]; next } { print }' \
    <<<"$program" | sed 's/$/\r/' >"$examples/hello.bas"
into=$(grep -x 'derirazazevu-cli merge --cfunction --into hello.bas checksum.elf' "$readme") ||
    fail "README: no --into line for the worked example"
(cd "$examples" && eval "$into") >"$work/out" 2>&1 || fail "$into: $(cat "$work/out")"
grep -q '^derirazazevu-cli: hello.bas: unchanged CFUNCTION checksum (lines ' "$work/out" ||
    fail "$into: $(cat "$work/out")"
grep -qx $'CFUNCTION checksum string, integer\r' "$examples/hello.bas" ||
    fail "--into did not keep the header line"
echo "the README's commands run as written"
