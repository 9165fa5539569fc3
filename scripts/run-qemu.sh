#!/usr/bin/env bash
# Boots a bare-metal bench program (echo-test by default) in QEMU, with
# isa-debugcon devices standing in for the board: port A (0x304) and the
# digital register (0x300) read chosen bytes, and the bytes written to them,
# to port B (0x305) and to the control register (0x307) are recorded. Runs
# until the event asked for with --until comes (or for a few seconds), then
# stops the machine, takes the dumps asked for and makes QEMU quit.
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
  --until EVENT         stop the machine once EVENT comes (see below) and every
                        key step is done, rather than after --seconds; fail if
                        it has not come within --timeout of the last step
  --timeout N           seconds to wait for each key step's event, then for
                        --until (default 120), counted only while the machine
                        could run: time the host keeps QEMU waiting for a
                        processor is left out, so a busy host stretches it
  --max-seconds N       fail once the whole run has taken N seconds of
                        wall-clock time, the time the host held QEMU
                        included (default: no such limit)
  --seconds N           run time before the machine is stopped, when no --until
                        is given, after the last key step (default 2, or with
                        --window 0: until the window is closed)
  --icount              guest time counted in instructions executed, 128 ns
                        each, never in the host's time (-icount
                        shift=7,sleep=off): what the guest measures is the
                        same however busy the host is
  --window              show the screen in a QEMU window
  --uefi                boot through UEFI firmware (OVMF, 64-bit PC) instead of
                        the BIOS; needs an image GRUB boots: NAME.iso or
                        bench.img (not an .elf)
  --no-display          no display adapter (-vga none)
  --memory MIB          the PC's memory in MiB, 8 to 3072 (default 32, with
                        --uefi 256)
  --serial FILE|none    what COM1 sends goes to FILE; none: no UART (default)
  --port-b FILE         record the bytes written to port B (0x305)
  --control FILE        record the bytes written to the control register (0x307)
  --port-a-writes FILE  record the bytes written to port A (0x304)
  --dio-in BYTE         what the digital register (0x300) reads (default 0xFF)
  --dio-out FILE        record the bytes written to the digital register
  --serial-in FIFO      COM1 receives what is written to FIFO (made by the
                        caller); what it sends goes to --serial FILE
  --keys FILE           type on the PC keyboard as FILE says, a step a line:
                          keys KEY...      type the keys (QEMU key names: a,
                                           shift-a, ret, down), in order
                          wait-for EVENT   wait until EVENT comes; serial:TEXT
                                           counts only what COM1 sent since
                                           the step began
                        (# begins a comment); keys typed before the program
                        or menu waits for them are lost, so wait first; a
                        menu counting down takes its default if they come
                        after it (GRUB's 5 s). Keys are typed one a poll, a
                        tenth of a second apart or more: GRUB's editor loses
                        keys that come faster
  --send-key KEY        type KEY once --keys-when's event has come
                        (repeatable): a one-step --keys
  --keys-when EVENT     when the --send-key keys are typed
  --screen-dump FILE    the 4000 bytes of the text screen at 0xB8000 when stopped
  --screenshot FILE     a PNG of the display when stopped (under --uefi the
                        framebuffer the program paints); after --until
                        serial:TEXT, once the display has settled (the same
                        picture in 3 dumps in a row, or the 30th dump), as
                        COM1 runs ahead of it
  --gdb SOCKET          start paused with a gdb stub on the unix socket SOCKET;
                        --seconds then counts only while gdb lets the machine
                        run, and gdb may end QEMU before
  --qemu-arg ARG        one more argument for QEMU (repeatable), e.g. -enable-kvm

A program's console is the screen when there is a display (under --uefi the
framebuffer, which no event reads), COM1 with --no-display: a wait that runs
out says when the text awaited is on the other one.

EVENT is one of:
  serial:TEXT           COM1 has sent TEXT (needs --serial FILE)
  screen:TEXT           the text screen at 0xB8000 shows TEXT (rows run on)
  control:N, port-b:N, port-a:N, dio:N
                        that recording holds N bytes or more
  halt                  the processor halted with interrupts off, as a program
                        does after its exit status line
  file:PATH             PATH exists (a gdb session may make it)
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
uefi=false
display=true
serial=none
port_b=/dev/null
control=/dev/null
port_a_writes=/dev/null
dio_in=0xFF
dio_out=/dev/null
append=
serial_in=
keys=()
key_file=
files=()
keys_when=
until=
timeout=120
max_seconds=
icount=false
screen_dump=
screenshot=
gdb_socket=
extra=()
memory_option=

while [ $# -gt 0 ]; do
    case $1 in
    --window) window=true; shift; continue ;;
    --uefi) uefi=true; shift; continue ;;
    --no-display) display=false; shift; continue ;;
    --icount) icount=true; shift; continue ;;
    -h | --help) usage; exit 0 ;;
    --image | --port-a | --seconds | --serial | --port-b | --control | --port-a-writes | --screen-dump | --screenshot | --gdb | \
        --qemu-arg | --memory | --append | --dio-in | --dio-out | --serial-in | --send-key | --keys | --keys-when | --until | --timeout | --max-seconds | --file)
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
    --memory) memory_option=$2 ;;
    --append) append=$2 ;;
    --dio-in) dio_in=$2 ;;
    --dio-out) dio_out=$2 ;;
    --serial-in) serial_in=$2 ;;
    --send-key) keys+=("$2") ;;
    --keys) key_file=$2 ;;
    --keys-when) keys_when=$2 ;;
    --file) files+=("$2") ;;
    --until) until=$2 ;;
    --timeout) timeout=$2 ;;
    --max-seconds) max_seconds=$2 ;;
    esac
    shift 2
