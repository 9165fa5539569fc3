#!/usr/bin/env bash
# A program that faults ends as under Linux, never silently: fault-on-purpose
# commits the fault CASE names, under Linux (its exit status is the
# reference) and booted on the bare PC in QEMU, where one line names the
# program, the fault and its address, on the screen and on COM1, and the
# exit status follows. The address is checked against the image's symbols:
# the instruction's function, the stack's guard, the code written.
#   CASE         a fault in the table below
#   no-display   a null read with COM1 as the console: the line comes once
# usage: fault_run_test.sh CASE   (RUN_QEMU, IMAGE_DIR and FAULT_PROGRAM, the
# Linux build, in the environment)
# shellcheck source=tests/qemu/qemu_test_lib.sh
source "$(dirname "$0")/qemu_test_lib.sh"
: "${FAULT_PROGRAM:?path to the Linux fault-on-purpose}"
elf=$IMAGE_DIR/fault-on-purpose.elf
name=fault-on-purpose

# CASE | the bare PC's line after "NAME: ", ADDR for the address | where ADDR
# lies: in:FUNCTION (its code), at:FUNCTION (its first byte), guard (the
# stack's guard pages), within:NAME (the layer's object NAME), page (the
# start of a page the program mapped), 0xNNNNNNNN,
# - (no line) | bare PC status | Linux's | the error code on the registers'
# line (-: not checked).
# Linux gives a program 8 MiB of stack, the bare PC 512 KiB: a 700 KiB frame
# fits only under Linux.
table='
null-read  | segmentation fault at ADDR (null pointer)            | 0x00000000     | 139 | 139 | 0x00000000
null-member | segmentation fault at ADDR (null pointer)           | 0x0000C000     | 139 | 139 | 0x00000000
null-write | segmentation fault at ADDR (null pointer)            | 0x00000004     | 139 | 139 | 0x00000002
divide     | divide error at ADDR                                 | in:divideByZero | 136 | 136 | 0x00000000
trap       | illegal instruction at ADDR                          | in:trap        | 132 | 132 | 0x00000000
recursion  | stack overflow at ADDR                               | guard          | 139 | 139 | -
frame-700k | stack overflow at ADDR                               | guard          | 139 | 0 | -
frame-16m  | stack overflow at ADDR                               | guard          | 139 | 139 | -
code-write | segmentation fault at ADDR (write to read-only memory) | at:codeTarget | 139 | 139 | 0x00000003
thread-divide | divide error at ADDR                              | in:divideByZero | 136 | 136 | 0x00000000
idt-write  | segmentation fault at ADDR (write to read-only memory) | within:gatePage | 139 | 139 | 0x00000003
gdt-write  | segmentation fault at ADDR (write to read-only memory) | within:descriptorPages | 139 | 139 | 0x00000003
page-directory-write | segmentation fault at ADDR (write to read-only memory) | within:directory | 139 | 139 | 0x00000003
low-write  | segmentation fault at ADDR                           | 0x00010000     | 139 | 139 | 0x00000002
int-81     | general protection fault at ADDR                     | in:raise81     | 139 | 139 | 0x00000000
int-30     | general protection fault at ADDR                     | in:raise30     | 139 | 139 | 0x00000000
protected-read | segmentation fault at ADDR                       | page           | 139 | 139 | 0x00000000
unmapped-read | segmentation fault at ADDR                        | page           | 139 | 139 | 0x00000000
abort      | -                                                    | -              | 134 | 134 | -
none       | -                                                    | -              | 0   | 0 | -
'
case=$1
row_case=$case
[ "$case" = no-display ] && row_case=null-read
row=$(awk -F'|' -v c="$row_case" '{ first = $1; gsub(/ /, "", first) } first == c' <<<"$table")
[ -n "$row" ] || { echo "unknown case $case" >&2; exit 2; }
IFS='|' read -r _ line where status linux_status error <<<"$row"
line=$(sed 's/^ *//; s/ *$//' <<<"$line")
where=${where// /}
status=${status// /}
linux_status=${linux_status// /}
error=${error// /}

# The Linux reference: the kernel's signal, as the shell reports it.
"$FAULT_PROGRAM" "$row_case" </dev/null >"$work/linux.out" 2>&1
check "$row_case under Linux: exit status" "$linux_status" $?

# [START, END) of the image's symbol whose name contains TEXT, in hex.
symbol_range() {  # symbol_range TEXT
    nm -S -C --defined-only "$elf" | awk -v t="$1" 'index($0, t) { print $1, $2; exit }'
}

# Checks the address a line names against WHERE.
check_address() {  # check_address ADDRESS
    local address=$((16#${1#0x})) start size
    case $where in
    0x*) check "the address" "$where" "$1" ;;
    guard)
        read -r start size < <(symbol_range stackArea)
        check "$1 in the stack's guard (64 KiB from 0x$start)" yes \
            "$([ "$address" -ge $((16#$start)) ] && [ "$address" -lt $((16#$start + 65536)) ] && echo yes || echo no)"
        ;;
    page)
        check "$1 starts a page of the program's (above 1 MiB)" yes \
            "$([ $((address % 4096)) -eq 0 ] && [ "$address" -ge $((0x100000)) ] && echo yes || echo no)"
        ;;
    within:*)
        read -r start size < <(nm -S -C --defined-only "$elf" |
            awk -v t="::${where#within:}" 'substr($0, length($0) - length(t) + 1) == t { print $1, $2; exit }')
        check "$1 within ${where#within:} (0x$start, $((16#${size:-0})) bytes)" yes \
            "$([ -n "$start" ] && [ "$address" -ge $((16#$start)) ] && [ "$address" -lt $((16#$start + 16#$size)) ] && echo yes || echo no)"
        ;;
    in:*)
        read -r start size < <(symbol_range "::${where#in:}(")
        check "$1 within ${where#in:} (0x$start, $((16#$size)) bytes)" yes \
            "$([ -n "$start" ] && [ "$address" -ge $((16#$start)) ] && [ "$address" -lt $((16#$start + 16#$size)) ] && echo yes || echo no)"
        ;;
    at:*)
        read -r start size < <(symbol_range "::${where#at:}(")
        check "$1 is ${where#at:}'s first byte" "$start" "$(printf '%08x' "$address")"
        ;;
    esac
}

