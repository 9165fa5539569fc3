#!/usr/bin/env bash
# Boots an image in QEMU under gdb and stops it at exact points, such as
# right after the screen store of pass N, to check the screen cell by cell
# and the board's ports write by write; or sets up what a real loader would
# not (a wrong magic, a dirty .bss) and lets the machine run.
# usage: stopped_run_test.sh CASE   (CASE: see the case statement below)
# shellcheck source=tests/qemu/qemu_test_lib.sh
source "$(dirname "$0")/qemu_test_lib.sh"
elf=$IMAGE_DIR/echo-test.elf
commands=$work/commands.gdb
recordings=(--port-b "$work/port-b" --control "$work/control" --port-a-writes "$work/port-a")

cell_address() { printf '0x%x' $((0xB8000 + 2 * $1)); }

# gdb commands: run until the program writes the S of START:, the console
# set up and the screen cleared.
until_banner() {
    cat <<EOF
hbreak *startProgram
continue
delete
watch *(unsigned short*)$(cell_address 0) if *(unsigned short*)$(cell_address 0) == 0x0753
continue
delete
EOF
}

# gdb commands: stop right after pass N has stored its glyph (and before it
# writes port B), then record the screen and how many bytes each port got.
# Pass N stores into cell q; before that, q got the glyph once per 80 passes
# since the first pass that reached it.
stop_after_pass() {  # stop_after_pass GLYPH_HEX N TAG
    local n=$2 q
    if [ "$n" -le 1920 ]; then q=$((79 + n)); else q=$((1920 + (n - 1921) % 80)); fi
    local times=$(((n - (q - 79)) / 80 + 1)) address
    address=$(cell_address "$q")
    cat <<EOF
set \$stores = 0
watch *(unsigned short*)$address if *(unsigned short*)$address == 0x07$1 && (\$stores = \$stores + 1) == $times
continue
delete
dump binary memory $work/$3.screen 0xb8000 0xb8fa0
shell stat -c %s $work/control $work/port-b $work/port-a | tr '\n' ' ' >$work/$3.sizes
EOF
}

sizes() { sed 's/ $//' "$work/$1.sizes"; }

case ${1:?case} in
passes-41 | passes-ff)
    # The banner alone on row 0 of a cleared screen, then the glyph from
    # row 1 on; later the screen full and scrolled three times.
    glyph=${1#passes-}
    { until_banner; stop_after_pass "$glyph" 10 early; stop_after_pass "$glyph" 2081 scrolled; } >"$commands"
    run_under_gdb "$elf" "$commands" kill --port-a "0x$glyph" --until "file:$work/gdb.done" "${recordings[@]}"
    for stop in "10 early" "2081 scrolled"; do
        read -r n tag <<<"$stop"
        screen_after "$glyph" "$n" >"$work/expected"
        check_screen "after pass $n" "$work/$tag.screen" "$work/expected"
        check "mode words, port B writes and port A writes after pass $n's store" "$n $((n - 1)) 0" "$(sizes "$tag")"
    done
    check "control register got only 0x90" 90 "$(distinct_bytes "$work/control")"
    check "port B got only 0x$glyph" "$glyph" "$(distinct_bytes "$work/port-b")"
    ;;
line-feed | form-feed)
    # START: stays until the first scroll, 24 line feeds down; a form feed
    # clears it at once. Either way the banner's S is the first cell to go.
    if [ "$1" = line-feed ]; then byte=0a pass=24; else byte=0c pass=1; fi
    { until_banner; echo "watch *(unsigned short*)$(cell_address 0)"; echo continue;
      printf '%s\n' "shell stat -c %s $work/control $work/port-b | tr '\n' ' ' >$work/gone.sizes"; } >"$commands"
    run_under_gdb "$elf" "$commands" kill --port-a "0x$byte" --until "file:$work/gdb.done" "${recordings[@]}"
    check "START: leaves in pass $pass, before its port B write" "$pass $((pass - 1))" "$(sizes gone)"
    ;;
