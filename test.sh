#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and program
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, the console and
# board-shell's script check under libFuzzer, then the whole suite of the
# main build, QEMU runs of the bootable image and of --board direct under a
# Linux kernel included.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh $(grep -hv '^#' scripts/packages.txt scripts/test-packages.txt)
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DECHO_BAREMETAL=ON -DECHO_BENCH=ON >/dev/null
cmake --build build -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DECHO_SANITIZE=address,undefined \
    -DECHO_BENCH=OFF -DECHO_BAREMETAL=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE qemu

# The console under libFuzzer for 20 s, from the seeds kept in the repository;
# what it finds on the way stays in build-fuzz.
cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j"$jobs"
mkdir -p build-fuzz/corpus
if ! timeout 120 build-fuzz/text_console_fuzz -max_total_time=20 -timeout=5 -artifact_prefix=build-fuzz/ \
    build-fuzz/corpus fuzz/corpus/text_console 2>build-fuzz/fuzz.log; then
    tail -n 40 build-fuzz/fuzz.log
    echo "text_console_fuzz failed; the input that did it is build-fuzz/crash-*" >&2
    exit 1
fi
tail -n 1 build-fuzz/fuzz.log

# board-shell's script check under libFuzzer for 20 s, seeded with the
# procedures and the kept seeds.
mkdir -p build-fuzz/shell-corpus
if ! timeout 120 build-fuzz/shell_parser_fuzz -max_total_time=20 -timeout=5 -artifact_prefix=build-fuzz/ \
    build-fuzz/shell-corpus board-shell/procedures fuzz/corpus/shell_parser 2>build-fuzz/shell-fuzz.log; then
    tail -n 40 build-fuzz/shell-fuzz.log
    echo "shell_parser_fuzz failed; the input that did it is build-fuzz/crash-*" >&2
    exit 1
fi
tail -n 1 build-fuzz/shell-fuzz.log

# Last, so its closing line is the run's summary.
ctest --test-dir build --output-on-failure -j"$jobs"