# The registers' line on COM1 after the fault's: the instruction is the
# fault's address where the fault names an instruction, CR2 where it
# names a page; the interrupts were on; the error code as the table says.
check_registers() {  # check_registers LINE FAULT_LINE
    local pattern="^$name: EIP (0x[0-9A-F]{8}) ESP 0x[0-9A-F]{8} EFLAGS (0x[0-9A-F]{8}) CR2 (0x[0-9A-F]{8}) error (0x[0-9A-F]{8})\$"
    if ! [[ $1 =~ $pattern ]]; then
        check "the registers' line on COM1" "$name: EIP 0x... ESP 0x... EFLAGS 0x... CR2 0x... error 0x..." "$1"
        return
    fi
    local eip=${BASH_REMATCH[1]} eflags=${BASH_REMATCH[2]} cr2=${BASH_REMATCH[3]} code=${BASH_REMATCH[4]} address
    address=$(grep -oE '0x[0-9A-F]{8}' <<<"$2" | head -n 1)
    case $where in
    in:*) check "the registers' EIP is the fault's address" "$address" "$eip" ;;
    guard) ;;
    *) check "the registers' CR2 is the fault's address" "$address" "$cr2" ;;
    esac
    check "the registers' EFLAGS $eflags: bit 1 and the interrupt flag set" 1 "$(((eflags & 0x202) == 0x202))"
    [ "$error" = - ] || check "the registers' error code" "$error" "$code"
}

# The line as it came, its address taken out and checked.
check_line() {  # check_line WHAT LINE
    local address
    address=$(grep -oE '0x[0-9A-F]{8}' <<<"$2" | head -n 1)
    check "$1" "$name: $line" "${2/$address/ADDR}"
    [ -n "$address" ] && check_address "$address"
}

if [ "$case" = no-display ]; then
    run_qemu --image "$elf" --append "$row_case" --no-display --serial "$work/serial" --until halt --timeout 240
    check "run-qemu.sh exit status" 0 $?
    mapfile -t lines < <(tr -d '\r' <"$work/serial")
    check "COM1 as the console: the program's line, the fault's once, the registers, the exit status" \
        "$row_case|$name: $line|REGISTERS|$name: exit status $status" \
        "$(printf '%s\n' "${lines[@]}" | sed "s/^$name: EIP .*/REGISTERS/; s/0x[0-9A-F]\{8\}/ADDR/" | paste -sd '|')"
    check_line "the fault's line" "${lines[1]}"
    check_registers "${lines[2]}" "${lines[1]}"
    finish
fi

run_qemu --image "$elf" --append "$row_case" --serial "$work/serial" --screen-dump "$work/screen" --until halt --timeout 240
check "run-qemu.sh exit status" 0 $?
# The screen's rows, trailing blanks cut, blank rows left out.
perl -0777 -ne 'print map { substr($_, 0, 1) } unpack("(a2)*", $_)' "$work/screen" | fold -w 80 | sed 's/ *$//' | sed '/^$/d' >"$work/rows"
if [ "$where" = - ]; then
    check "the screen: the program's first line, nothing between it and the exit status" \
        "$row_case|$name: exit status $status" "$(grep -v '^ok 0$' "$work/rows" | paste -sd '|')"
    [ "$status" = 0 ] && check "it ran on" "ok 0" "$(sed -n 2p "$work/rows")"
else
    check "the screen: the program's first line, the fault's, the exit status" \
        "$row_case|$name: $line|$name: exit status $status" "$(sed "s/0x[0-9A-F]\{8\}/ADDR/" "$work/rows" | paste -sd '|')"
    check_line "the fault's line on the screen" "$(sed -n 2p "$work/rows")"
    check_line "the fault's line, first on COM1" "$(head -n 1 "$work/serial" | tr -d '\r')"
    check_registers "$(sed -n 2p "$work/serial" | tr -d '\r')" "$(head -n 1 "$work/serial" | tr -d '\r')"
fi
finish
