# shellcheck shell=bash
# Sourced by the shell tests: checks that say what differed, counted, and
# the byte helpers they share. The sourcing script prints its summary and
# exits non-zero when failures is not 0.
failures=0
checks=0

fail() {  # fail NAME [DETAIL...]: one failed check, each detail on a line below
    echo "FAIL: $1"
    shift
    local line
    for line in "$@"; do
        echo "  $line"
    done
    failures=$((failures + 1))
}

check() {  # check NAME EXPECTED ACTUAL
    checks=$((checks + 1))
    if [ "$2" != "$3" ]; then
        fail "$1" "expected: $2" "actual:   $3"
    fi
}

# The bytes of FILE (or standard input) in hex on one line: "41 0d 0a".
hex() { od -An -tx1 -v "$@" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

repeat() {  # repeat TEXT COUNT: TEXT COUNT times, nothing between
    local i
    for ((i = 0; i < $2; ++i)); do printf '%s' "$1"; done
}

written() {  # written FILE: until FILE holds a byte, two minutes at most; false then
    local started=$SECONDS
    until [ -s "$1" ]; do
        [ $((SECONDS - started)) -lt 120 ] || { echo "  waited $((SECONDS - started)) s for a byte in $1"; return 1; }
        sleep 0.05
    done
}
