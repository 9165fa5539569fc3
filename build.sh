#!/usr/bin/env bash
# Installs what is missing and builds every bench program and the bare PC's
# images into build/, without the tests and benchmarks: neither GoogleTest
# nor Google Benchmark is needed. The programs land in build/platform/linux,
# the images (NAME.elf, NAME.iso, bench.img) in build/platform/baremetal.
# Arguments go to cmake where it configures build/ (-DBENCH_PROGRAM_DIRS=...).
# ./test.sh builds the same tree with the tests and benchmarks as well.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh --to-build
log=build/build-programs.log
mkdir -p build
failed() {
    cat "$log" >&2
    echo "build.sh: $1 failed (above, and in $log)" >&2
    exit 1
}
started=$SECONDS
# Whether the tests are built is left as the tree has it: off in a new
# tree, on once ./test.sh has asked for them. Compiled through ccache, which
# reuses what another tree of the same sources compiled.
echo "build.sh: configuring build/" >&2
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DECHO_BAREMETAL=ON -DECHO_CCACHE=ON \
    -DCMAKE_RULE_MESSAGES=OFF "$@" >"$log" 2>&1 || failed "configuring build/"
echo "build.sh: compiling the programs and images, $(nproc) at a time (minutes the first time)" >&2
cmake --build build -j"$(nproc)" >>"$log" 2>&1 || failed "building build/"
programs=$(find build/platform/linux -maxdepth 1 -type f -perm -u+x -printf '%f\n' | sort | paste -sd ' ')
images=$(find build/platform/baremetal -maxdepth 1 \( -name '*.iso' -o -name '*.img' \) -printf '%f\n' | sort | paste -sd ' ')
echo "build.sh: built in $((SECONDS - started)) s" >&2
echo "build/platform/linux: $programs"
echo "build/platform/baremetal: $images"
