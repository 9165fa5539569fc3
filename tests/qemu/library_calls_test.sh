#!/usr/bin/env bash
# What the C and C++ libraries ask of the kernel, on the bare PC as under
# Linux: library-calls (tests/programs/library_calls.cpp), an image as
# large as a real program's, prints the same bytes on both for exceptions
# thrown and caught or not, memory freed and taken again far beyond the
# machine's 32 MiB, and each way to sleep; Ctrl-C ends a sleep, in a typed
# command that command alone; the exit
# status line stands on its own line, on the screen and COM1, painted
# before the halt under UEFI. Its ISO boots it stripped.
# usage: library_calls_test.sh CASE   (CASE: see the case statement below)
# Needs LIBRARY_CALLS (the Linux program).
# shellcheck source=tests/qemu/qemu_test_lib.sh
source "$(dirname "$0")/qemu_test_lib.sh"
: "${LIBRARY_CALLS:?path to the Linux library-calls}"

serial_lines() { tr -d '\r' <"$work/serial"; }

# The screen's 25 rows as text, trailing blanks dropped, from cells one a
# line in hex (lib's cells, read_screen_cells.py).
screen_text() {
    python3 -c '
import sys
cells = [line.strip() for line in open(sys.argv[1])]
for row in range(25):
    print("".join("?" if c == "????" else chr(int(c[2:], 16)) for c in cells[row * 80:row * 80 + 80]).rstrip())
' "$1"
}

# bare ARGS [run-qemu.sh options]: library-calls.elf run to its halt, without
# a display; COM1 in $work/serial.
bare() {
    local arguments=$1
    shift
    run_qemu --image "$IMAGE_DIR/library-calls.elf" --append "$arguments" --serial "$work/serial" --until halt \
        --timeout 400 "$@"
    check "run-qemu.sh exit status ($arguments)" 0 $?
}

# same_as_linux ARGS STATUS [run-qemu.sh options]: Linux's standard output
# and error, then the exit status line, are what the bare PC sends on COM1
# (both without CRs: the console sends CR LF on every host). LINUX_ARGS,
# when set, are Linux's instead.
same_as_linux() {
    local arguments=$1 status=$2
    shift 2
    # shellcheck disable=SC2086 # the arguments are words
    "$LIBRARY_CALLS" ${LINUX_ARGS:-$arguments} 2>&1 | tr -d '\r' >"$work/linux.out"
    check "Linux exit status ($arguments)" "$status" "${PIPESTATUS[0]}"
    echo "library-calls: exit status $status" >>"$work/linux.out"
    bare "$arguments" --no-display "$@"
    checks=$((checks + 1))
    if ! cmp -s "$work/linux.out" <(serial_lines); then
        mapfile -t differences < <(diff "$work/linux.out" <(serial_lines) | head -n 20)
        fail "$arguments: COM1 differs from Linux (Linux left, bare PC right)" "${differences[@]}"
    fi
}

case ${1:?case} in
throw)
    # An int, std::stoi's std::invalid_argument, a std::runtime_error, a
    # nested exception and an exception_ptr, each caught.
    same_as_linux throw 0
    ;;
uncaught)
    same_as_linux uncaught 134
    check "the library's message" "terminate called after throwing an instance of 'std::logic_error'" \
        "$(serial_lines | head -n 1)"
    ;;
memory)
    # 300 blocks of 1 MiB, 40 rounds of twelve, 100 strings of 700 KB, and a
    # 5 MB file from the boot medium read three times.
    head -c 5000000 /dev/zero | tr '\0' 'x' >"$work/big.txt"
    LINUX_ARGS="memory $work/big.txt" same_as_linux "memory /data/big.txt" 0 --file "$work/big.txt:/data/big.txt"
    ;;
sleep)
    # Under -icount the guest's clock follows its instructions, whatever the
    # load: each sleep waits at least what it asked.
    same_as_linux sleep 0 --icount
    ;;
sleep-stop | sleep-typed | pause-stop | thread-stop)
    # Ctrl-C over COM1 cuts a sleep of a day short, as SIGINT does under
    # Linux: the run-time's handler takes it, the sleep returns early and
    # the program goes on to its end, whose status is then SIGINT's.
    # sleep-typed: first a sleep as a typed command, which Ctrl-C ends
    # alone, the program going on; then one outside it, which a second
    # Ctrl-C ends with the program, not back in the command ended.
    # pause-stop: pause(), which only a signal ends, ended the same way.
    mkfifo "$work/com1.in"
    exec 4<>"$work/com1.in"
    case $1 in
    sleep-stop | pause-stop) arguments=${1/stop/long} ;;
    *) arguments=$1 ;;
    esac
    "$RUN_QEMU" --image "$IMAGE_DIR/library-calls.elf" --append "$arguments" --no-display \
        --serial "$work/serial" --serial-in "$work/com1.in" --until halt --timeout 400 >"$work/run.out" 2>&1 &
    run=$!
    # stop_sleep LINE: Ctrl-C once COM1 has sent LINE.
    stop_sleep() {
        local started=$SECONDS
        until serial_lines 2>/dev/null | grep -q "^$1\$"; do
            if [ $((SECONDS - started)) -ge 300 ] || ! kill -0 "$run" 2>/dev/null; then
                fail "waited $((SECONDS - started)) s for '$1' on COM1" "$(tail -n 3 "$work/run.out")"
                return
            fi
            sleep 0.1
        done
        printf '\003' >&4
    }
    if [ "$1" = thread-stop ]; then
        # The run-time's wait unwinds: the worker is asked to stop and
        # joined on the way out, and the run ends with SIGINT's status.
        stop_sleep "waiting with a worker"
        expected="waiting with a worker|worker stopped|^C|library-calls: exit status 130"
    elif [ "$1" = sleep-typed ]; then
        stop_sleep "sleeping in a command"
        stop_sleep "sleeping outside"
        expected="sleeping in a command|^C|command: stopped by Ctrl-C|sleeping outside|woke up|^C|library-calls: exit status 130"
    elif [ "$1" = pause-stop ]; then
        stop_sleep pausing
        expected="pausing|woke up|^C|library-calls: exit status 130"
    else
        stop_sleep sleeping
        expected="sleeping|woke up|^C|library-calls: exit status 130"
    fi
    wait "$run"
    check "run-qemu.sh exit status" 0 $?
    exec 4>&-
    check "the lines on COM1" "$expected" "$(serial_lines | paste -sd '|')"
    ;;
