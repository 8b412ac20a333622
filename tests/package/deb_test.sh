#!/usr/bin/env bash
# The .deb as a user gets it: its control fields, its files (the same as the
# .tar.gz holds), the converter run from a scratch root it is extracted into,
# and, as root, installed with dpkg and removed again.
# Usage: deb_test.sh PACKAGES_FOLDER FIXTURES
set -euo pipefail
dist=$1
fixtures=$2
source "$(dirname "${BASH_SOURCE[0]}")/conversion_check.sh"
work=$(mktemp -d "$dist/deb-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
debs=("$dist"/*.deb)
tars=("$dist"/*.tar.gz)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "not one .deb in $dist"
[[ ${#tars[@]} -eq 1 && -f ${tars[0]} ]] || fail "not one .tar.gz in $dist"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == derirazazevu ]] || fail "Package is $(field Package)"
[[ $(field Section) == devel ]] || fail "Section is $(field Section)"
[[ $(field Maintainer) =~ ^.+\ \<.+@.+\>$ ]] || fail "Maintainer is $(field Maintainer)"
[[ $(field Depends) == *"libc6 "* ]] || fail "Depends ($(field Depends)) lacks libc6"
# The C++ runtime is linked in, for a faster start.
[[ $(field Depends) != *libstdc++* ]] || fail "Depends ($(field Depends)) names libstdc++"
[[ $(field Description | wc -l) -gt 2 ]] || fail "the Description has no long part"
# The completion does nothing without bash-completion.
[[ $(field Recommends) == *bash-completion* ]] || fail "Recommends ($(field Recommends)) lacks bash-completion"

root="$work/root"
dpkg-deb -x "$deb" "$root"
files=(usr/bin/derirazazevu-cli usr/share/man/man1/derirazazevu-cli.1.gz
    usr/share/doc/derirazazevu/README.md usr/share/doc/derirazazevu/LICENSE
    usr/share/doc/derirazazevu/copyright usr/share/doc/derirazazevu/changelog.gz
    usr/share/doc/derirazazevu/examples/checksum.c usr/share/doc/derirazazevu/examples/Makefile
    usr/share/doc/derirazazevu/examples/build.sh
    usr/share/bash-completion/completions/derirazazevu-cli)
diff <(printf '%s\n' "${files[@]}" | sort) <(cd "$root" && find . -type f | sed 's|^\./||' | sort) ||
    fail "the .deb holds other files than expected (<: missing, >: extra)"
# The changelog is the one place besides project(VERSION) with the version.
zcat "$root/usr/share/doc/derirazazevu/changelog.gz" | head -1 | grep -qF "derirazazevu ($(field Version))" ||
    fail "packaging/changelog does not begin with version $(field Version)"
diff <(cd "$root/usr" && find . -type f | sort) \
    <(tar -tzf "${tars[0]}" | grep -v '/$' | sed 's|^[^/]*/|./|' | sort) ||
    fail "the .tar.gz and the .deb hold different files"

completion=$root/usr/share/bash-completion/completions/derirazazevu-cli
modes=$(bash -c 'source "$1"; COMP_WORDS=(derirazazevu-cli ""); COMP_CWORD=1; _derirazazevu_cli
    echo "${COMPREPLY[*]}"' - "$completion")
[[ $modes == "join merge send" ]] || fail "the completion offers '$modes' for the mode"
check_conversion "$work/extracted" "$fixtures" "$root/usr/bin/derirazazevu-cli"
echo "the converter extracted from the .deb converts calls.elf"

if [[ $(id -u) -ne 0 ]]; then
    echo "not root: dpkg -i left out"
    exit 0
fi
# One run at a time, whichever tree it comes from, installs and removes it.
exec 9>/tmp/derirazazevu-dpkg-test.lock
flock 9
status=$(dpkg-query -W -f='${db:Status-Status}' derirazazevu 2>/dev/null || true)
if [[ -n $status && $status != not-installed ]]; then
    echo "derirazazevu is on this machine already ($status): dpkg -i left out, the machine stays as it is"
    exit 0
fi

# dpkg, waiting while apt or dpkg elsewhere holds its lock.
run_dpkg() {
    for _ in $(seq 300); do
        dpkg "$@" </dev/null >"$work/dpkg.log" 2>&1 && return 0
        grep -qi lock "$work/dpkg.log" || fail "dpkg $*: $(cat "$work/dpkg.log")"
        sleep 1
    done
    fail "dpkg $*: $(cat "$work/dpkg.log")"
}

# The installed example, copied and built as the installed README says, its
# block converted without a warning.
example_as_the_readme_says() {
    local readme=/usr/share/doc/derirazazevu/README.md line
    # grep reads the whole README: stopping at the first match would end sed
    # by SIGPIPE, which pipefail takes for a failure whenever sed was slower.
    line=$(sed 's/^ *//' "$readme" |
        grep -x 'cp -r /usr/share/doc/derirazazevu/examples checksum && cd checksum && make') ||
        fail "the installed README gives no way to build the example"
    line=${line%%$'\n'*}
    if ! command -v mipsel-linux-gnu-gcc >/dev/null || ! command -v make >/dev/null; then
        echo "no cross compiler or make: the installed example is not built"
        return
    fi
    (cd "$work" && eval "$line") >"$work/example.log" 2>&1 ||
        fail "$line: $(cat "$work/example.log")"
    grep -q warning "$work/example.log" && fail "$line: $(cat "$work/example.log")"
    tr -d '\r' <"$work/checksum/checksum.bas" | grep -qx 'CFUNCTION checksum' ||
        fail "$line: checksum.bas holds no CFUNCTION checksum"
    echo "the installed example builds and converts as the README says"
}

trap 'dpkg --purge derirazazevu >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
run_dpkg -i "$deb"
check_conversion "$work/installed" "$fixtures" derirazazevu-cli
[[ $(command -v derirazazevu-cli) == /usr/bin/derirazazevu-cli ]] ||
    fail "derirazazevu-cli is not /usr/bin/derirazazevu-cli"
[[ -f /usr/share/bash-completion/completions/derirazazevu-cli ]] ||
    fail "the bash completion is not where bash-completion looks for it"
example_as_the_readme_says
run_dpkg --purge derirazazevu
[[ ! -e /usr/bin/derirazazevu-cli && ! -e /usr/share/doc/derirazazevu &&
    ! -e /usr/share/bash-completion/completions/derirazazevu-cli ]] ||
    fail "dpkg --purge left files behind"
echo "installed with dpkg -i, converted calls.elf, removed"
