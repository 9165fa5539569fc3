#!/usr/bin/env bash
# Boots a bare-metal bench program (echo-test by default) in QEMU, with
# isa-debugcon devices standing in for the board: port A (0x304) and the
# digital register (0x300) read chosen bytes, and the bytes written to them,
# to port B (0x305) and to the control register (0x307) are recorded. Runs
# for a few seconds, then stops the machine, takes the dumps asked for and
# makes QEMU quit.
set -euo pipefail

usage() {
    cat <<'EOF'
usage: scripts/run-qemu.sh [options]
  --image FILE          NAME.elf (booted directly), NAME.iso (booted from CD
                        through GRUB) or bench.img (booted as a disk, a USB
                        stick, through GRUB; left unchanged);
                        default build/platform/baremetal/echo-test.elf
  --append ARGS         the program's arguments (an .elf only): argv[1] on
  --file HOST:PATH      the file HOST as the boot medium's file PATH, as GRUB's
                        "module PATH" loads it (an .elf only; repeatable)
  --port-a BYTE         what port A reads, decimal or 0x hex (default 0xFF, as
                        undriven inputs read)
  --seconds N           run time before the machine is stopped (default 2, or with
                        --window 0: until the window is closed)
  --until-exit FILE     stop as soon as FILE (COM1's output: --serial's file, or
                        where the caller copies --serial-pipe's) holds the
                        program's "NAME: exit status N" line; --seconds is then
                        the most it may take, and not seeing the line an error
  --window              show the screen in a QEMU window
  --uefi                boot through UEFI firmware (OVMF, 64-bit PC) instead of
                        the BIOS; needs the ISO
  --no-display          no display adapter (-vga none)
  --serial FILE|none    what COM1 sends goes to FILE; none: no UART (default)
  --port-b FILE         record the bytes written to port B (0x305)
  --control FILE        record the bytes written to the control register (0x307)
  --port-a-writes FILE  record the bytes written to port A (0x304)
  --dio-in BYTE         what the digital register (0x300) reads (default 0xFF)
  --dio-out FILE        record the bytes written to the digital register
  --serial-pipe BASE    COM1 on the FIFOs BASE.in (what it receives) and
                        BASE.out (what it sends), made by the caller; in
                        place of --serial
  --send-key KEY        type KEY (a QEMU key name: a, shift-a, ret) on the PC
                        keyboard once the machine has run a second (repeatable)
  --screen-dump FILE    the 4000 bytes of the text screen at 0xB8000 when stopped
  --screenshot FILE     a PNG of the display when stopped (under --uefi the
                        framebuffer the program paints)
  --gdb SOCKET          start paused with a gdb stub on the unix socket SOCKET;
                        --seconds then counts only while gdb lets the machine
                        run, and gdb may end QEMU before
  --qemu-arg ARG        one more argument for QEMU (repeatable), e.g. -enable-kvm
EOF
}

fail() {
    echo "run-qemu.sh: $*" >&2
    exit "${exit_code:-2}"
}

root=$(cd "$(dirname "$0")/.." && pwd)
image=$root/build/platform/baremetal/echo-test.elf
port_a=0xFF
seconds=
window=false
until_exit=
uefi=false
display=true
serial=none
port_b=/dev/null
control=/dev/null
port_a_writes=/dev/null
dio_in=0xFF
dio_out=/dev/null
append=
serial_pipe=
keys=()
files=()
screen_dump=
screenshot=
gdb_socket=
extra=()

while [ $# -gt 0 ]; do
    case $1 in
    --window) window=true; shift; continue ;;
    --uefi) uefi=true; shift; continue ;;
    --no-display) display=false; shift; continue ;;
    -h | --help) usage; exit 0 ;;
    --image | --port-a | --seconds | --serial | --port-b | --control | --port-a-writes | --screen-dump | --screenshot | --gdb | \
        --qemu-arg | --append | --dio-in | --dio-out | --serial-pipe | --send-key | --file | --until-exit)
        [ $# -ge 2 ] || fail "$1 needs a value (see --help)" ;;
    *) fail "unknown option '$1' (see --help)" ;;
    esac
    case $1 in
    --image) image=$2 ;;
    --port-a) port_a=$2 ;;
    --seconds) seconds=$2 ;;
    --serial) serial=$2 ;;
    --port-b) port_b=$2 ;;
    --control) control=$2 ;;
    --port-a-writes) port_a_writes=$2 ;;
    --screen-dump) screen_dump=$2 ;;
    --screenshot) screenshot=$2 ;;
    --gdb) gdb_socket=$2 ;;
    --qemu-arg) extra+=("$2") ;;
    --append) append=$2 ;;
    --dio-in) dio_in=$2 ;;
    --dio-out) dio_out=$2 ;;
    --serial-pipe) serial_pipe=$2 ;;
    --send-key) keys+=("$2") ;;
    --file) files+=("$2") ;;
    --until-exit) until_exit=$2 ;;
    esac
    shift 2
