#!/usr/bin/env bash
# Boots bench programs other than echo-test in QEMU through
# scripts/run-qemu.sh: dio-walk with the digital register's writes recorded,
# key-report reading a key typed on the PC keyboard, a byte sent to COM1,
# and its command line, and board-shell taking commands from both and
# running a procedure from the boot medium.
# usage: bench_program_run_test.sh CASE   (CASE: see the case statement below)
# shellcheck source=tests/qemu/qemu_test_lib.sh
source "$(dirname "$0")/qemu_test_lib.sh"

# The serial output without its CRs, one line each. QEMU gives the image's
# path as the command line's first word, then -append's.
serial_lines() { tr -d '\r' <"$work/serial"; }

case ${1:?case} in
dio-walk)
    # A 1 ms step; inputs 0xFF without a cable: the sixteen patterns in
    # order, every step a mismatch, and the exit status line.
    run_qemu --image "$IMAGE_DIR/dio-walk.elf" --append 1 --seconds 2 --no-display \
        --serial "$work/serial" --dio-out "$work/dio" --dio-in 0xFF
    check "run-qemu.sh exit status" 0 $?
    check "the sixteen patterns written to 0x300, in order" "01 02 04 08 10 20 40 80 fe fd fb f7 ef df bf 7f" \
        "$(od -An -v -tx1 "$work/dio" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')"
    check "a step every 1 ms" 1 "$(serial_lines | grep -c '^dio-walk: .* a step every 1 ms$')"
    check "sixteen mismatches" 16 "$(serial_lines | grep -c '^step .* in 0xFF 11111111  MISMATCH  at ')"
    check "the summary and the exit status" "dio-walk: 16 of 16 steps MISMATCH|dio-walk: exit status 1" \
        "$(serial_lines | tail -n 2 | paste -sd '|')"
    ;;
keys)
    # A key typed on the PC keyboard (through QEMU's monitor) and a byte
    # sent to COM1 each reach a program reading keys; the command line from
    # -append is its argv.
    mkfifo "$work/com1.in" "$work/com1.out"
    exec 4<>"$work/com1.in"
    cat "$work/com1.out" >"$work/serial" &
    reader=$!
    "$RUN_QEMU" --image "$IMAGE_DIR/key-report.elf" --append "alpha beta" --seconds 4 \
        --no-display --serial-pipe "$work/com1" --send-key shift-k >"$work/run.out" 2>&1 &
    run=$!
    for _ in $(seq 100); do
        grep -q ready "$work/serial" 2>/dev/null && break
        sleep 0.05
    done
    printf 'z' >&4
    wait "$run"
    check "run-qemu.sh exit status" 0 $?
    exec 4>&-
    # QEMU has closed its end: the reader ends once it has read all.
    for _ in $(seq 50); do
        kill -0 "$reader" 2>/dev/null || break
        sleep 0.1
    done
    kill "$reader" 2>/dev/null
    wait "$reader" 2>/dev/null
    check "argv from the command line" "argc 3|arg 1 'alpha'|arg 2 'beta'|ready" \
        "$(serial_lines | head -n 4 | paste -sd '|')"
    check "the key typed: shift-k is K" 1 "$(serial_lines | grep -c '^key 0x4b$')"
    check "the byte sent to COM1" 1 "$(serial_lines | grep -c '^key 0x7a$')"
    check "nothing else read" 2 "$(serial_lines | grep -c '^key ')"
    ;;
board-shell)
    # A command typed on the PC keyboard, then more sent over COM1 once the
    # first has reached the board: each lands on its port, and the byte
    # port A reads back is shown on the screen under the lines as typed.
    mkfifo "$work/com1.in" "$work/com1.out"
    exec 4<>"$work/com1.in"
    cat "$work/com1.out" >"$work/serial" &
    reader=$!
    typed=()
    for key in d i o spc w r i t e spc 0 x 5 shift-a ret; do typed+=(--send-key "$key"); done
    "$RUN_QEMU" --image "$IMAGE_DIR/board-shell.elf" --seconds 6 --serial-pipe "$work/com1" \
        --port-a 0xC3 --dio-out "$work/dio" --port-b "$work/portb" --screen-dump "$work/screen" \
        "${typed[@]}" >"$work/run.out" 2>&1 &
    run=$!
    for _ in $(seq 100); do
        [ -s "$work/dio" ] && break
        sleep 0.05
    done
    # A terminal ends a line with CR. A wrong digit rubbed out with DEL,
    # then the up arrow (ESC [ A) bringing the line back to run again.
    printf 'out 0x305 0x41\rin 0x30X\1774\r\033[A\r' >&4
    wait "$run"
    check "run-qemu.sh exit status" 0 $?
    exec 4>&-
    kill "$reader" 2>/dev/null
    wait "$reader" 2>/dev/null
    check "dio write 0x5A, typed, lands at 0x300" "5a" "$(distinct_bytes "$work/dio")"
    check "... once" 1 "$(size "$work/dio")"
    check "out 0x305 0x41, sent over COM1, lands at 0x305" "41" "$(distinct_bytes "$work/portb")"
    check "... once" 1 "$(size "$work/portb")"
    {
        text_row "board> dio write 0x5A"
        text_row "board> out 0x305 0x41"
        text_row "board> in 0x304"
        text_row "0xC3 11000011"
        text_row "board> in 0x304"
        text_row "0xC3 11000011"
        text_row "board> "
        cell_lines "$blank" $((2000 - 7 * 80))
    } >"$work/expected"
    check_screen "the lines as typed and the byte port A reads" "$work/screen" "$work/expected"
    ;;
board-shell-script)
    # A procedure from the boot medium runs: QEMU has no board, so its
    # first read fails and the run ends with exit status 1. A path the
    # medium lacks is refused before any port is touched.
    procedure=$(dirname "$0")/../../board-shell/procedures/loopback-dio
    run_qemu --image "$IMAGE_DIR/board-shell.elf" --append /procedures/loopback-dio --seconds 2 --no-display \
        --file "$procedure:/procedures/loopback-dio" --serial "$work/serial" --dio-out "$work/dio" --dio-in 0xFF
    check "run-qemu.sh exit status" 0 $?
    check "the procedure's first step, its failure and the exit status" \
        "walking 1 on the digital register|0xFF 11111111|/procedures/loopback-dio:6: dio read gave 0xFF, expected 0x01|board-shell: exit status 1" \
        "$(serial_lines | paste -sd '|')"
    check "the one write before the failed read" 01 "$(od -An -v -tx1 "$work/dio" | tr -d ' \n')"
    run_qemu --image "$IMAGE_DIR/board-shell.elf" --append /procedures/missing --seconds 2 --no-display \
        --file "$procedure:/procedures/loopback-dio" --serial "$work/serial" --dio-out "$work/dio" --port-b "$work/portb"
    check "run-qemu.sh exit status" 0 $?
    check "a missing file: one line, then the exit status" \
        "board-shell: cannot read '/procedures/missing': No such file or directory|board-shell: exit status 2" \
        "$(serial_lines | paste -sd '|')"
    check "no port touched" "0 0" "$(size "$work/dio") $(size "$work/portb")"
    ;;
*)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
