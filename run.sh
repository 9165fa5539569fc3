#!/usr/bin/env bash
# Installs what is missing, builds, and runs echo-test against the simulated
# board. Arguments go to echo-test (try --help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh $(grep -v '^#' scripts/packages.txt)
# A tree of its own: test.sh configures build/ with other options.
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-run -j"$(nproc)" --target echo-test >/dev/null
exec build-run/platform/linux/echo-test "$@"
