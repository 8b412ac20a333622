#!/usr/bin/env bash
# The Windows ZIP as a user unpacks it: nothing in it but the two programs,
# the README and the licence; the converter run from there on a fixture; the
# version resource of both programs.
# Usage: zip_test.sh WINE UNPACKED FIXTURES VERSION_RESOURCE_EXE VERSION COPYRIGHT
set -euo pipefail
wine=$1
unpacked=$2
fixtures=$3
reader=$4
version=$5
copyright=$6
source "$(dirname "${BASH_SOURCE[0]}")/conversion_check.sh"
work=$(mktemp -d "$(dirname "$unpacked")/../zip-test.XXXXXX")
top=$(basename "$unpacked")
trap 'rm -rf "$work"' EXIT

files=(bin/DeriraZazevu.exe bin/derirazazevu-cli.exe
    share/doc/derirazazevu/README.txt share/doc/derirazazevu/LICENSE.txt)
diff <(printf "$top/%s\n" "${files[@]}" | sort) \
    <(cd "$unpacked/.." && find . -type f | sed 's|^\./||' | sort) ||
    fail "the ZIP holds other files than expected (<: missing, >: extra)"

cd "$unpacked"
check_conversion "$work" "$fixtures" "$wine" "$unpacked/bin/derirazazevu-cli.exe"
echo "the converter unpacked from the ZIP converts calls.elf"

for exe in DeriraZazevu.exe derirazazevu-cli.exe; do
    resource=$("$wine" "$reader" "bin\\$exe" | tr -d '\r') || fail "$exe: $resource"
    for wanted in "Fixed=$version.0" "FileVersion=$version" "ProductVersion=$version" \
        "ProductName=DeriraZazevu" "LegalCopyright=$copyright"; do
        grep -qxF "$wanted" <<<"$resource" || fail "$exe: no $wanted in its version resource: $resource"
    done
    grep -qE '^FileDescription=.+' <<<"$resource" || fail "$exe: no FileDescription: $resource"
done
echo "both programs carry version $version"