exit)
    # The status as Linux hands it on, its low byte; the line after output
    # that had no line feed stands on its own.
    while read -r status text expected; do
        bare "exit $status $text" --no-display
        check "exit($status) after '$text'" "$text|library-calls: exit status $expected" "$(serial_lines | paste -sd '|')"
    done <<'EOF'
7 hostile 7
256 no-newline 0
300 x 44
-1 minus-one 255
EOF
    ;;
exit-screen)
    # With a display, the screen shows everything; COM1 gets the screen's
    # last line and the exit status line too.
    bare "exit 3 verdict-on-the-screen" --screen-dump "$work/screen"
    check "COM1" "verdict-on-the-screen|library-calls: exit status 3" "$(serial_lines | paste -sd '|')"
    cells "$work/screen" >"$work/screen.cells"
    check "the screen's first rows" "verdict-on-the-screen|library-calls: exit status 3|" \
        "$(screen_text "$work/screen.cells" | sed -n 1,3p | paste -sd '|')"
    ;;
uefi)
    # The ISO under UEFI: the exceptions caught, and every line painted on
    # the framebuffer by the halt; the verdict on COM1 as well.
    run_qemu --uefi --image "$IMAGE_DIR/library-calls.iso" --serial "$work/serial" --until halt --timeout 800 \
        --screenshot "$work/screen.png"
    check "run-qemu.sh exit status" 0 $?
    python3 "$(dirname "$0")/read_screen_cells.py" "$IMAGE_DIR/vga-font.bin" "$work/screen.png" >"$work/screen.cells"
    "$LIBRARY_CALLS" | tr -d '\r' >"$work/linux.out"
    echo "library-calls: exit status 0" >>"$work/linux.out"
    check "the screen: Linux's lines, then the exit status line" "$(paste -sd '|' "$work/linux.out")|" \
        "$(screen_text "$work/screen.cells" | sed -n 1,8p | paste -sd '|')"
    # GRUB's last line on COM1 ends in its colour codes and no line feed.
    check "COM1's last two lines" "$(tail -n 2 "$work/linux.out" | paste -sd '|')" \
        "$(serial_lines | tail -n 2 | sed 's/^.*\x1b\[[0-9;]*m//' | paste -sd '|')"
    ;;
eh-frame)
    # In every image the unwinder's table is there and the end of .eh_frame
    # (crtend.o's __FRAME_END__, four zero bytes) is its last word, after
    # the libraries' frames: any image's exceptions find every frame.
    for elf in "$IMAGE_DIR"/*.elf; do
        name=$(basename "$elf")
        check "$name: PT_GNU_EH_FRAME" 1 "$(readelf -lW "$elf" | grep -c '^ *GNU_EH_FRAME ')"
        section_end=$(readelf -SW "$elf" | sed 's/^ *\[ *[0-9]*\]//' |
            awk '$1 == ".eh_frame" { printf "%d", strtonum("0x" $3) + strtonum("0x" $5) }')
        frame_end=$(nm "$elf" | awk '$3 == "__FRAME_END__" { printf "%d", strtonum("0x" $1) + 4 }')
        check "$name: __FRAME_END__ ends .eh_frame" "$section_end" "$frame_end"
    done
    ;;
iso-stripped)
    # The ISO boots the ELF without symbols or debug information (a quicker
    # boot), its loaded segments those of the ELF gdb reads beside it.
    xorriso -osirrox on -indev "$IMAGE_DIR/library-calls.iso" -extract /boot/library-calls.elf "$work/booted.elf" \
        >"$work/xorriso.log" 2>&1
    check "xorriso exit status" 0 $?
    check "sections with symbols or debug information" "" \
        "$(readelf -SW "$work/booted.elf" | grep -oE '\.(symtab|strtab|debug_[a-z_]+)' | sort -u | paste -sd ' ')"
    check "the same loaded segments" "$(readelf -lW "$IMAGE_DIR/library-calls.elf" | grep -E '^ +(LOAD|GNU_EH_FRAME|TLS)')" \
        "$(readelf -lW "$work/booted.elf" | grep -E '^ +(LOAD|GNU_EH_FRAME|TLS)')"
    check "the debug ELF keeps them" yes \
        "$(readelf -SW "$IMAGE_DIR/library-calls.elf" | grep -q '\.debug_info' && echo yes || echo no)"
    ;;
*)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
