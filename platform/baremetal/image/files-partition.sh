#!/usr/bin/env bash
# Prints the mtools image argument for bench.img's BENCH partition
# (IMAGE@@OFFSET), so files can be added without mounting:
#   mcopy -i "$(platform/baremetal/image/files-partition.sh bench.img)" mine ::procedures/
# usage: files-partition.sh IMAGE
set -euo pipefail
image=${1:?usage: files-partition.sh IMAGE}
# The third primary partition's first sector, from the MBR.
start=$(od -An -t u4 -j $((446 + 2 * 16 + 8)) -N 4 "$image" | tr -d ' ')
[ "$start" -gt 0 ] || { echo "files-partition.sh: $image has no third partition" >&2; exit 1; }
echo "$image@@$((start * 512))"
