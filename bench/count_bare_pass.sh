#!/usr/bin/env bash
# Counts the instructions one echo pass executes on the bare machine (QEMU,
# single-stepped through its gdb stub) beside the hand-written loop of the
# same three port accesses and one cell store, built the same way. The goal:
# at most 100 instructions a pass (3% of the pass's three ISA bus cycles at
# 1 ns an instruction); exit 1 when it is missed.
# usage: bench/count_bare_pass.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
images=$build/platform/baremetal
for image in echo-test hand-loop; do
    [ -f "$images/$image.elf" ] || { echo "count_bare_pass.sh: no $images/$image.elf: build first (cmake --build $build)" >&2; exit 2; }
done
command -v gdb >/dev/null || { echo "count_bare_pass.sh: gdb not found: install the Debian package gdb" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

count() {  # count IMAGE CELL: prints the pass's listing, returns the count in $counted
    local elf=$images/$1.elf socket=$work/$1.sock
    "$root/scripts/run-qemu.sh" --image "$elf" --port-a 0x41 --gdb "$socket" --seconds 60 >"$work/$1.run" 2>&1 &
    local run=$!
    for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done
    timeout 60 gdb -batch -nx -ex "target remote $socket" -ex "set \$cell = $2" \
        -x "$root/bench/count_pass_instructions.py" -ex kill "$elf" >"$work/$1.gdb" 2>&1 || true
    wait "$run" || true
    echo "== $1"
    grep -E '^  0x|^(instructions|port|indirect)' "$work/$1.gdb" || { cat "$work/$1.gdb" "$work/$1.run" >&2; exit 1; }
    counted=$(sed -n 's/^instructions per pass: //p' "$work/$1.gdb")
}

# Pass 6 of each: echo-test's passes start on row 1, the hand loop's at cell 0.
count echo-test 85
echo_pass=$counted
count hand-loop 5
hand_loop=$counted
echo
goal=100
verdict=meets
[ "$echo_pass" -le "$goal" ] || verdict=misses
echo "echo pass: $echo_pass instructions ($verdict the goal of at most $goal); hand-written loop: $hand_loop;" \
    "ratio $(awk "BEGIN { printf \"%.2f\", $echo_pass / $hand_loop }")"
[ "$verdict" = meets ]
