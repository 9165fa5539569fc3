#!/usr/bin/env bash
# Passes per second of the ISO in QEMU: booted by the BIOS (text mode at
# 0xB8000) and by UEFI firmware (no text mode: the program paints its cells
# onto the framebuffer from the timer's interrupt), and by UEFI firmware
# with no display, to show what the painting costs. Counts the mode words
# the control register gets over a fixed time once the echo runs. The goal:
# UEFI at least 0.8 times the BIOS rate; exit 1 when it is missed.
# usage: bench/uefi_pass_rate.sh [BUILD_DIR] [SECONDS]   (default: build, 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
span=${2:-10}
iso=$build/platform/baremetal/echo-test.iso
[ -f "$iso" ] || { echo "uefi_pass_rate.sh: no $iso: build first (cmake --build $build)" >&2; exit 2; }
export RUN_QEMU=$root/scripts/run-qemu.sh IMAGE_DIR=$build/platform/baremetal
# shellcheck source=tests/qemu/qemu_test_lib.sh
source "$root/tests/qemu/qemu_test_lib.sh"

rate() {  # rate NAME RUN_QEMU_ARGS...: sets $passes_per_second
    local name=$1 control=$work/$1.control i before after
    shift
    "$RUN_QEMU" --image "$iso" --port-a 0x41 --seconds $((span + 90)) --control "$control" "$@" \
        >"$work/$name.out" 2>&1 &
    background=($!)
    # The firmware and GRUB first; then a second for the program to settle.
    for ((i = 0; i < 600; ++i)); do
        [ -s "$control" ] && break
        sleep 0.1
    done
    [ -s "$control" ] || { cat "$work/$name.out" >&2; echo "uefi_pass_rate.sh: $name: the echo never started" >&2; exit 1; }
    sleep 1
    before=$(stat -c %s "$control")
    sleep "$span"
    after=$(stat -c %s "$control")
    end_background
    passes_per_second=$(((after - before) / span))
    echo "$name: $passes_per_second passes/s"
}

rate bios-text-mode
bios=$passes_per_second
rate uefi-framebuffer --uefi
uefi=$passes_per_second
# What the painting costs: the same firmware with no display, the console
# then writing nowhere.
rate uefi-no-display --uefi --no-display
echo "painting at up to 60 ticks/s, 500 cells a tick: $(awk "BEGIN { printf \"%.2f\", $uefi / $passes_per_second }")x the passes without a display"
echo "UEFI framebuffer against BIOS text mode: $(awk "BEGIN { printf \"%.2f\", $uefi / $bios }")x (goal: at least 0.8x)"
[ $((uefi * 10)) -ge $((bios * 8)) ]
