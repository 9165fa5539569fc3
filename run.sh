#!/usr/bin/env bash
# Installs what is missing, builds, and runs echo-test against the simulated
# board. Arguments go to echo-test (try --help). With nothing in the tree
# changed since the last build began, the program starts at once, neither
# the packages nor the build asked again.
set -euo pipefail
cd "$(dirname "$0")"
program=build-run/platform/linux/echo-test
# When the last build that succeeded began: a file of the tree changed,
# added or removed since (its folder changed then) is newer.
stamp=build-run/sources-built
if [ -x "$program" ] && [ -f "$stamp" ] &&
    [ -z "$(find . \( -path './build*' -o -path './.*' \) -prune -o -newer "$stamp" -print -quit)" ]; then
    exec "$program" "$@"
fi
scripts/ensure-packages.sh --to-run
# A tree of its own: test.sh configures build/ with other options. Neither
# the tests nor the benchmarks: running the program needs neither library.
# Through ccache, which reuses what build/ or an earlier build-run/ compiled.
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
touch "$stamp.next"
say "configuring build-run/ (the first time only: each stage says so)"
# No progress lines: they go to the log, and each costs make a cmake process.
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DECHO_TESTS=OFF -DECHO_BENCH=OFF -DECHO_CCACHE=ON \
    -DCMAKE_RULE_MESSAGES=OFF >"$log" 2>&1 || failed "configuring build-run/"
say "compiling echo-test and the code it links, $(nproc) at a time (a few minutes on a busy machine)"
cmake --build build-run -j"$(nproc)" --target echo-test >>"$log" 2>&1 || failed "building echo-test"
mv "$stamp.next" "$stamp"
say "built $program in $((SECONDS - started)) s; starting it"
exec "$program" "$@"
