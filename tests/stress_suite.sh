#!/usr/bin/env bash
# The suite's verdict on a busy machine: builds as ./test.sh does, then runs
# the main build's whole suite at -j4 while stress-ng keeps two cores busy
# (a plain busy loop per core where stress-ng is missing). Not part of
# ./test.sh: it loads the machine on purpose and takes a while.
# usage: tests/stress_suite.sh [CTEST-ARGUMENTS...]   (e.g. -R qemu_)
set -euo pipefail
cd "$(dirname "$0")/.."
log=build/stress-suite.log

scripts/ensure-packages.sh --to-test
# The unit tests too, which ./test.sh runs in its sanitizers' build only.
scripts/configure-build.sh -DECHO_UNIT_TESTS=ON >/dev/null
if ! cmake --build build -j"$(nproc)" >build/stress-build.log 2>&1; then
    grep -E -A5 'error|Error' build/stress-build.log | head -n 60 >&2
    echo "stress_suite.sh: the build failed; all of it is in build/stress-build.log" >&2
    exit 1
fi

load=()
stop_load() {
    local pid
    for pid in "${load[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${load[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
}
trap stop_load EXIT
if command -v stress-ng >/dev/null; then
    stress-ng --cpu 2 --quiet &
    load+=($!)
    what="stress-ng --cpu 2"
else
    for _ in 1 2; do
        bash -c 'while :; do :; done' &
        load+=($!)
    done
    what="two busy loops"
fi

echo "the suite at -j4 beside $what; load average before: $(cut -d ' ' -f 1-3 /proc/loadavg)"
started=$SECONDS
status=0
ctest --test-dir build -j4 --output-on-failure -LE measure "$@" >"$log" 2>&1 || status=$?
# The load average a minute before the end, while the load still ran.
echo "load average near the end: $(cut -d ' ' -f 1-3 /proc/loadavg); took $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
if [ "$status" -ne 0 ]; then
    sed -n '/tests passed/,$p' "$log"
    echo "stress_suite.sh: failures under load; each test's output is in $log" >&2
    exit 1
fi
grep 'tests passed' "$log"
