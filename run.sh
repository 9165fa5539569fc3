#!/usr/bin/env bash
# Installs what is missing, builds, and runs echo-test against the simulated
# board. Arguments go to echo-test (try --help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh $(grep -v '^#' scripts/packages.txt)
# A tree of its own: test.sh configures build/ with other options. Neither
# the tests nor the benchmarks: running the program needs neither library.
program=build-run/platform/linux/echo-test
[ -x "$program" ] || echo "building echo-test (first run takes a minute)..." >&2
mkdir -p build-run
if ! { cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DECHO_TESTS=OFF -DECHO_BENCH=OFF &&
    cmake --build build-run -j"$(nproc)" --target echo-test; } >build-run/build.log 2>&1; then
    cat build-run/build.log >&2
    echo "run.sh: building echo-test failed (above, and in build-run/build.log)" >&2
    exit 1
fi
exec "$program" "$@"