done

# number TEXT LOW HIGH: TEXT in decimal, when it is a number from LOW to
# HIGH (below 10^18) written as every program takes one: decimal, or 0x
# and hex digits; leading zeros are no octal here. False otherwise.
number() {
    local value
    if [[ $1 =~ ^0[xX]0*([0-9a-fA-F]{1,15})$ ]]; then
        value=$((16#${BASH_REMATCH[1]}))
    elif [[ $1 =~ ^0*([0-9]{1,18})$ ]]; then
        value=$((10#${BASH_REMATCH[1]}))
    else
        return 1
    fi
    [ "$value" -ge "$2" ] && [ "$value" -le "$3" ] && echo "$value"
}
if [ -z "$seconds" ]; then
    if $window && [ -z "$screen_dump$screenshot$gdb_socket" ]; then seconds=0; else seconds=2; fi
fi
port_a_value=$(number "$port_a" 0 255) || fail "--port-a '$port_a': give a byte, 0-255 or 0x00-0xFF"
dio_in_value=$(number "$dio_in" 0 255) || fail "--dio-in '$dio_in': give a byte, 0-255 or 0x00-0xFF"
if [ -n "$serial_in" ]; then
    [ -p "$serial_in" ] || fail "--serial-in '$serial_in': make the FIFO first (mkfifo)"
    [ "$serial" != none ] || fail "--serial-in needs --serial FILE for what COM1 sends"
fi
# An event's syntax, checked before QEMU starts: the event, its count in
# decimal.
check_event() {  # check_event OPTION EVENT
    local count
    case $2 in
    serial:?*) [ "$serial" != none ] || fail "$1 '$2': COM1 is watched in --serial FILE; give one" ;;
    screen:?* | halt | file:?*) ;;
    control:* | port-b:* | port-a:* | dio:*)
        count=$(number "${2#*:}" 0 999999999999999999) || fail "$1 '$2': give a number of bytes after the colon"
        [ "$(recording_file "${2%%:*}")" != /dev/null ] || fail "$1 '$2': record it too ($(recording_option "${2%%:*}") FILE)"
        echo "${2%%:*}:$count"
        return ;;
    *) fail "$1 '$2': give serial:TEXT, screen:TEXT, control:N, port-b:N, port-a:N, dio:N, halt or file:PATH" ;;
    esac
    echo "$2"
}
recording_option() {  # recording_option NAME: the option that records it
    case $1 in
    port-a) echo --port-a-writes ;;
    dio) echo --dio-out ;;
    *) echo "--$1" ;;
    esac
}
recording_file() {  # recording_file NAME: the file that recording goes to
    case $1 in
    control) echo "$control" ;;
    port-b) echo "$port_b" ;;
    port-a) echo "$port_a_writes" ;;
    dio) echo "$dio_out" ;;
    esac
}
[ -z "$until" ] || until=$(check_event --until "$until") || exit 2
value=$(number "$timeout" 1 1000000000) || fail "--timeout '$timeout': give a whole number of seconds, 1 or more"
timeout=$value
if [ -n "$max_seconds" ]; then
    max_seconds=$(number "$max_seconds" 1 1000000000) ||
        fail "--max-seconds '$max_seconds': give a whole number of seconds, 1 or more"