wrong-magic | wrong-magic-serial)
    # A loader that leaves a wrong magic: one line on the console, the board
    # untouched, and the machine halted rather than reset (which would end
    # QEMU before its time under -no-reboot).
    { echo "hbreak *_start"; echo continue; echo "set \$eax = 0"; } >"$commands"
    message="echo-test: not started by a multiboot loader; boot it with GRUB's multiboot command"
    if [ "$1" = wrong-magic ]; then
        run_under_gdb "$elf" "$commands" detach --until halt --screen-dump "$work/screen" "${recordings[@]}"
        { for ((i = 0; i < ${#message}; ++i)); do printf '07%02x\n' "'${message:i:1}"; done
          cell_lines "$blank" $((2000 - ${#message})); } >"$work/expected"
        check_screen "the message alone on row 0" "$work/screen" "$work/expected"
    else
        run_under_gdb "$elf" "$commands" detach --until halt --no-display --serial "$work/serial" "${recordings[@]}"
        check "the message on COM1" "$message"$'\r' "$(cat "$work/serial")"
        check "the message's line end" 0d0a "$(tail -c 2 "$work/serial" | od -An -tx1 | tr -d ' ')"
    fi
    check "nothing written to the board" "0 0 0" "$(stat -c %s "$work/control" "$work/port-b" "$work/port-a" | tr '\n' ' ' | sed 's/ $//')"
    ;;
startup)
    # The start-up clears .bss (filled with 0xA5 here first), runs global
    # constructors and passes the command line as argv: the probe image
    # reports each on port B, then halts.
    cat >"$commands" <<'EOF'
hbreak *_start
continue
python
start = int(gdb.parse_and_eval("(unsigned)&__bss_start"))
end = int(gdb.parse_and_eval("(unsigned)&__bss_end"))
gdb.selected_inferior().write_memory(start, b"\xa5" * (end - start))
end
EOF
    run_under_gdb "$IMAGE_DIR/startup-probe.elf" "$commands" detach --until halt --port-a 0x43 "${recordings[@]}"
    check "constructor ran, .bss zero, command line as argv" CBA "$(cat "$work/port-b")"
    ;;
port-writes | port-writes-serial)
    # From the start of the program on, every port write goes to the board,
    # the display adapter, COM1, or the interrupt controllers and the PC's
    # timer that the system tick needs: QEMU traces each write with the
    # device that took it, or 'io' and the port number where none did.
    { echo "hbreak *startProgram"; echo continue; echo "monitor trace-event memory_region_ops_write on"; } >"$commands"
    if [ "$1" = port-writes ]; then console=(--screen-dump "$work/screen"); else console=(--no-display --serial "$work/serial"); fi
    run_under_gdb "$elf" "$commands" detach --until port-b:200 --port-a 0x41 "${console[@]}" "${recordings[@]}" \
        --qemu-arg -D --qemu-arg "$work/trace"
    check "the echo ran" yes "$([ "$(size "$work/port-b")" -gt 100 ] && echo yes || echo no)"
    # Addresses: board 0x300-0x30B, display 0x3B0-0x3DF and its text buffer
    # 0xB8000-0xB8F9F, COM1 0x3F8-0x3FF, the interrupt controllers
    # 0x20-0x21 and 0xA0-0xA1, the timer 0x40-0x43.
    stray=$(awk -v q="'" '
        function hex(s,    i, v) { v = 0; for (i = 3; i <= length(s); ++i) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1; return v }
        $1 == "memory_region_ops_write" && $3 == "0" {
            a = hex($7)
            if ($NF == q "vga-lowmem" q) { if (a >= 753664 && a < 757664) next }
            else if ((a >= 768 && a <= 779) || (a >= 944 && a <= 991) || (a >= 1016 && a <= 1023)) next
            else if ((($NF == q "pic" q) && (a == 32 || a == 33 || a == 160 || a == 161)) || \
                     ($NF == q "pit" q && a >= 64 && a <= 67)) next
            print $NF, $7
        }' "$work/trace" | sort | uniq -c | head)
    check "no write outside the board, display, COM1 and the tick's chips" "" "$stray"
    check "the display was asked" yes "$(grep -q 'addr 0x3ce value 0x6 ' "$work/trace" && echo yes || echo no)"
    if [ "$1" = port-writes-serial ]; then
        check "COM1 was asked" yes "$(grep -q 'addr 0x3ff value 0x55 ' "$work/trace" && echo yes || echo no)"
    fi
    ;;
bad-framebuffer)
    # A loader's framebuffer the program cannot paint: one line on COM1 says
    # why, naming the program, then the console runs there. gdb hands the
    # program a multiboot structure of its own making, at 128 KiB, in place
    # of QEMU's.
    # Each row: the program, address, pitch, width, height, bits per pixel,
    # type, the colour fields (red, green, blue: position, size), and the
    # reason.
    cases=(
        "echo-test 0xfd000000 2560 640 399 32 1 16,8,8,8,0,8|is too small for 80x25 cells of 8x16 pixels"
        "echo-test 0xfd000000 2400 639 480 32 1 16,8,8,8,0,8|is too small for 80x25 cells of 8x16 pixels"
        "echo-test 0xfd000000 1600 800 600 16 1 11,5,5,6,0,5|WORKS"
        "echo-test 0xfd000000 800 800 600 8 1 5,3,2,3,0,2|has a pixel size other than 16, 24 or 32 bits"
        "echo-test 0xfd000000 800 800 600 8 0 0,0,0,0,0,0|has indexed colours"
        "echo-test 0xfd000000 2400 800 600 24 1 20,8,8,8,0,8|has colour fields that do not fit its pixels"
        "echo-test 0x100000000 3200 800 600 32 1 16,8,8,8,0,8|lies above 4 GiB, out of reach without paging"
        "echo-test 0xfff00000 3200 800 600 32 1 16,8,8,8,0,8|lies above 4 GiB, out of reach without paging"
        "dio-walk 0xfd000000 800 800 600 8 0 0,0,0,0,0,0|has indexed colours"
    )
    for case in "${cases[@]}"; do
        read -r program address pitch width height bits type colours <<<"${case%|*}"
        reason=${case#*|}
        cat >"$commands" <<EOF
hbreak *_start
continue
python
import struct
info = struct.pack("<I84xQIIIBBH6B", 1 << 12, $address, $pitch, $width, $height, $bits, $type, 0, $colours)
gdb.selected_inferior().write_memory(0x20000, info)
end
set \$ebx = 0x20000
EOF
        # The console set up, whatever it said, before the program's first
        # write to the board: echo-test's first echo, dio-walk's first step.
        if [ "$program" = echo-test ]; then first=(--until port-b:1); else first=(--until dio:1 --append 250); fi
        run_under_gdb "$IMAGE_DIR/$program.elf" "$commands" detach "${first[@]}" --no-display --serial "$work/serial" \
            --port-a 0x41 --port-b "$work/port-b" --dio-out "$work/dio"
        if [ "$reason" = WORKS ]; then
            # Nothing at that address to paint on, but nothing to refuse.
            check "$bits bits: no line on COM1" "" "$(grep -a -c "$program" "$work/serial" | sed 's/^0$//')"
            continue
        fi
        check "$program, $width x $height x $bits, type $type at $address: the first line" \
            "$program: the loader's framebuffer $reason; the console is on COM1"$'\r' "$(head -n 1 "$work/serial")"
        if [ "$program" = echo-test ]; then
            check "$width x $height x $bits, type $type at $address: then the banner" START:$'\r' \
                "$(sed -n 2p "$work/serial")"
        fi
    done
    ;;
uefi-passes-41)
    # Under UEFI the console's cells live in the program's own buffer: stop
    # right after pass 10 stored its glyph there, then make the program spin
    # in place (a jump to itself over its next instruction) while the timer
    # paints on until it has shown every cell as the program holds it: the
# screenshot shows exactly the cells of pass 10.
    cells=0x$(nm "$elf" | awk '$3 == "_ZN12_GLOBAL__N_15cellsE" { print $1 }')
    cell=$(printf '0x%x' $((cells + 2 * 89)))
    shown=0x$(nm "$elf" | awk '$3 == "_ZN12_GLOBAL__N_110shownCellsE" { print $1 }')
    cat >"$commands" <<EOF
hbreak *startProgram if \$esi == 0x2badb002
continue
delete
watch *(unsigned short*)$cell if *(unsigned short*)$cell == 0x0741
continue
delete
shell stat -c %s $work/control $work/port-b $work/port-a | tr '\n' ' ' >$work/frozen.sizes
set *(unsigned short*)\$pc = 0xfeeb
hbreak paintChangedCells
python
inferior = gdb.selected_inferior()
while bytes(inferior.read_memory($cells, 4000)) != bytes(inferior.read_memory($shown, 4000)):
    gdb.execute("continue")
end
delete
EOF
    gdb_prelude=(-ex "set architecture i386:x86-64")
    run_under_gdb "$elf" "$commands" detach --uefi --image "$IMAGE_DIR/echo-test.iso" --until "file:$work/gdb.ended" \
        --timeout 400 --port-a 0x41 \
        --screenshot "$work/screen.png" "${recordings[@]}"
    python3 "$(dirname "$0")/read_screen_cells.py" "$IMAGE_DIR/vga-font.bin" "$work/screen.png" >"$work/screen.cells"
    screen_after 41 10 >"$work/expected"
    check_cells "the framebuffer after pass 10" "$work/expected" "$work/screen.cells"
    check "mode words, port B writes and port A writes after pass 10's store" "10 9 0" "$(sizes frozen)"
    check "nothing written to the board while frozen" "10 9 0" \
        "$(stat -c %s "$work/control" "$work/port-b" "$work/port-a" | tr '\n' ' ' | sed 's/ $//')"
    ;;
*)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
