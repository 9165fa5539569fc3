#!/usr/bin/env bash
# Installs what is missing, builds, and runs echo-test against the simulated
# board. Arguments go to echo-test (try --help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh $(grep -v '^#' scripts/packages.txt)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target echo-test >/dev/null
exec build/platform/linux/echo-test "$@"
