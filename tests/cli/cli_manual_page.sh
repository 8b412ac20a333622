#!/usr/bin/env bash
# The manual page against the converter: every option --help lists has an
# entry under OPTIONS, every entry there is an option --help lists, and groff
# formats the page without a warning.
# Usage: cli_manual_page.sh CLI PAGE
set -euo pipefail
cli=$1
page=$2
status=0

# From the blocks of --help under a heading ("Options:", or a group's name),
# but for "Positionals:": the names on each option's first line
# ("  -o,--output FILE   ..."), one per line.
help_options() {
    "$cli" --help | awk '/^$/ { in_options = 0 }
        /^[A-Za-z][A-Za-z ]*:$/ { in_options = ($0 != "Positionals:") }
        in_options && /^ +-/ { n = split($1, names, ","); for (i = 1; i <= n; i++) print names[i] }'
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

for device in ps utf8; do
    warnings=$(groff -ww -man -z -T"$device" "$page" 2>&1)
    if [[ -n $warnings ]]; then
        echo "FAILED: groff -ww -man -z -T$device warns:" >&2
        echo "$warnings" >&2
        status=1
    fi
done
exit $status
