#!/usr/bin/env bash
# ./build.sh, as the README shows it, in a fresh copy of the project on a
# machine without GoogleTest or Google Benchmark (CMake told to find
# neither): every bench program and image is built into build/, no test,
# and a program built runs. Through ccache, as the suite's build compiles:
# what it compiled is reused.
# usage: tests/build_sh_test.sh SOURCE
set -u
source_dir=$(cd "${1:?path to the project}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/lib.sh"

mkdir "$work/src"
tar -C "$source_dir" --exclude=./build --exclude='./build-*' --exclude=./.git --exclude=./.cache -cf - . | tar -C "$work/src" -xf -
(cd "$work/src" && ./build.sh -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON) \
    >"$work/out" 2>"$work/err" </dev/null
status=$?
check "./build.sh without GoogleTest and Google Benchmark: exit status" 0 "$status"
[ "$status" -eq 0 ] || tail -n 30 "$work/err"
build=$work/src/build
check "what it built, as it says" \
    "build/platform/linux: board-shell dio-walk echo-test frequency-meter|build/platform/baremetal: bench.img board-shell.iso dio-walk.iso echo-test.iso" \
    "$(paste -sd '|' "$work/out")"
missing=()
for file in platform/linux/{echo-test,dio-walk,board-shell,frequency-meter} \
    platform/baremetal/{echo-test,dio-walk,board-shell,frequency-meter}.elf \
    platform/baremetal/{echo-test,dio-walk,board-shell}.iso platform/baremetal/bench.img; do
    [ -s "$build/$file" ] || missing+=("$file")
done
check "every program and image in build/" "" "${missing[*]}"
check "no test configured, nor benchmark" "no|no" \
    "$([ -e "$build/tests" ] && echo yes || echo no)|$([ -e "$build/bench" ] && echo yes || echo no)"

"$build/platform/linux/frequency-meter" --wire out0:pa0 -- 100 10 >"$work/meter" 2>&1
check "frequency-meter built runs: exit status" 0 $?
check "... and measures" "100 rising edges in 10 ms: 10000 Hz" "$(tr -d '\r' <"$work/meter")"

if [ "$failures" -ne 0 ]; then
    echo "build.sh: $failures of $checks checks failed"
    exit 1
fi
echo "build.sh: $checks checks passed"
