#!/usr/bin/env bash
# How long the bench PC takes from power-on to START:, booted from
# echo-test.iso by the BIOS in QEMU (GRUB included): the wall-clock time
# from QEMU's start to START: on COM1, fastest of five boots. The goal:
# under 1 s. Also QEMU's own processor time (all its threads) to START:,
# least of the five, which a busy machine stretches far less than the
# wall-clock time, and the program image's size. A measurement, not a
# test: run it on a quiet machine.
# usage: bench/boot_to_start.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
images=$build/platform/baremetal
iso=$images/echo-test.iso
[ -f "$iso" ] || { echo "boot_to_start.sh: no $iso: build first (cmake --build $build)" >&2; exit 2; }
command -v qemu-system-i386 >/dev/null || { echo "boot_to_start.sh: qemu-system-i386 not found: install qemu-system-x86" >&2; exit 2; }
export RUN_QEMU=$root/scripts/run-qemu.sh IMAGE_DIR=$images
# shellcheck source=tests/qemu/qemu_test_lib.sh
source "$root/tests/qemu/qemu_test_lib.sh"

# QEMU's processor time so far, in ms: every thread's, from the scheduler.
qemu_cpu_ms() {
    local total=0 ran rest
    for stat in /proc/"$1"/task/*/schedstat; do
        read -r ran rest <"$stat" || return 1
        total=$((total + ran))
    done
    echo $((total / 1000000))
}

best=
least_cpu=
for run in 1 2 3 4 5; do
    : >"$work/serial"
    start=$(date +%s%N)
    qemu-system-i386 -nodefaults -no-reboot -machine pc -m 32 -cdrom "$iso" -boot d -vga none -display none \
        -serial "file:$work/serial" -monitor none 2>/dev/null \
        -device isa-debugcon,iobase=0x304,readback=0x41,chardev=a -chardev null,id=a &
    background=($!)
    until grep -aq 'START:' "$work/serial"; do
        kill -0 "${background[0]}" 2>/dev/null || { echo "boot_to_start.sh: QEMU ended before START:" >&2; exit 1; }
        [ $(($(date +%s%N) - start)) -lt 60000000000 ] || { echo "boot_to_start.sh: no START: within 60 s" >&2; exit 1; }
        sleep 0.005
    done
    took=$((($(date +%s%N) - start) / 1000000))
    cpu=$(qemu_cpu_ms "${background[0]}") || { echo "boot_to_start.sh: no processor time of QEMU" >&2; exit 1; }
    end_background
    echo "boot $run: START: after $took ms, QEMU's processor time $cpu ms"
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
    if [ -z "$least_cpu" ] || [ "$cpu" -lt "$least_cpu" ]; then least_cpu=$cpu; fi
done
verdict=meets
[ "$best" -lt 1000 ] || verdict=misses
echo "QEMU's processor time to START: $least_cpu ms, least of 5 (load average $(cut -d' ' -f1-3 /proc/loadavg))"
echo "boot to START: $best ms, fastest of 5 ($verdict the goal of under 1000 ms)"
elf=$images/echo-test.elf
loaded=0
for size in $(readelf -lW "$elf" | awk '$1 == "LOAD" { print $6 }'); do loaded=$((loaded + size)); done
# The ISO boots the ELF stripped (make-iso.sh); this one is the same.
stripped=$(objcopy --strip-all "$elf" "$work/stripped.elf" && stat -c %s "$work/stripped.elf")
echo "echo-test.elf: $(stat -c %s "$elf") bytes as built (with debug information, for gdb), $stripped stripped" \
    "as the ISO boots it, $loaded bytes in memory once loaded; echo-test.iso: $(stat -c %s "$iso") bytes"
[ "$verdict" = meets ]
