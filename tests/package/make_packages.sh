#!/usr/bin/env bash
# Builds this tree's packages into a fresh folder, as scripts/package does,
# and unpacks the ZIP, if any, into the empty folder FOLDER/unpacked.
# Usage: make_packages.sh CPACK CPACK_CONFIG FOLDER
set -euo pipefail
cpack=$1
config=$2
dist=$3
rm -rf "$dist"
mkdir -p "$dist"
"$cpack" --config "$config" -B "$dist" >"$dist/cpack.log" || {
    cat "$dist/cpack.log" >&2
    exit 1
}
for zip in "$dist"/*.zip; do
    [[ -e $zip ]] || continue
    mkdir "$dist/unpacked"
    (cd "$dist/unpacked" && cmake -E tar xf "$zip")
done
