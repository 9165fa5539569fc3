#!/usr/bin/env bash
# Boots the image in QEMU through scripts/run-qemu.sh, as a user would, lets
# it echo until the control register has had a number of mode words and
# checks what the board's ports and the console got.
# The machine stops at an arbitrary moment, possibly inside a pass or a
# scroll, so only what holds at every moment is checked here; the exact
# screen after a given pass is stopped_run_test.sh's.
# usage: timed_run_test.sh CASE   (CASE: see the case statement below)
# shellcheck source=tests/qemu/qemu_test_lib.sh
source "$(dirname "$0")/qemu_test_lib.sh"
elf=$IMAGE_DIR/echo-test.elf

# Port A reads BYTE: the control register got only mode words, port B only
# the byte, one of each per pass (the last pass may be cut short before its
# write to port B), and nothing went to port A.
check_ports() {  # check_ports BYTE_HEX
    check "control register got only 0x90" 90 "$(distinct_bytes "$work/control")"
    check "port B got only 0x$1" "$1" "$(distinct_bytes "$work/port-b")"
    local passes writes
    passes=$(size "$work/control")
    writes=$(size "$work/port-b")
    check "one port B write per mode word, within one pass" yes \
        "$([ $((passes - writes)) -ge 0 ] && [ $((passes - writes)) -le 1 ] && echo yes || echo "no: $passes mode words, $writes port B writes")"
    check "nothing written to port A" 0 "$(size "$work/port-a")"
    echo "$passes passes"
}

# Runs until 2100 passes (enough to scroll) have begun, port A reading
# BYTE; extra arguments go to run-qemu.sh.
enough_passes=2100
run_echo() {  # run_echo BYTE_HEX ARGS...
    local byte=$1
    shift
    run_qemu --image "$elf" --port-a "0x$byte" --until control:$enough_passes --port-b "$work/port-b" \
        --control "$work/control" --port-a-writes "$work/port-a" "$@"
    check "run-qemu.sh exit status" 0 $?
    check_ports "$byte"
}

# Once the screen has scrolled, rows 0-23 hold the glyph at every moment,
# even halfway through a scroll; row 24 depends on where the pass stopped:
# glyphs then blanks, or blanks (a scroll's fill) then glyphs.
# The framebuffer's painting lags by up to a few ticks, which changes only
# row 24 once the screen is full of the glyph; it paints a cell pixel row
# by pixel row, so the machine may stop with one cell of row 24 half drawn.
check_scrolled_screen() {  # check_scrolled_screen GLYPH_HEX
    cells "$work/screen" >"$work/screen.cells"
    check_scrolled_cells "$1" 0
}
check_scrolled_cells() {  # check_scrolled_cells GLYPH_HEX HALF_DRAWN_ALLOWED   (cells in $work/screen.cells)
    cell_lines "07$1" 1920 >"$work/expected"
    head -n 1920 "$work/screen.cells" >"$work/rows"
    check_cells "rows 0-23 all 0x07$1" "$work/expected" "$work/rows"
    local others
    others=$(tail -n 80 "$work/screen.cells" | grep -Evc "^(07$1|0720)\$")
    check "row 24 holds only glyphs and blanks, but for $2 cell(s) half drawn" yes \
        "$([ "$others" -le "$2" ] && echo yes || echo "no: $others other cells: $(tail -n 80 "$work/screen.cells" | grep -Ev "^(07$1|0720)\$" | sort | uniq -c | tr -s ' \n' ' ')")"
}

# Boots the ISO through UEFI firmware, port A reading BYTE, until the
# program has run 2100 passes, however long the firmware and GRUB take;
# extra arguments go to run-qemu.sh. The screenshot's cells go to $work/screen.cells.
# The framebuffer is painted from the cells on the timer's ticks, behind
# the passes: with guest time counted in instructions, the passes and the
# ticks keep one pace, whatever the host's load, and the painting has
# caught up by the time the passes have come.
run_uefi() {  # run_uefi BYTE_HEX ARGS...
    local byte=$1
    shift
    run_qemu --uefi --icount --image "$IMAGE_DIR/echo-test.iso" --port-a "0x$byte" --until control:$enough_passes \
        --timeout 400 \
        --port-b "$work/port-b" \
        --control "$work/control" --port-a-writes "$work/port-a" "$@"
    check "run-qemu.sh exit status" 0 $?
    check_ports "$byte"
    if [ -e "$work/screen.png" ]; then
        python3 "$(dirname "$0")/read_screen_cells.py" "$IMAGE_DIR/vga-font.bin" "$work/screen.png" >"$work/screen.cells"
    fi
}