fi
# The key steps, in order: "key KEY" or "wait EVENT".
steps=()
if [ ${#keys[@]} -gt 0 ]; then
    [ -n "$keys_when" ] || fail "--send-key needs --keys-when EVENT: keys typed before the program waits for them are lost"
    [ -z "$key_file" ] || fail "--keys '$key_file': give --keys or --send-key, not both"
fi
if [ -n "$keys_when" ]; then
    [ ${#keys[@]} -gt 0 ] || fail "--keys-when '$keys_when' needs --send-key KEY"
    event=$(check_event --keys-when "$keys_when") || exit 2
    steps+=("wait $event")
    for key in "${keys[@]}"; do steps+=("key $key"); done
fi
if [ -n "$key_file" ]; then
    if [ ! -f "$key_file" ] || [ ! -r "$key_file" ]; then fail "--keys '$key_file': no such file to read"; fi
    number=0
    while IFS= read -r line || [ -n "$line" ]; do
        number=$((number + 1))
        read -r word rest <<<"$line"
        case $word in
        '' | '#'*) ;;
        keys)
            [ -n "$rest" ] || fail "--keys '$key_file' line $number: 'keys' needs one key or more"
            read -r -a line_keys <<<"$rest"
            for key in "${line_keys[@]}"; do
                [[ $key =~ ^[a-z0-9_-]+$ ]] || fail "--keys '$key_file' line $number: '$key' is no QEMU key name"
                steps+=("key $key")
            done ;;
        wait-for)
            event=$(check_event "--keys '$key_file' line $number: wait-for" "$rest") || exit 2
            steps+=("wait $event") ;;
        *) fail "--keys '$key_file' line $number: '$word': give 'keys KEY...' or 'wait-for EVENT'" ;;
        esac
    done <"$key_file"
    [ ${#steps[@]} -gt 0 ] || fail "--keys '$key_file': no step in it"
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
value=$(number "$seconds" 0 1000000000) || fail "--seconds '$seconds': give a whole number of seconds"
seconds=$value
if [ "$seconds" -eq 0 ] && { ! $window || [ -n "$screen_dump$screenshot" ]; }; then
    fail "--seconds 0 runs until the window is closed: it needs --window and takes no dumps"
fi
[ -f "$image" ] || fail "no image '$image': build it first (cmake --build build) or give --image"
# The BIOS PC: 32 MiB is plenty. OVMF needs more and a 64-bit machine.
qemu_binary=qemu-system-i386
memory=32
if $uefi; then
    [[ $image == *.iso || $image == *.img ]] ||
        fail "--uefi boots through GRUB: give --image ...echo-test.iso or ...bench.img"
    firmware=/usr/share/ovmf/OVMF.fd
    [ -f "$firmware" ] || fail "no UEFI firmware $firmware: install the Debian package ovmf"
    qemu_binary=qemu-system-x86_64
    memory=256
fi
if [ -n "$memory_option" ]; then
    memory=$(number "$memory_option" 8 3072) || fail "--memory '$memory_option': give MiB, 8 to 3072"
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
# The work folder: the monitor's FIFO, and COM1's when it also receives.
work=$(mktemp -d)
qemu=
serial_copy=
cleanup() {
    # Reaped quietly: bash would report the kill in a line of its own.
    if [ -n "$qemu" ] && kill -0 "$qemu" 2>/dev/null; then
        kill -KILL "$qemu" 2>/dev/null || true
        wait "$qemu" 2>/dev/null || true
    fi
    # The copy of COM1 waits on its FIFO until QEMU opens it, perhaps never.
    [ -z "$serial_copy" ] || kill "$serial_copy" 2>/dev/null || true
    [ -z "${SCREEN_PID:-}" ] || kill "$SCREEN_PID" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
if [ "$serial" = none ]; then
    args+=(-serial none)
else
    : >"$serial" || fail "cannot write '$serial'"
    if [ -n "$serial_in" ]; then
        # QEMU's pipe chardev reads NAME.in and writes NAME.out.
        ln -s "$(realpath "$serial_in")" "$work/com1.in"
        mkfifo "$work/com1.out"
        cat "$work/com1.out" >>"$serial" &
        serial_copy=$!
        args+=(-serial "pipe:$work/com1")
    else
        args+=(-serial "file:$serial")
    fi
fi
[ -z "$gdb_socket" ] || args+=(-S -gdb "unix:$gdb_socket,server=on,wait=off")
# Shorter instructions (a smaller shift) slow QEMU 7.2 down to a crawl here.
# shellcheck disable=SC2054  # the comma belongs to QEMU
! $icount || args+=(-icount shift=7,sleep=off)
args+=("${extra[@]}")

if [ "$seconds" -eq 0 ] && [ -z "$until" ]; then
    "$qemu_binary" "${args[@]}" -monitor none </dev/null
    exit
fi

dumps=()
for file in "$screen_dump" "$screenshot"; do
    if [ -n "$file" ]; then
        rm -f -- "$file"
        dumps+=("$file")
    fi
done

# The monitor reads its commands from a FIFO that this script writes.
mkfifo "$work/monitor"
: >"$work/monitor.log"
"$qemu_binary" "${args[@]}" -monitor stdio <"$work/monitor" >"$work/monitor.log" 2>"$work/qemu.err" &
qemu=$!
exec 3>"$work/monitor"
# Should QEMU die mid-command, a write to the monitor fails rather than kill
# this script before it cleans up.
trap '' PIPE

# The waits below poll ten times a second for as long as the machine runs,
# on a machine that may be very busy: each poll starts no process, or the
# polling would take the CPU the guest needs. The pause is a read that
# times out on a FIFO nobody writes; COM1 and the monitor's answers are
# read as they grow, from where the last poll stopped.
mkfifo "$work/tick"
exec 4<>"$work/tick"
pause() { read -r -t 0.1 -u 4 _ || true; }
exec 6<"$work/monitor.log"
monitor_state=   # the last register dump's state line: EIP=... EFL=... HLT=N (RIP/RFL in 64-bit mode)
monitor_status=  # the last answer to info status
monitor_rest=    # a line the monitor has not ended yet
read_monitor() {
    local line
    while IFS= read -r -u 6 line; do
        line=$monitor_rest$line monitor_rest=
        case $line in
        *HLT=*) monitor_state=$line ;;
        *'VM status'*) monitor_status=$line ;;
        esac
    done
    monitor_rest+=$line
}
# What COM1 has sent so far, byte for byte but for NUL bytes, its length,
# and how far each text has been looked for in it.
com1_text=
com1_bytes=0
declare -A com1_searched=()
if [ "$serial" != none ]; then exec 5<"$serial"; fi
read_com1() {
    [ "$serial" != none ] || return 0
    local LC_ALL=C chunk
    while IFS= read -r -d '' -u 5 chunk; do com1_text+=$chunk; done
    com1_text+=$chunk
    com1_bytes=${#com1_text}
}
com1_sent() {  # com1_sent TEXT SINCE: TEXT is in what COM1 sent after byte SINCE
    local LC_ALL=C key=$2:$1
    local from=${com1_searched[$key]:-$2} next=$((com1_bytes - ${#1} + 1))
    [[ ${com1_text:from} == *"$1"* ]] && return
    # Not there yet: the next search starts where TEXT could still begin (a
    # text found stays found, for a key step and --until alike).
    com1_searched[$key]=$((next > $2 ? next : $2))
    return 1
}
# The bytes each recording holds, counted as it grows.
declare -A recorded=() recording_fds=()
count_recording() {  # count_recording NAME: brings recorded[NAME] up to date
    local LC_ALL=C chunk fd=${recording_fds[$1]:-} count=${recorded[$1]:-0}
    if [ -z "$fd" ]; then
        case $1 in
        control) exec {fd}<"$control" ;;
        port-b) exec {fd}<"$port_b" ;;
        port-a) exec {fd}<"$port_a_writes" ;;
        dio) exec {fd}<"$dio_out" ;;
        esac
        recording_fds[$1]=$fd
    fi
    # Each read that ends at a NUL byte has taken it too.
    while IFS= read -r -d '' -u "$fd" chunk; do count=$((count + ${#chunk} + 1)); done
    recorded[$1]=$((count + ${#chunk}))
}

exit_code=1
running() { kill -0 "$qemu" 2>/dev/null; }
ended_by_itself() {
    if [ -n "$gdb_socket" ] && wait "$qemu"; then
        qemu=
        [ -z "$serial_copy" ] || wait "$serial_copy" || fail "the copy of COM1 to '$serial' failed"
        serial_copy=
        exit 0
    fi
    cat "$work/qemu.err" >&2
    fail "QEMU ended before the run was over (the machine reset or QEMU failed; see above)"
}

# Events are asked of the monitor each tenth of a second and read from its
# answer in the next: the registers (for halt), a copy of the text screen.
# A wait for COM1 with a display watches the text screen too, to say so
# should the text come there instead (under --uefi the framebuffer has no
# text to read).
declare -A on_screen=()
ask_about() {  # ask_about EVENT
    case $1 in
    halt) echo "info registers" >&3 ;;
    screen:*) echo "pmemsave 0xb8000 4000 \"$work/screen.poll\"" >&3 ;;
    serial:*) ! $display || $uefi || echo "pmemsave 0xb8000 4000 \"$work/screen.poll\"" >&3 ;;
    esac
}
# The text screen's characters, rows run on.
screen_text() { [ -f "$work/screen.poll" ] && perl -0777 -ne 'print map { substr($_, 0, 1) } unpack("(a2)*", $_)' "$work/screen.poll"; }
# The same in screen for a poll, from one perl kept for the whole run (a
# process a poll would take the processor the guest needs); cells holding
# NUL or a line feed come as \001.
screen_poll() {
    # Bytes, not characters: a byte of a line drawing read as the start of
    # a UTF-8 character would take the line's end with it.
    local LC_ALL=C
    screen=
    [ -f "$work/screen.poll" ] || return 1
    if [ -z "${SCREEN_PID:-}" ]; then
        # Without the monitor's FIFO and the files this script reads.
        coproc SCREEN { exec 3>&- 4<&- 5<&- 6<&- perl -e '$| = 1;
            while (my $path = <STDIN>) {
                chomp $path;
                my $cells = "";
                if (open my $file, "<:raw", $path) { local $/; $cells = <$file> // ""; }
                my $text = join "", map { substr($_, 0, 1) } unpack("(a2)*", $cells);
                $text =~ tr/\0\n/\1\1/;
                print "$text\n";
            }'; }
    fi
    echo "$work/screen.poll" >&"${SCREEN[1]}"
    IFS= read -r -u "${SCREEN[0]}" screen
}
came() {  # came EVENT [SINCE]: true once it has come (on COM1: after its byte SINCE)
    local LC_ALL=C
    case $1 in
    serial:*)
        com1_sent "${1#serial:}" "${2:-0}" && return
        if $display && ! $uefi && screen_poll && [[ $screen == *"${1#serial:}"* ]]; then
            on_screen[$1]=1
        fi
        return 1 ;;
    screen:*) screen_poll && [[ $screen == *"${1#screen:}"* ]] ;;
    halt)
        # Halted with interrupts off (the IF flag, bit 9, clear): for good.
        local state flags
        state=$monitor_state
        [[ $state =~ [ER]FL=([0-9a-f]+) ]] || return 1
        flags=$((16#${BASH_REMATCH[1]}))
        [[ $state == *HLT=1* ]] && [ $((flags & 0x200)) -eq 0 ] ;;
    file:*) [ -e "${1#file:}" ] ;;
    *) count_recording "${1%%:*}"
       [ "${recorded[${1%%:*}]}" -ge "${1#*:}" ] ;;
    esac
}
# What there was instead, for the message when an event never came.
what_came() {  # what_came EVENT
    case $1 in
    serial:*) echo "COM1 sent $(stat -c %s "$serial") bytes, ending: $(tail -c 300 "$serial" | tr -d '\r' | tail -n 3 | cat -v | paste -sd '|')" ;;
    screen:*) echo "the screen shows: $(screen_text | tr -d '\0' | tr -s ' ' | cut -c 1-300)" ;;
    halt) echo "the last state seen: $monitor_state" ;;
    file:*) echo "no file ${1#file:}" ;;
    *) echo "the recording holds $(stat -c %s "$(recording_file "${1%%:*}")") bytes" ;;
    esac
}
# Where the text awaited is instead, when it is on the other output than
# the one watched: the program's console is the screen when there is a
# display, COM1 without one.
elsewhere() {  # elsewhere EVENT: a sentence, or nothing
    local text
    case $1 in
    serial:*)
        text=${1#serial:}
        $display || return 0
        if $uefi; then
            echo "; with a display the program writes to the screen (under --uefi the framebuffer, which no event reads), not to COM1: give --no-display to have it on COM1"
            return
        fi
        if [ -n "${on_screen[$1]:-}" ]; then
            echo "; '$text' came on the screen: with a display the program writes there, not to COM1 (wait for screen:$text, or give --no-display to have it on COM1)"
        fi ;;
    screen:*)
        text=${1#screen:}
        if ! $display; then
            echo "; there is no display (--no-display): the program writes to COM1 (give --serial FILE and wait for serial:$text)"
        elif $uefi; then
            echo "; under --uefi the program paints the framebuffer, and screen: reads the text screen only: give --no-display and wait for serial:$text"
        fi ;;
    esac
}
waited_in_vain() {  # waited_in_vain WHAT EVENT
    local held=$(((now - wait_began - waited) / 10)) more=
    [ "$held" -eq 0 ] || more="; besides, the host kept QEMU waiting for $held s"
    fail "waited $timeout s for $1 '$2'; came instead: $(what_came "$2")$more$(elsewhere "$2")"
}
# --max-seconds: the whole run's wall-clock time, whatever held QEMU.
over_the_cap() {  # over_the_cap: fails when the run has taken --max-seconds
    [ -n "$max_seconds" ] || return 0
    [ $((now - run_began)) -ge $((max_seconds * 10)) ] || return 0
    local awaited=$until
    [ "$step" -ge ${#steps[@]} ] || awaited=${steps[step]#* }
    if [ -n "$awaited" ]; then
        fail "ran $max_seconds s of wall-clock time (--max-seconds) waiting for '$awaited'; came instead: $(what_came "$awaited")$(elsewhere "$awaited")"
    fi
    fail "ran $max_seconds s of wall-clock time (--max-seconds)"
}

# Without --until: under gdb only the time the machine runs counts, not
# the time gdb holds it (asked of the monitor each tenth of a second,
# answered by the next); a gdb that holds it for --timeout is cut off.
machine_ran() {
    [ -z "$gdb_socket" ] && return 0
    echo "info status" >&3
    [[ $monitor_status == *"VM status: running"* ]]
}
clock() { local micro=${EPOCHREALTIME/./}; now=$((micro / 100000)); }  # now: wall-clock time in tenths of a second
# A busy host keeps QEMU waiting for a processor, and then the machine does
# not run: a wait's --timeout counts only the time the machine could run,
# the wall-clock time less what QEMU's most delayed thread spent queued for
# a processor meanwhile. The kernel adds a thread's time queued to its
# schedstat only once the thread runs again: a thread still queued, one
# found runnable (R) at a poll that has not run since the last, counts its
# time since that poll at once, and that part is taken off what its
# schedstat adds later. Without schedstat all the time counts.
declare -A thread_queued=() thread_ran=() thread_ahead=()  # each thread's time queued and run so far, and counted ahead, in ns
held_ns=0    # the time QEMU was kept waiting, in ns
held_at=     # when it was last counted, in µs
count_held() {
    local file tid queued_now ran_now state counted most=0 at=${EPOCHREALTIME/./}
    local since=$(((at - ${held_at:-$at}) * 1000))
    held_at=$at
    for file in /proc/"$qemu"/task/*/schedstat; do
        read -r ran_now queued_now _ 2>/dev/null <"$file" || continue
        tid=${file%/schedstat} tid=${tid##*/}
        # A thread begun since the first count: all its time counts.
        counted=$((queued_now - ${thread_queued[$tid]:-0} - ${thread_ahead[$tid]:-0}))
        [ "$counted" -ge 0 ] || counted=0
        thread_ahead[$tid]=$((${thread_ahead[$tid]:-0} + counted - queued_now + ${thread_queued[$tid]:-0}))
        state=
        read -r state 2>/dev/null <"${file%sched*}stat" || true
        state=${state##*) } state=${state%% *}
        if [ "$state" = R ] && [ "$ran_now" = "${thread_ran[$tid]:-}" ]; then
            counted=$((counted + since))
            thread_ahead[$tid]=$((${thread_ahead[$tid]} + since))
        fi
        [ "$counted" -le "$most" ] || most=$counted
        thread_queued[$tid]=$queued_now thread_ran[$tid]=$ran_now
    done
    held_ns=$((held_ns + most))
}
# waited: a wait's time so far, in tenths of a second the machine could run.
begin_wait() { wait_began=$now wait_held=$held_ns; }
count_waited() {
    waited=$((now - wait_began - (held_ns - wait_held) / 100000000))
    [ "$waited" -ge 0 ] || waited=0
}
# What QEMU's threads were kept waiting before now does not count.
count_held
held_ns=0
clock
started=$now
run_began=$now
ran=0  # tenths of a second the machine ran
step=0 step_began=-1 step_since=0  # the key step under way, when it began, COM1's size then
begin_wait
while :; do
    running || ended_by_itself
    pause
    read_monitor
    read_com1
    count_held
    before=$now
    clock
    over_the_cap
    # The key steps: one key a poll (GRUB's editor loses keys typed
    # faster); a wait holds the rest back.
    typed=false
    while [ "$step" -lt ${#steps[@]} ]; do
        if [ "$step_began" -lt 0 ]; then
            step_began=$now
            step_since=$com1_bytes
            begin_wait
            [ ! -e "$work/screen.poll" ] || rm -f "$work/screen.poll"
        fi
        event=${steps[step]#* }
        if [[ ${steps[step]} == key* ]]; then
            $typed && break
            typed=true
            echo "sendkey $event" >&3
        elif came "$event" "$step_since"; then
            :
        elif count_waited && [ "$waited" -ge $((timeout * 10)) ]; then
            waited_in_vain "key step $((step + 1)), wait-for" "$event"
        else
            ask_about "$event"
            break
        fi
        step=$((step + 1)) step_began=-1
        # --until's wait, or --seconds, begins once the last step is done.
        if [ "$step" -ge ${#steps[@]} ]; then
            begin_wait
            started=$now
        fi
    done
    # A run ends on --until only once every key step is done: what the
    # keys lead to is what a run with keys is for.
    [ "$step" -ge ${#steps[@]} ] || continue
    if [ -n "$until" ]; then
        came "$until" && break
        count_waited
        [ "$waited" -lt $((timeout * 10)) ] || waited_in_vain --until "$until"
        ask_about "$until"
    else
        if machine_ran; then ran=$((ran + now - before)); fi
        [ "$ran" -lt $((seconds * 10)) ] || break
        [ $((now - started - ran)) -lt $((timeout * 10)) ] ||
            fail "the machine was held for $timeout s and ran only $((ran / 10)) of $seconds s (held by gdb?)"
    fi
done
running || ended_by_itself

# COM1 runs ahead of the display (GRUB writes its menu to both): after a
# line on COM1, the picture is taken once three dumps in a row, a monitor
# round trip apart, are the same; a display that keeps moving (a program
# echoing) is taken as it is after 30.
if [ -n "$screenshot" ] && [[ $until == serial:* ]]; then
    for ((dump = 1; dump <= 30; ++dump)); do
        echo "screendump \"$work/settle.$dump.ppm\"" >&3
        pause
        running || ended_by_itself
        [ "$dump" -ge 4 ] && cmp -s "$work/settle.$((dump - 3)).ppm" "$work/settle.$((dump - 2)).ppm" &&
            cmp -s "$work/settle.$((dump - 2)).ppm" "$work/settle.$((dump - 1)).ppm" && break
    done
fi

echo stop >&3
[ -z "$screen_dump" ] || echo "pmemsave 0xb8000 4000 \"$screen_dump\"" >&3
[ -z "$screenshot" ] || echo "screendump \"$screenshot\" -f png" >&3
echo quit >&3
exec 3>&-

begin_wait
waited=0
while running && [ "$waited" -lt $((timeout * 10)) ]; do
    pause
    count_held
    clock
    count_waited
done
if running; then
    fail "QEMU did not quit within $timeout s of being told to; killed it"
fi
wait "$qemu" || { cat "$work/qemu.err" >&2; fail "QEMU failed (see above)"; }
qemu=
# QEMU gone, the copy of COM1 reads to the end.
if [ -n "$serial_copy" ]; then
    wait "$serial_copy" || fail "the copy of COM1 to '$serial' failed"
    serial_copy=
fi
for file in "${dumps[@]}"; do
    [ -s "$file" ] || { cat "$work/monitor.log" >&2; fail "QEMU wrote no '$file' (monitor output above)"; }
done
qemu=
