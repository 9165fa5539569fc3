#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and program
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, the console and
# board-shell's script check under libFuzzer, then the rest of the suite in
# the main build: the programs as built to ship, QEMU runs of the bootable
# image and of --board direct under a Linux kernel included. Each test runs
# once, but the programs' own, which run in both builds. Every build
# compiles through ccache, which a fresh clone of the same sources reuses.
# Each stage says in a line what it did; a stage that fails shows all it
# printed (and leaves it in its log) and ends the run.
set -euo pipefail
cd "$(dirname "$0")"
# Debian's own programs first: what ensure-packages.sh installs is what
# runs (a python3 shim, as pyenv puts first, would miss python3-junitparser
# and takes half a CPU second to start).
export PATH=/usr/bin:/bin:$PATH
scripts/ensure-packages.sh --to-test
# The fuzzers' runtime for the clang installed, whichever Debian this is.
scripts/ensure-packages.sh "libclang-rt-$(clang -dumpversion | cut -d . -f 1)-dev"
# GCC's own libstdc++ tests, for the g++ that builds the bare PC's images.
scripts/ensure-packages.sh "gcc-$(g++ -dumpversion | cut -d . -f 1)-source"
jobs=$(nproc)

# What each stage took, wall-clock and CPU (user and system, its children
# included), one line each: where a run's time went.
times=build/stage-times.txt
mkdir -p build
: >"$times"
stage() {  # stage WHAT LOG COMMAND...: COMMAND's output goes to LOG, shown only on failure
    local what=$1 log=$2 TIMEFORMAT="%R s, CPU %U s user %S s system: $1"
    shift 2
    mkdir -p "$(dirname "$log")"
    if ! { time "$@" >"$log" 2>&1; } 2>>"$times"; then
        cat "$log"
        echo "test.sh: $what failed; all it printed is above and in $log" >&2
        exit 1
    fi
}
passed() { grep -E 'tests passed|Total Test time' "$1" | paste -sd ' ' | sed 's/  */ /g'; }

# The unit tests run in the sanitizers' build only. No progress lines in
# the builds' logs: make would print each through a cmake process, a fifth
# of a warm build's time.
quiet=-DCMAKE_RULE_MESSAGES=OFF
stage "configuring build/" build/configure.log scripts/configure-build.sh -DECHO_UNIT_TESTS=OFF "$quiet"
stage "building build/" build/build.log cmake --build build -j"$jobs"
echo "built build/ (programs, bootable images, tests, benchmarks)"

# Compiled by clang, whose AddressSanitizer also watches what a variadic
# function reads, and which compiles this build in three quarters of g++'s
# time; the main build is g++'s.
stage "configuring build-asan/" build-asan/configure.log \
    cmake -S . -B build-asan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DECHO_SANITIZE=address,undefined -DECHO_TESTS=ON -DECHO_BENCH=OFF -DECHO_BAREMETAL=OFF -DECHO_CCACHE=ON "$quiet"
stage "building build-asan/" build-asan/build.log cmake --build build-asan -j"$jobs"
stage "the tests under AddressSanitizer and UndefinedBehaviorSanitizer" build-asan/ctest.log \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE qemu
echo "under ASan and UBSan: $(passed build-asan/ctest.log)"

# The console and board-shell's script check under libFuzzer.
stage "configuring build-fuzz/" build-fuzz/configure.log \
    cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DECHO_CCACHE=ON "$quiet"
stage "building build-fuzz/" build-fuzz/build.log cmake --build build-fuzz -j"$jobs"
# Each fuzzer for a fixed number of runs, so that a busy machine fuzzes as
# much as an idle one, only slower: about 20 CPU seconds each. Both at once,
# one a core: the console from the seeds kept in the repository,
# board-shell's script check from the procedures and the kept seeds. What
# they find on the way stays in build-fuzz. The limits on wall-clock time
# only catch a hang, far above what a loaded machine takes.
fuzz() {  # fuzz NAME RUNS LOG CORPUS...
    local name=$1 runs=$2 log=$3 TIMEFORMAT="%R s, CPU %U s user %S s system: $1"
    shift 3
    { time timeout 900 "build-fuzz/$name" -runs="$runs" -timeout=60 -artifact_prefix=build-fuzz/ "$@" \
        2>"$log"; } 2>>"$times"
}
mkdir -p build-fuzz/corpus build-fuzz/shell-corpus
fuzz text_console_fuzz 150000 build-fuzz/fuzz.log build-fuzz/corpus fuzz/corpus/text_console &
console_fuzz=$!
fuzz shell_parser_fuzz 25000 build-fuzz/shell-fuzz.log build-fuzz/shell-corpus programs/board-shell/procedures \
    fuzz/corpus/shell_parser &
shell_fuzz=$!
for run in "text_console_fuzz $console_fuzz build-fuzz/fuzz.log" "shell_parser_fuzz $shell_fuzz build-fuzz/shell-fuzz.log"; do
    read -r name pid log <<<"$run"
    if ! wait "$pid"; then
        kill "$console_fuzz" "$shell_fuzz" 2>/dev/null || true
        tail -n 40 "$log"
        echo "$name failed; the input that did it is build-fuzz/crash-*" >&2
        exit 1
    fi
    echo "$name: $(tail -n 1 "$log")"
done

# Last, so its closing line is the run's summary.
# The measurements the pages show are left out: many minutes, and on
# demand (ctest --test-dir build -L measure). Two tests a core: many of
# them wait on a guest or a terminal most of the time, and every verdict
# holds on a busy machine (tests/stress_suite.sh).
stage "the whole suite" build/ctest.log ctest --test-dir build --output-on-failure -j$((jobs * 2)) -LE measure
echo "the whole suite: $(passed build/ctest.log)"