done

if [ -z "$seconds" ]; then
    if $window && [ -z "$screen_dump$screenshot$gdb_socket" ]; then seconds=0; else seconds=2; fi
fi
byte_value() {  # byte_value OPTION TEXT: the byte, or fail
    if [[ $2 =~ ^0[xX][0-9a-fA-F]{1,2}$ ]]; then
        echo $(($2))
    elif [[ $2 =~ ^[0-9]{1,3}$ ]] && [ $((10#$2)) -le 255 ]; then
        echo $((10#$2))
    else
        fail "$1 '$2': give a byte, 0-255 or 0x00-0xFF"
    fi
}
port_a_value=$(byte_value --port-a "$port_a") || exit 2
dio_in_value=$(byte_value --dio-in "$dio_in") || exit 2
if [ -n "$serial_pipe" ]; then
    [ -p "$serial_pipe.in" ] && [ -p "$serial_pipe.out" ] || fail "--serial-pipe '$serial_pipe': make the FIFOs $serial_pipe.in and $serial_pipe.out first"
    [ "$serial" = none ] || fail "--serial-pipe takes the place of --serial"
fi
[ -z "$append" ] || [[ $image == *.elf ]] || fail "--append '$append': only an .elf takes a command line here"
# QEMU's loader gives each module the command line "HOST PATH"; the program
# knows a file by the last word. A comma in a name is doubled for QEMU.
modules=
for file in "${files[@]}"; do
    [[ $image == *.elf ]] || fail "--file '$file': only an .elf takes files here"
    [[ $file == *:/* ]] || fail "--file '$file': give HOST:PATH, PATH starting with /"
    host=${file%%:*} path=${file#*:}
    [ -f "$host" ] || fail "--file '$file': no file '$host'"
    [[ "$host$path" != *" "* ]] || fail "--file '$file': no spaces in names"
    modules+=${modules:+,}${host//,/,,}" "${path//,/,,}
done
[[ $seconds =~ ^[0-9]+$ ]] || fail "--seconds '$seconds': give a whole number of seconds"
if [ "$seconds" -eq 0 ] && { ! $window || [ -n "$screen_dump$screenshot" ]; }; then
    fail "--seconds 0 runs until the window is closed: it needs --window and takes no dumps"
fi
[ -f "$image" ] || fail "no image '$image': build it first (cmake --build build) or give --image"
# The BIOS PC: 32 MiB is plenty. OVMF needs more and a 64-bit machine.
qemu_binary=qemu-system-i386
memory=32
if $uefi; then
    [[ $image == *.iso || $image == *.img ]] || fail "--uefi boots the ISO through GRUB: give --image ...echo-test.iso"
    firmware=/usr/share/ovmf/OVMF.fd
    [ -f "$firmware" ] || fail "no UEFI firmware $firmware: install the Debian package ovmf"
    qemu_binary=qemu-system-x86_64
    memory=256
fi
command -v "$qemu_binary" >/dev/null || fail "$qemu_binary not found: install the Debian package qemu-system-x86"

# A file chardev for a recording; the null chardev when none is wanted.
recorder() {  # recorder ID FILE
    if [ "$2" = /dev/null ]; then
        echo "null,id=$1"
    else
        : >"$2" || fail "cannot write '$2'"
        echo "file,id=$1,path=$2"
    fi
}

# shellcheck disable=SC2054  # the commas belong to QEMU options
args=(-nodefaults -no-reboot -machine pc -m "$memory"
      -chardev "$(recorder porta "$port_a_writes")" -device "isa-debugcon,iobase=0x304,readback=$port_a_value,chardev=porta"
      -chardev "$(recorder portb "$port_b")" -device isa-debugcon,iobase=0x305,chardev=portb
      -chardev "$(recorder control "$control")" -device isa-debugcon,iobase=0x307,chardev=control
      -chardev "$(recorder dio "$dio_out")" -device "isa-debugcon,iobase=0x300,readback=$dio_in_value,chardev=dio")
case $image in
*.iso) args+=(-cdrom "$image" -boot d) ;;
*.img) args+=(-drive "file=$image,format=raw,if=ide,snapshot=on") ;;
*) args+=(-kernel "$image")
   [ -z "$append" ] || args+=(-append "$append")
   [ -z "$modules" ] || args+=(-initrd "$modules") ;;
esac
! $uefi || args+=(-bios "$firmware")
if $display; then args+=(-vga std); else args+=(-vga none); fi
$window || args+=(-display none)
if [ -n "$serial_pipe" ]; then
    args+=(-serial "pipe:$serial_pipe")
elif [ "$serial" = none ]; then
    args+=(-serial none)
else
    : >"$serial" || fail "cannot write '$serial'"
    args+=(-serial "file:$serial")
fi
[ -z "$gdb_socket" ] || args+=(-S -gdb "unix:$gdb_socket,server=on,wait=off")
args+=("${extra[@]}")

if [ "$seconds" -eq 0 ]; then
    exec "$qemu_binary" "${args[@]}" -monitor none </dev/null
fi

dumps=()
for file in "$screen_dump" "$screenshot"; do
    if [ -n "$file" ]; then
        rm -f -- "$file"
        dumps+=("$file")
    fi
done

# The monitor reads its commands from a FIFO that this script writes.
work=$(mktemp -d)
qemu=
cleanup() {
    if [ -n "$qemu" ] && kill -0 "$qemu" 2>/dev/null; then
        kill -KILL "$qemu" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/monitor"
"$qemu_binary" "${args[@]}" -monitor stdio <"$work/monitor" >"$work/monitor.log" 2>"$work/qemu.err" &
qemu=$!
exec 3>"$work/monitor"
# Should QEMU die mid-command, a write to the monitor fails rather than kill
# this script before it cleans up.
trap '' PIPE

exit_code=1
running() { kill -0 "$qemu" 2>/dev/null; }
ended_by_itself() {
    if [ -n "$gdb_socket" ] && wait "$qemu"; then
        qemu=
        exit 0
    fi
    cat "$work/qemu.err" >&2
    fail "QEMU ended before the run was over (the machine reset or QEMU failed; see above)"
}

# Under gdb only the time the machine runs counts, not the time gdb holds it
# (asked of the monitor each tenth of a second, answered by the next); a
# gdb that never lets go is cut off after a minute.
machine_ran() {
    [ -z "$gdb_socket" ] && return 0
    local last
    last=$(grep -a 'VM status' "$work/monitor.log" | tail -n 1)
    echo "info status" >&3
    [[ $last == *"VM status: running"* ]]
}
ended_with_status() { grep -aq ': exit status [0-9]*'$'\r''$' "$until_exit" 2>/dev/null; }
ran=0
for ((tenth = 0; ran < seconds * 10; ++tenth)); do
    running || ended_by_itself
    [ "$tenth" -lt 600 ] || fail "the machine ran only $((ran / 10)) of $seconds s within a minute (held by gdb?)"
    sleep 0.1
    if machine_ran; then ran=$((ran + 1)); fi
    if [ -n "$until_exit" ] && ended_with_status; then
        break
    fi
    if [ "$ran" -eq 10 ]; then
        for key in "${keys[@]}"; do echo "sendkey $key" >&3; done
        keys=()
    fi
done
running || ended_by_itself
if [ -n "$until_exit" ] && ! ended_with_status; then
    fail "no exit status line on COM1 within $seconds s"
fi

echo stop >&3
[ -z "$screen_dump" ] || echo "pmemsave 0xb8000 4000 \"$screen_dump\"" >&3
[ -z "$screenshot" ] || echo "screendump \"$screenshot\" -f png" >&3
echo quit >&3
exec 3>&-

for ((tenth = 0; tenth < 100; ++tenth)); do
    running || break
    sleep 0.1
done
if running; then
    fail "QEMU did not quit within 10 s of being told to; killed it"
fi
wait "$qemu" || { cat "$work/qemu.err" >&2; fail "QEMU failed (see above)"; }
for file in "${dumps[@]}"; do
    [ -s "$file" ] || { cat "$work/monitor.log" >&2; fail "QEMU wrote no '$file' (monitor output above)"; }
done
qemu=