case ${1:?case} in
uefi-screen)
    # No text mode: the program paints its cells onto GRUB's framebuffer.
    run_uefi 41 --screenshot "$work/screen.png"
    check_scrolled_cells 41 1
    ;;
uefi-banner)
    # Carriage returns echo nothing visible: START: stays, alone on row 0.
    run_uefi 0d --screenshot "$work/screen.png"
    { banner_row; cell_lines "$blank" 1920; } >"$work/expected"
    check_cells "START: alone on the framebuffer" "$work/expected" "$work/screen.cells"
    ;;
uefi-no-display)
    # No display adapter, so no framebuffer: the console takes COM1, after
    # what the firmware and GRUB wrote there (GRUB's last line ends in CR).
    run_uefi 41 --no-display --serial "$work/serial"
    check "COM1 got the banner" 1 "$(grep -a -c 'START:'$'\r''$' "$work/serial")"
    check "then only the echo" 41 "$(sed -n '/START:\r$/,$p' "$work/serial" | tail -n +2 | od -An -v -tx1 | tr -s ' ' '\n' | sed '/^$/d' | sort -u | tr '\n' ' ' | sed 's/ $//')"
    ;;
screen-41 | screen-ff)
    byte=${1#screen-}
    run_echo "$byte" --screen-dump "$work/screen" --screenshot "$work/screen.png"
    check_scrolled_screen "$byte"
    check "screenshot is a PNG" "89504e47" "$(od -An -tx1 -N4 "$work/screen.png" 2>/dev/null | tr -d ' ')"
    ;;
iso)
    run_qemu --image "$IMAGE_DIR/echo-test.iso" --port-a 0x41 --until control:$enough_passes --port-b "$work/port-b" \
        --control "$work/control" --port-a-writes "$work/port-a" --screen-dump "$work/screen"
    check "run-qemu.sh exit status" 0 $?
    check_ports 41
    check_scrolled_screen 41
    ;;
screen-0a | screen-0c)
    # Line feeds scroll blank lines in, form feeds clear: whenever the
    # machine stops, the screen is blank, START: long gone.
    byte=${1#screen-}
    run_echo "$byte" --screen-dump "$work/screen"
    cell_lines "$blank" 2000 >"$work/expected"
    check_screen "blank screen" "$work/screen" "$work/expected"
    ;;
serial)
    # No display: the console takes COM1, which gets the banner and then each
    # echoed byte as standard output hands it over: 0x0A as CR LF. The run
    # may stop between the CR and the LF.
    for case in "41 41" "0a 0d0a"; do
        read -r byte echo <<<"$case"
        run_echo "$byte" --no-display --serial "$work/serial"
        check "0x$byte: serial starts with the banner" 53544152543a0d0a "$(head -c 8 "$work/serial" | od -An -tx1 | tr -d ' ')"
        unit=$((${#echo} / 2))
        tail -c +9 "$work/serial" >"$work/echoes"
        echoed=$(($(size "$work/echoes") / unit)) rest=$(($(size "$work/echoes") % unit))
        check "0x$byte: then only $echo" "$echo" \
            "$(head -c $((echoed * unit)) "$work/echoes" | od -An -v -tx1 -w$unit | tr -d ' ' | sort -u)"
        check "0x$byte: and at most a part of one more" "${echo:0:$((2 * rest))}" "$(tail -c "$rest" "$work/echoes" | od -An -tx1 | tr -d ' ')"
        writes=$(size "$work/port-b")
        check "0x$byte: one echo per port B write, within one pass" yes \
            "$([ $((echoed - writes)) -ge -1 ] && [ $((echoed - writes)) -le 1 ] && echo yes || echo "no: $echoed echoed, $writes port B writes")"
    done
    ;;
no-console)
    # Neither display nor UART: the echo runs all the same.
    run_echo 41 --no-display --serial none
    ;;
menu-screenshot)
    # COM1 has GRUB's menu before the screen does: the picture, and the
    # screen dump taken with it, wait until the display has settled, so
    # the menu's last entry is on them.
    run_qemu --image "$IMAGE_DIR/bench.img" --serial "$work/serial" --until "serial:executed automatically" \
        --screenshot "$work/menu.png" --screen-dump "$work/menu"
    check "run-qemu.sh exit status" 0 $?
    check "the whole menu on the screen" yes \
        "$(perl -0777 -ne 'print map { substr($_, 0, 1) } unpack("(a2)*", $_)' "$work/menu" |
            grep -qF 'Board at another base than 0x300' && echo yes || echo no)"
    check "screenshot is a PNG" "89504e47" "$(od -An -tx1 -N4 "$work/menu.png" 2>/dev/null | tr -d ' ')"
    ;;
