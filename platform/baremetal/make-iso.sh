#!/usr/bin/env bash
# Wraps the multiboot image in a GRUB image that boots from CD or USB stick
# on a BIOS PC. grub-mkrescue's chatter is shown only when it fails.
# usage: make-iso.sh GRUB_MKRESCUE ELF GRUB_CFG ISO
set -euo pipefail
mkrescue=$1 elf=$2 cfg=$3 iso=$4
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/root/boot/grub"
# Stripped of its debug information and symbols: GRUB reads a third less
# from the stick, which is most of the boot's time, and the loaded bytes
# are the same (gdb takes its symbols from the ELF beside).
objcopy --strip-all "$elf" "$stage/root/boot/$(basename "$elf")"
cp "$cfg" "$stage/root/boot/grub/grub.cfg"
if ! "$mkrescue" --output="$stage/image.iso" --locales= --fonts= --themes= "$stage/root" >"$stage/log" 2>&1; then
    cat "$stage/log" >&2
    echo "make-iso.sh: grub-mkrescue could not build $iso (see above)" >&2
    exit 1
fi
mv "$stage/image.iso" "$iso"
