#!/usr/bin/env bash
# run.sh builds only when the tree changed since its last build began, and
# otherwise starts the program at once: against a stand-in for cmake that
# notes each call and builds a stand-in program, in a copy of run.sh beside
# a small tree. Each case: what was done to the tree, then whether run.sh
# built, and the program's line.
# usage: tests/run_sh_test.sh REPOSITORY_ROOT
set -u
root=$(cd "${1:?repository root}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$root/tests/lib.sh"

tree=$work/tree
mkdir -p "$tree/scripts" "$tree/board" "$work/bin"
cp "$root/run.sh" "$tree/"
printf '# none\n' >"$tree/scripts/packages.txt"
printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/ensure-packages.sh"
chmod +x "$tree/scripts/ensure-packages.sh"
printf 'int a;\n' >"$tree/board/a.cpp"
# cmake: each call a line in CALLS; a build fails while FAIL exists, and
# otherwise writes the program, after editing a source once when EDIT exists
# (an edit made while the build runs).
cat >"$work/bin/cmake" <<'EOF_CMAKE'
#!/usr/bin/env bash
echo "$1" >>"$CALLS"
if [ "$1" = --build ]; then
    [ ! -e "$FAIL" ] || exit 1
    if [ -e "$EDIT" ]; then
        rm "$EDIT"
        # The file system's clock moves in ticks of a few ms: an edit in
        # the tick the build began would not be later.
        until [ board/a.cpp -nt build-run/sources-built.next ]; do touch board/a.cpp; done
    fi
    mkdir -p build-run/platform/linux
    printf '#!/bin/sh\necho "echo-test $*"\n' >build-run/platform/linux/echo-test
    chmod +x build-run/platform/linux/echo-test
fi
EOF_CMAKE
chmod +x "$work/bin/cmake"
export CALLS=$work/calls FAIL=$work/fail EDIT=$work/edit PATH=$work/bin:$PATH

# run_once: run.sh with one argument; "built" or "not built", then its output.
run_once() {
    : >"$CALLS"
    local out
    out=$(cd "$tree" && ./run.sh one 2>/dev/null)
    local status=$?
    if grep -q -- --build "$CALLS"; then printf 'built|'; else printf 'not built|'; fi
    printf '%s|%s' "$status" "$out"
}

cases=$(cat <<'EOF_CASES'
the first run|:|built|0|echo-test one
again, nothing changed|:|not built|0|echo-test one
a source edited|printf 'int b;\n' >>board/a.cpp|built|0|echo-test one
again, nothing changed|:|not built|0|echo-test one
a file added|printf 'x\n' >board/new.h|built|0|echo-test one
a file removed|rm board/new.h|built|0|echo-test one
a change to build-run/ alone|touch build-run/other|not built|0|echo-test one
a source edited and the build failing|touch "$FAIL"; touch board/a.cpp|built|1|
the failure mended, nothing else changed|rm "$FAIL"|built|0|echo-test one
again, nothing changed|:|not built|0|echo-test one
a source edited, and again while it builds|touch "$EDIT"; touch board/a.cpp|built|0|echo-test one
nothing changed since that edit|:|built|0|echo-test one
again, nothing changed|:|not built|0|echo-test one
EOF_CASES
)
# Each change comes once the file system's clock, which moves in ticks of a
# few ms, has passed the last build's start, as any edit by hand does.
while IFS='|' read -r name change built status out; do
    if [ -e "$tree/build-run/sources-built" ]; then
        until [ "$work/probe" -nt "$tree/build-run/sources-built" ]; do touch "$work/probe"; done
    fi
    (cd "$tree" && eval "$change")
    check "$name" "$built|$status|$out" "$(run_once)"
done <<<"$cases"

if [ "$failures" -ne 0 ]; then
    echo "run.sh: $failures of $checks checks failed"
    exit 1
fi
echo "run.sh: $checks checks passed"
