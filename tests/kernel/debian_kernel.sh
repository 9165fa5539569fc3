#!/usr/bin/env bash
# Prints the path of a Debian kernel image to boot in QEMU, fetching it into
# CACHE on the first run: the package that linux-image-amd64 depends on,
# downloaded and unpacked only (no install, no hooks). Later runs reuse it
# and need no network.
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
kernel=$(cached)
if [ -n "$kernel" ]; then
    echo "$kernel"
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
# and would take hundreds of megabytes.
mkdir "$work/root"
dpkg-deb --fsys-tarfile "$work"/*.deb | tar -x -C "$work/root" --wildcards './boot/vmlinuz-*' './boot/config-*'
mkdir "$work/$package"
mv "$work"/root/boot/vmlinuz-* "$work/$package/vmlinuz"
mv "$work"/root/boot/config-* "$work/$package/config"
mv "$work/$package" "$cache/$package"
cached
