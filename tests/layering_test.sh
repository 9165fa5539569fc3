#!/usr/bin/env bash
# The system's own code (board/, app/, console/) is the same source on every
# host: it may include its own headers and the C++ standard library's
# (<cstdint>, never <unistd.h> or <sys/io.h>), nothing of platform/, sim/,
# tests/ or bench/. Every include that breaks this is named.
# usage: tests/layering_test.sh [REPOSITORY_ROOT]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
bad=$(grep -nE '^[[:space:]]*#[[:space:]]*include' board/* app/* console/* |
    grep -vE '#[[:space:]]*include[[:space:]]*("(board|app|console)/[A-Za-z0-9_]+\.h"|<[a-z_]+>)[[:space:]]*(//.*)?$' || true)
checked=$(find board app console -type f | wc -l)
if [ "$checked" -eq 0 ]; then
    echo "FAIL: no files under board/, app/, console/ in $(pwd)"
    exit 1
fi
if [ -n "$bad" ]; then
    echo "FAIL: the system's code includes what is not its own or the standard library's:"
    echo "$bad"
    exit 1
fi
echo "$checked files include only board/, app/, console/ and standard headers"
