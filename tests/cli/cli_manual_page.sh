#!/usr/bin/env bash
# The manual page against the converter: every option --help lists has an
# entry under OPTIONS, every entry there is an option --help lists, and groff
# formats the page without a warning; the pages SEE ALSO names exist.
# Usage: cli_manual_page.sh CLI PAGE
set -euo pipefail
cli=$1
page=$2
status=0

# From the option rows of --help ("  -o, --output=FILE   ...", "      --into=PROGRAM
# ..."): the names, one per line.
help_options() {
    "$cli" --help | grep -E '^  (-[A-Za-z0-9], |    )--' |
        sed -E -e 's/^ +//' -e 's/  .*//' -e 's/=[^ ]*//' | tr ',' '\n' | sed 's/^ *//'
}

# From the OPTIONS section of the page: the names in each entry's tag, the
# line after ".TP", with the font changes and the escaped hyphens undone.
page_options() {
    awk '/^\.SH/ { in_options = ($0 ~ /^\.SH "?OPTIONS"?$/) }
        in_options && tag { print } { tag = in_options && /^\.TP/ }' "$page" |
        sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' |
        grep -oE '(^|[ ",])-{1,2}[A-Za-z0-9][A-Za-z0-9-]*' | sed 's/^[ ",]*//'
}

listed=$(help_options | sort -u)
documented=$(page_options | sort -u)
[[ -n $listed ]] || { echo "FAILED: found no options in --help" >&2; exit 1; }
while read -r option; do
    [[ -n $option ]] || continue
    echo "FAILED: $option is in --help but not under OPTIONS in $page" >&2
    status=1
done < <(comm -23 <(echo "$listed") <(echo "$documented"))
while read -r option; do
    [[ -n $option ]] || continue
    echo "FAILED: $option is under OPTIONS in $page but not in --help" >&2
    status=1
done < <(comm -13 <(echo "$listed") <(echo "$documented"))

# Each page SEE ALSO names is installed with its program, where the program is.
while read -r name; do
    command -v "$name" >/dev/null || continue
    if ! compgen -G "/usr/share/man/man1/$name.1*" >/dev/null; then
        echo "FAILED: SEE ALSO names $name(1), which is not installed beside $name" >&2
        status=1
    fi
done < <(awk '/^\.SH/ { see = ($0 ~ /SEE ALSO/) } see && /^\.BR / { print $2 }' "$page" |
    sed 's/\\-/-/g')

for device in ps utf8; do
    warnings=$(groff -ww -man -z -T"$device" "$page" 2>&1)
    if [[ -n $warnings ]]; then
        echo "FAILED: groff -ww -man -z -T$device warns:" >&2
        echo "$warnings" >&2
        status=1
    fi
done
exit $status
