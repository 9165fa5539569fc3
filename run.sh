#!/usr/bin/env bash
# Installs what is missing, builds, and runs echo-test against the simulated
# board. Arguments go to echo-test (try --help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh --to-run
# A tree of its own: test.sh configures build/ with other options. Neither
# the tests nor the benchmarks: running the program needs neither library.
# Through ccache, which reuses what build/ or an earlier build-run/ compiled.
program=build-run/platform/linux/echo-test
first=false
[ -x "$program" ] || first=true
say() { if $first; then echo "run.sh: $*" >&2; fi; }
log=build-run/build.log
mkdir -p build-run
failed() {
    cat "$log" >&2
    echo "run.sh: $1 failed (above, and in $log)" >&2
    exit 1
}
started=$SECONDS
say "configuring build-run/ (the first time only: each stage says so)"
# No progress lines: they go to the log, and each costs make a cmake process.
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DECHO_TESTS=OFF -DECHO_BENCH=OFF -DECHO_CCACHE=ON \
    -DCMAKE_RULE_MESSAGES=OFF >"$log" 2>&1 || failed "configuring build-run/"
say "compiling echo-test and the code it links, $(nproc) at a time (a few minutes on a busy machine)"
cmake --build build-run -j"$(nproc)" --target echo-test >>"$log" 2>&1 || failed "building echo-test"
say "built $program in $((SECONDS - started)) s; starting it"
exec "$program" "$@"
