#!/usr/bin/env bash
# How long the bench PC takes from power-on to START:, booted from
# echo-test.iso by the BIOS in QEMU (GRUB included): the wall-clock time
# from QEMU's start to START: on COM1, fastest of five boots. The goal:
# under 1 s. Also the program image's size. A measurement, not a test:
# run it on a quiet machine.
# usage: bench/boot_to_start.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
images=$build/platform/baremetal
iso=$images/echo-test.iso
[ -f "$iso" ] || { echo "boot_to_start.sh: no $iso: build first (cmake --build $build)" >&2; exit 2; }
command -v qemu-system-i386 >/dev/null || { echo "boot_to_start.sh: qemu-system-i386 not found: install qemu-system-x86" >&2; exit 2; }
work=$(mktemp -d)
qemu=
cleanup() {
    [ -z "$qemu" ] || kill "$qemu" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

best=
for run in 1 2 3 4 5; do
    : >"$work/serial"
    start=$(date +%s%N)
    qemu-system-i386 -nodefaults -no-reboot -machine pc -m 32 -cdrom "$iso" -boot d -vga none -display none \
        -serial "file:$work/serial" -monitor none 2>/dev/null \
        -device isa-debugcon,iobase=0x304,readback=0x41,chardev=a -chardev null,id=a &
    qemu=$!
    until grep -aq 'START:' "$work/serial"; do
        kill -0 "$qemu" 2>/dev/null || { echo "boot_to_start.sh: QEMU ended before START:" >&2; exit 1; }
        [ $(($(date +%s%N) - start)) -lt 60000000000 ] || { echo "boot_to_start.sh: no START: within 60 s" >&2; exit 1; }
        sleep 0.005
    done
    took=$((($(date +%s%N) - start) / 1000000))
    kill "$qemu"
    wait "$qemu" 2>/dev/null || true
    qemu=
    echo "boot $run: START: after $took ms"
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
done
verdict=meets
[ "$best" -lt 1000 ] || verdict=misses
echo "boot to START: $best ms, fastest of 5 ($verdict the goal of under 1000 ms)"
elf=$images/echo-test.elf
loaded=0
for size in $(readelf -lW "$elf" | awk '$1 == "LOAD" { print $6 }'); do loaded=$((loaded + size)); done
# The ISO boots the ELF stripped (make-iso.sh); this one is the same.
stripped=$(objcopy --strip-all "$elf" "$work/stripped.elf" && stat -c %s "$work/stripped.elf")
echo "echo-test.elf: $(stat -c %s "$elf") bytes as built (with debug information, for gdb), $stripped stripped" \
    "as the ISO boots it, $loaded bytes in memory once loaded; echo-test.iso: $(stat -c %s "$iso") bytes"
[ "$verdict" = meets ]
