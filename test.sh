#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the main build, then
# the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh $(grep -hv '^#' scripts/packages.txt scripts/test-packages.txt)
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DECHO_SANITIZE=address,undefined \
    -DECHO_BENCH=OFF -DECHO_BAREMETAL=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE qemu

ctest --test-dir build --output-on-failure -j"$jobs"
