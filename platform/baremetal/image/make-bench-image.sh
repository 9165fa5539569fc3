#!/usr/bin/env bash
# The bench's one image: GRUB (BIOS and UEFI) with every program and a menu,
# and a FAT partition labelled BENCH holding the folders the programs put
# there (each by its own name), where anyone can add files from any
# computer. grub-mkrescue's chatter is shown only when it fails.
# usage: make-bench-image.sh GRUB_MKRESCUE GRUB_CFG IMAGE folders=DIR|DIR... ELF...
set -euo pipefail
mkrescue=$1 cfg=$2 image=$3 folders=${4#folders=}
shift 4
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/root/boot/grub"
# Stripped, as in make-iso.sh.
for elf in "$@"; do
    objcopy --strip-all "$elf" "$stage/root/boot/$(basename "$elf")"
done
cp "$cfg" "$stage/root/boot/grub/grub.cfg"
# 8 MiB of FAT: 16384 sectors, room for many procedures.
truncate -s 8M "$stage/files.img"
mformat -i "$stage/files.img" -T 16384 -h 16 -s 32 -v BENCH ::
IFS='|' read -r -a folders <<<"$folders"
for folder in "${folders[@]}"; do
    mmd -i "$stage/files.img" "::$(basename "$folder")"
    mcopy -i "$stage/files.img" "$folder"/* "::$(basename "$folder")/"
done
if ! "$mkrescue" --output="$stage/bench.img" --locales= --fonts= --themes= "$stage/root" \
    -- -append_partition 3 0x0c "$stage/files.img" >"$stage/log" 2>&1; then
    cat "$stage/log" >&2
    echo "make-bench-image.sh: grub-mkrescue could not build $image (see above)" >&2
    exit 1
fi
mv "$stage/bench.img" "$image"
