#!/usr/bin/env bash
# The image's build checks its tools first: with one missing, configuring
# stops with the Debian package to install. Runs the check alone, with a
# PATH that holds only the tools each case leaves in place.
# usage: tool_check_test.sh CMAKE CHECK_TOOLS_CMAKE
set -u
cmake=${1:?cmake} script=${2:?check_tools.cmake}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/../lib.sh"

# The tool each case takes away, and the package the message must name.
cases=(
    "none -"
    "g++ g++"
    "32-bit-libgcc g++-multilib"
    "32-bit-libc g++-multilib"
    "grub-mkrescue grub-common"
    "grub-bios-modules grub-pc-bin"
    "grub-efi-modules grub-efi-amd64-bin"
    "console-fonts console-setup-linux"
    "python3 python3"
    "xorriso xorriso"
    "mformat mtools"
)
for case in "${cases[@]}"; do
    read -r missing package <<<"$case"
    rm -rf "${work:?}/bin"
    mkdir "$work/bin"
    for tool in g++ grub-mkrescue xorriso mformat python3; do
        [ "$tool" = "$missing" ] || [[ $tool:$missing == g++:32-bit-lib* ]] ||
            ln -s "$(command -v "$tool")" "$work/bin/$tool"
    done
    if [ "$missing" = 32-bit-libgcc ]; then
        # A g++ that answers as one does without the 32-bit libgcc.
        printf '#!/bin/sh\necho libgcc.a\n' >"$work/bin/g++"
        chmod +x "$work/bin/g++"
    elif [ "$missing" = 32-bit-libc ]; then
        # One with the 32-bit libgcc but not the 32-bit C library.
        printf '#!/bin/sh\ncase "$*" in *libgcc*) exec %s "$@" ;; *) echo "${2#-print-file-name=}" ;; esac\n' \
            "$(command -v g++)" >"$work/bin/g++"
        chmod +x "$work/bin/g++"
    fi
    grub_bios=/usr/lib/grub/i386-pc grub_efi=/usr/lib/grub/x86_64-efi fonts=/usr/share/consolefonts
    [ "$missing" = grub-bios-modules ] && grub_bios=$work/no-grub
    [ "$missing" = grub-efi-modules ] && grub_efi=$work/no-grub
    [ "$missing" = console-fonts ] && fonts=$work/no-fonts
    PATH=$work/bin "$cmake" -DBAREMETAL_GRUB_BIOS_DIR="$grub_bios" -DBAREMETAL_GRUB_EFI_DIR="$grub_efi" \
        -DBAREMETAL_FONT_DIR="$fonts" -P "$script" >"$work/out" 2>&1
    status=$?
    message=$(tr -s ' \n' ' ' <"$work/out")
    if [ "$missing" = none ]; then
        check "all tools there: status and output" "0 " "$status $message"
    else
        got="status $status: $message"
        [ $status -ne 0 ] && [[ $message == *"install the Debian package $package "* ]] && got="a stop naming $package"
        check "without $missing" "a stop naming $package" "$got"
    fi
done
# Where the image is optional, a missing tool is a warning and configuring
# goes on without the image.
rm -rf "${work:?}/bin"
mkdir "$work/bin"
ln -s "$(command -v g++)" "$work/bin/g++"
PATH=$work/bin "$cmake" -DBAREMETAL_TOOLS_OPTIONAL=ON -P "$script" >"$work/out" 2>&1
status=$?
message=$(tr -s ' \n' ' ' <"$work/out")
got="status $status: $message"
[ $status -eq 0 ] && [[ $message == *"install the Debian package grub-common "*"left out"* ]] &&
    got="a warning naming grub-common"
check "optional image without grub-mkrescue" "a warning naming grub-common" "$got"

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