timed-out)
    # An event that never comes: one line of run-qemu.sh's own, exit 1, and
    # nothing from the shell about the QEMU it ended.
    run_qemu --image "$elf" --no-display --serial "$work/serial" --until serial:NEVER --timeout 2
    check "exit status" 1 $?
    check "one line, naming the event" "run-qemu.sh: waited 2 s for --until 'serial:NEVER'" \
        "$(cut -d ';' -f 1 "$work/run.out" | paste -sd '|')"
    check "... and no other output named" 0 "$(grep -c 'is on the\|no display' "$work/run.out")"
    # Text awaited on the output the program does not write to: the line
    # says where it is; and a run cut short by --max-seconds. Each run: its
    # options, the line's first part (up to a ";"), its last part (what it
    # adds after what came, where given).
    # board-shell prints a line that stays on the screen, then halts.
    printf 'print greetings\n' >"$work/p"
    while IFS='|' read -r options first last; do
        # shellcheck disable=SC2086
        run_qemu --serial "$work/serial" $options
        check "$options: exit status" 1 $?
        check "$options: one line" 1 "$(wc -l <"$work/run.out")"
        check "$options: its first part" "$first" "$(cut -d ';' -f 1 "$work/run.out")"
        [ -z "$last" ] || check "$options: its last part" "$last" "$(sed 's/.*; //' "$work/run.out")"
    done <<EOF
--image $IMAGE_DIR/board-shell.elf --append /p --file $work/p:/p --until serial:greetings --timeout 10|run-qemu.sh: waited 10 s for --until 'serial:greetings'|'greetings' came on the screen: with a display the program writes there, not to COM1 (wait for screen:greetings, or give --no-display to have it on COM1)
--image $elf --no-display --until screen:START: --timeout 10|run-qemu.sh: waited 10 s for --until 'screen:START:'|there is no display (--no-display): the program writes to COM1 (give --serial FILE and wait for serial:START:)
--image $elf --no-display --until serial:NEVER --timeout 100 --max-seconds 3|run-qemu.sh: ran 3 s of wall-clock time (--max-seconds) waiting for 'serial:NEVER'|
EOF
    ;;
held)
    # A host that keeps QEMU waiting for a processor: QEMU at a low
    # priority on one processor, beside a loop at the normal one, gets a
    # sliver of it, and its boot lasts many times --timeout on the clock;
    # the timeout counts only the time it could run, so the run waits on.
    # QEMU alone is held: it is started through a command of that name
    # found first on PATH.
    cpu=$(taskset -cp $$ | sed 's/.*: //; s/[,-].*//')
    mkdir "$work/held"
    printf '#!/bin/sh\nexec taskset -c %s nice -n 10 %s "$@"\n' "$cpu" "$(command -v qemu-system-i386)" \
        >"$work/held/qemu-system-i386"
    chmod +x "$work/held/qemu-system-i386"
    taskset -c "$cpu" bash -c 'while :; do :; done' &
    background+=($!)
    PATH=$work/held:$PATH run_qemu --image "$elf" --no-display --serial "$work/serial" --until serial:START: \
        --timeout 2
    check "run-qemu.sh exit status" 0 $?
    end_background
    # Stopped as the banner came, perhaps before its line's end.
    check "COM1 begins with the banner" START: "$(head -c 6 "$work/serial")"
    ;;
bad-options)
    # Refused before QEMU starts: exit 2 and one line naming the option.
    printf 'keys a\npress b\n' >"$work/bad-step.keys"
    printf 'wait-for serial:x\n' >"$work/no-serial.keys"
    printf 'keys A\n' >"$work/bad-key.keys"
    printf '# nothing\n' >"$work/empty.keys"
    for args in "--port-a 256" "--port-a 0x1G" "--dio-in 0x100" "--dio-in -1" "--seconds x" "--seconds 0x" \
        "--serial" "--bogus" "--image $work/none.elf" "--until port-b:x" "--until port-b:5" "--until bogus" \
        "--until serial:x" "--timeout 0" "--timeout 99999999999999999999" "--send-key a" "--keys-when dio:1" \
        "--keys $work/none.keys" "--keys $work/bad-step.keys" "--keys $work/no-serial.keys" "--keys $work/bad-key.keys" \
        "--keys $work/empty.keys" "--keys-when serial:x" "--memory 4" "--memory 4096" "--memory lots" \
        "--max-seconds 0" "--max-seconds x" "--uefi"; do
        # shellcheck disable=SC2086
        "$RUN_QEMU" --image "$elf" $args >"$work/out" 2>"$work/err"
        check "exit status for $args" 2 $?
        check "one line on stderr for $args" 1 "$(wc -l <"$work/err")"
        check "stderr names ${args%% *}" 1 "$(grep -c -- "${args%% *}" "$work/err")"
    done
    ;;
*)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
