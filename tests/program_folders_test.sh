#!/usr/bin/env bash
# Bench programs found by folder: a copy of the project with one more folder
# in programs/, edited nowhere else, and a program kept in a folder of the
# user's own named by -DBENCH_PROGRAM_DIRS, both configured, built and run on
# the simulated board; a folder with no CMakeLists.txt refused by name; an
# entry of another signature refused in its own file.
# Builds only those programs and what they link, in a build of its own
# laid out as the suite's (build/ in the copy), of the suite's build type,
# and through ccache when the suite's build is: what the suite compiled is
# then reused, and only the new programs are compiled afresh. Without
# progress lines, which make would print through a cmake process each.
# usage: tests/program_folders_test.sh (SOURCE, CMAKE, CXX, BUILD_TYPE and
#        CCACHE (ON or OFF) in the environment)
set -u
source_dir=${SOURCE:?path to the project}
cmake=${CMAKE:?cmake}
cxx=${CXX:?the C++ compiler}
build_type=${BUILD_TYPE:-Debug}
ccache=${CCACHE:-OFF}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/lib.sh"

mkdir "$work/src"
tar -C "$source_dir" --exclude='./build*' --exclude=./.git --exclude=./.cache -cf - . | tar -C "$work/src" -xf -
mkdir "$work/src/programs/throwaway"
echo 'add_bench_program(throwaway ENTRY runThrowaway SOURCES throwaway.cpp)' >"$work/src/programs/throwaway/CMakeLists.txt"
cat >"$work/src/programs/throwaway/throwaway.cpp" <<'EOF'
#include <iostream>

int runThrowaway(int argc, char**, char**)
{
    std::cout << "throwaway with " << argc - 1 << " arguments\n";
    return 3;
}
EOF
# An entry defined with two parameters, not the three declared.
mkdir "$work/src/programs/wrong-entry"
echo 'add_bench_program(wrong-entry ENTRY runWrongEntry SOURCES wrong_entry.cpp)' \
    >"$work/src/programs/wrong-entry/CMakeLists.txt"
printf 'int runWrongEntry(int, char**)\n{\n    return 0;\n}\n' >"$work/src/programs/wrong-entry/wrong_entry.cpp"
# The user's own folder, outside the project, named from the home folder.
mkdir -p "$work/home/bench"
cp -r "$source_dir/tests/programs/blink" "$work/home/bench/blink"

build=$work/src/build
configure() {  # configure BENCH_PROGRAM_DIRS: the copy configured into $build, its output in $work/configure
    HOME=$work/home "$cmake" -S "$work/src" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE="$build_type" \
        -DECHO_CCACHE="$ccache" -DECHO_TESTS=OFF -DECHO_BENCH=OFF -DECHO_BAREMETAL=OFF -DBENCH_PROGRAM_DIRS="$1" \
        -DCMAKE_RULE_MESSAGES=OFF \
        >"$work/configure" 2>&1
}

configure "$work/src/tests/programs"
check "a folder with no CMakeLists.txt: configure fails" 1 $?
# CMake folds its error lines.
check "... naming the folder" 1 "$(tr -s ' \n' '  ' <"$work/configure" |
    grep -cF "BENCH_PROGRAM_DIRS names $work/src/tests/programs, which holds no CMakeLists.txt")"

configure '~/bench/blink'
check "configure with the user's folder" 0 $?
if ! "$cmake" --build "$build" -j2 --target throwaway blink >"$work/build.log" 2>&1; then
    fail "the two programs build" "$(tail -n 20 "$work/build.log")"
fi
check "both listed for the bootable images, as bench programs" 2 \
    "$(grep -cE '^bench_image\((throwaway|blink) ' "$build/bench_programs/images.cmake")"

if "$cmake" --build "$build" --target wrong_entry_code >"$work/wrong.log" 2>&1; then built=yes; else built=no; fi
check "an entry of another signature: its library fails to build" no "$built"
check "... in the program's own file, at compile time" 1 \
    "$(LC_ALL=C grep -cE 'wrong-entry/wrong_entry\.cpp:1:[0-9]+: error: no previous declaration for .{1,3}int runWrongEntry\(int, char\*\*\)' \
        "$work/wrong.log")"

"$build/platform/linux/throwaway" one two >"$work/out" 2>"$work/err"
check "the new folder's program: its exit status" 3 $?
check "... and its line" "throwaway with 2 arguments" "$(tr -d '\r' <"$work/out")"

"$build/platform/linux/blink" --trace "$work/trace" >"$work/out" 2>"$work/err"
check "the user's program on the simulated board: exit status" 0 $?
check "... nothing on stderr" "" "$(cat "$work/err")"
check "... its lines, in virtual time" "blink 1 at 0 ms|blink 2 at 1000 ms|blink 3 at 2000 ms" \
    "$(tr -d '\r' <"$work/out" | paste -sd '|')"
check "... its port writes" "W 0x300 0x00$(repeat '|W 0x300 0x01|W 0x300 0x00' 3)" \
    "$(paste -sd '|' "$work/trace")"

echo "$((checks - failures)) passed, $failures failed"
[ $failures -eq 0 ]
