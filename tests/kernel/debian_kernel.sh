#!/usr/bin/env bash
# Prints the path of a Debian kernel image to boot in QEMU, fetching it into
# CACHE on the first run: the package that linux-image-amd64 depends on,
# downloaded and unpacked only (no install, no hooks). Later runs reuse it
# and need no network. The image printed is the kernel already
# decompressed (vmlinux, which QEMU boots through its PVH entry) when the
# kernel has one: a guest without acceleration takes seconds to decompress
# it, at every boot.
# Usage: debian_kernel.sh CACHE
set -euo pipefail
cache=${1:?usage: debian_kernel.sh CACHE}
mkdir -p "$cache"

# Several builds may run this at once; one fetches, the others wait.
exec 9>"$cache/.lock"
if ! flock -w 300 9; then
    echo "error: timed out waiting for another fetch into $cache" >&2
    exit 1
fi

cached() { find "$cache" -mindepth 2 -maxdepth 2 -name vmlinuz | sort -V | tail -n 1; }

# The kernel inside a bzImage, as an ELF file: the payload the setup header
# locates (setup sectors, payload offset and length), decompressed. Only
# for a kernel with the PVH entry.
decompressed() {  # decompressed FOLDER: prints FOLDER/vmlinux, or FOLDER/vmlinuz when there is none
    local folder=$1 setup offset length start
    if [ ! -s "$folder/vmlinux" ] && grep -qx 'CONFIG_PVH=y' "$folder/config"; then
        setup=$(od -An -tu1 -j $((0x1F1)) -N 1 "$folder/vmlinuz" | tr -d ' ')
        [ "$setup" != 0 ] || setup=4
        read -r offset length < <(od -An -tu4 -j $((0x248)) -N 8 "$folder/vmlinuz")
        start=$(((setup + 1) * 512 + offset))
        # XZ, as Debian compresses it; the stream is followed by its size.
        if [ "$(od -An -tx1 -j "$start" -N 6 "$folder/vmlinuz" | tr -d ' ')" = fd377a585a00 ] &&
            head -c $((start + length)) "$folder/vmlinuz" | tail -c "$length" |
            xz -dc --single-stream >"$folder/vmlinux.new" 2>/dev/null &&
            [ "$(head -c 4 "$folder/vmlinux.new" | od -An -tx1 | tr -d ' ')" = 7f454c46 ]; then
            mv "$folder/vmlinux.new" "$folder/vmlinux"
        else
            rm -f "$folder/vmlinux.new"
        fi
    fi
    if [ -s "$folder/vmlinux" ]; then echo "$folder/vmlinux"; else echo "$folder/vmlinuz"; fi
}

kernel=$(cached)
if [ -n "$kernel" ]; then
    decompressed "$(dirname "$kernel")"
    exit 0
fi

image_package() {
    apt-cache depends linux-image-amd64 2>/dev/null | awk '$1 == "Depends:" && $2 ~ /^linux-image-/ { print $2; exit }'
}
package=$(image_package)
if [ -z "$package" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "error: apt knows no linux-image-amd64; run 'apt-get update' as root, then this test again" >&2
        exit 1
    fi
    apt-get update -qq </dev/null >&2
    package=$(image_package)
fi
if [ -z "$package" ]; then
    echo "error: apt-cache finds no kernel image behind linux-image-amd64; check the Debian sources" >&2
    exit 1
fi

work=$(mktemp -d "$cache/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
sandbox=()
if [ "$(id -u)" -eq 0 ]; then
    # apt drops to _apt for downloads, which cannot write into our own folder.
    sandbox=(-o APT::Sandbox::User=root)
fi
if ! (cd "$work" && apt-get download -qq "${sandbox[@]}" "$package" </dev/null >&2); then
    echo "error: could not download $package from Debian's registry" >&2
    exit 1
fi
# Only the kernel image and its configuration; the modules are not needed
# and would take hundreds of megabytes. They come first in the package:
# tar stops once it has both (--occurrence), and dpkg-deb, cut off, with it.
mkdir "$work/root"
version=${package#linux-image-}
set +o pipefail
dpkg-deb --fsys-tarfile "$work"/*.deb 2>/dev/null |
    tar -x -C "$work/root" --occurrence "./boot/vmlinuz-$version" "./boot/config-$version"
set -o pipefail
if [ ! -s "$work/root/boot/vmlinuz-$version" ] || [ ! -s "$work/root/boot/config-$version" ]; then
    echo "error: $package holds no /boot/vmlinuz-$version and /boot/config-$version" >&2
    exit 1
fi
mkdir "$work/$package"
mv "$work/root/boot/vmlinuz-$version" "$work/$package/vmlinuz"
mv "$work/root/boot/config-$version" "$work/$package/config"
mv "$work/$package" "$cache/$package"
decompressed "$(dirname "$(cached)")"
