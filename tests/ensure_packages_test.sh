#!/usr/bin/env bash
# scripts/ensure-packages.sh against stand-ins for dpkg, dpkg-query, apt-get
# and sudo on PATH: a package counts as there only when dpkg's status is
# "install ok installed"; one removed but not purged (its configuration
# left, which "dpkg -s" still answers for) is installed again.
# usage: tests/ensure_packages_test.sh [REPOSITORY_ROOT]
set -u
root=${1:-$(dirname "$0")/..}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/lib.sh"

# The packages' states, one "NAME STATUS" a line, as dpkg would know them.
mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
# dpkg-query -W -f=FORMAT NAME
name=${!#}
status=$(awk -v n="$name" '$1 == n { $1 = ""; sub(/^ /, ""); print }' "$STATES")
[ -n "$status" ] || { echo "dpkg-query: no packages found matching $name" >&2; exit 1; }
case $2 in
*Status*) printf '%s' "$status" ;;
*Version*) printf '1.0' ;;
esac
EOF
cat >"$work/bin/dpkg" <<'EOF'
#!/usr/bin/env bash
# dpkg -s NAME: answers for any package dpkg still knows, removed or not.
grep -q "^${!#} " "$STATES"
EOF
cat >"$work/bin/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "apt-get $*" >>"$CALLS"
if [ "$1" = install ]; then
    for word in "$@"; do
        [[ $word == -* || $word == install ]] || sed -i "s/^$word .*/$word install ok installed/" "$STATES"
    done
fi
EOF
printf '#!/usr/bin/env bash\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin"/*
export STATES=$work/states CALLS=$work/calls PATH=$work/bin:$PATH

# Each row: the states before | the packages asked for | what apt-get installs
cases=(
    "kept:install ok installed|kept|"
    "gone:deinstall ok config-files|gone|gone"
    "kept:install ok installed,gone:deinstall ok config-files|kept gone|gone"
    "half:install ok half-configured|half|half"
)
for case in "${cases[@]}"; do
    IFS='|' read -r states asked installs <<<"$case"
    tr ',' '\n' <<<"$states" | sed 's/:/ /' >"$STATES"
    : >"$CALLS"
    # shellcheck disable=SC2086  # the packages are words
    "$root/scripts/ensure-packages.sh" $asked >"$work/out" 2>&1
    check "$asked: exit status" 0 $?
    check "$asked: installed" "$installs" "$(grep -o 'install .*' "$CALLS" | awk '{ print $NF }' | paste -sd ' ')"
    check "$asked: one line per package installed" "$(for p in $installs; do echo "installed $p 1.0"; done)" "$(cat "$work/out")"
done

# The lists: --to-run asks for what building and running need, --to-test
# for that and the tests' packages too; never a comment.
for list in "--to-run|cmake|clang" "--to-test|cmake clang|"; do
    IFS='|' read -r option listed unlisted <<<"$list"
    : >"$STATES"
    : >"$CALLS"
    "$root/scripts/ensure-packages.sh" "$option" >"$work/out" 2>&1
    check "$option: exit status" 0 $?
    asked=" $(grep -o 'install .*' "$CALLS" | sed 's/^install -y -qq --no-install-recommends//') "
    for package in $listed; do
        check "$option: $package asked for" yes "$([[ $asked == *" $package "* ]] && echo yes || echo no)"
    done
    for package in $unlisted '#'; do
        check "$option: nothing starting with $package" no "$([[ $asked == *" $package"* ]] && echo yes || echo no)"
    done
done

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "ensure-packages.sh: $checks checks passed"
