#!/usr/bin/env bash
# Stands in for xorriso when make-iso.sh runs grub-mkrescue: puts the BIOS
# core image BIOS_CORE in the tree grub-mkrescue has laid out (-r DIR) in
# place of its own, then runs xorriso as asked.
set -euo pipefail
args=("$@")
for ((i = 0; i + 1 < ${#args[@]}; i++)); do
    core=${args[i + 1]}/boot/grub/i386-pc/eltorito.img
    if [ "${args[i]}" = -r ] && [ -f "$core" ]; then
        cp "$BIOS_CORE" "$core"
    fi
done
exec xorriso "$@"
