#!/usr/bin/env bash
# Installs the named Debian packages that dpkg does not already report as
# installed ("install ok installed": a package removed but not purged is
# not); does nothing (and needs no network) when all are there.
# Run it, do not source it (it exits): scripts/ensure-packages.sh PACKAGE...
# --to-run stands for the packages that building and running the programs
# need (scripts/packages.txt), --to-build for those and the bare PC's
# images' (scripts/image-packages.txt), --to-test for all of those and the
# tests' (scripts/test-packages.txt); a line there that begins with # is a
# comment.
# apt's progress is kept quiet; one line says each package installed.
set -euo pipefail
lists=$(dirname "$0")
packages=()
for argument in "$@"; do
    case $argument in
    --to-run) mapfile -t -O "${#packages[@]}" packages < <(grep -hv '^#' "$lists/packages.txt") ;;
    --to-build) mapfile -t -O "${#packages[@]}" packages < <(grep -hv '^#' "$lists/packages.txt" "$lists/image-packages.txt") ;;
    --to-test)
        mapfile -t -O "${#packages[@]}" packages < <(grep -hv '^#' "$lists/packages.txt" "$lists/image-packages.txt" \
            "$lists/test-packages.txt")
        ;;
    *) packages+=("$argument") ;;
    esac
done
missing=()
for package in "${packages[@]}"; do
    [ -n "$package" ] || continue
    if [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" != "install ok installed" ]; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "error: missing packages ${missing[*]}; run as root or install them first" >&2
        exit 1
    fi
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# On failure apt's own words are shown, not thrown away.
if ! "${sudo[@]}" apt-get update -qq </dev/null >"$log" 2>&1 ||
    ! "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >>"$log" 2>&1; then
    cat "$log" >&2
    echo "error: installing ${missing[*]} failed" >&2
    exit 1
fi
for package in "${missing[@]}"; do
    echo "installed $package $(dpkg-query -W -f='${Version}' "$package")"
done
