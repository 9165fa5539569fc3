#!/usr/bin/env bash
# Boots bench programs other than echo-test in QEMU through
# scripts/run-qemu.sh: dio-walk with the digital register's writes recorded,
# and key-report reading a key typed on the PC keyboard, a byte sent to
# COM1, and its command line.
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
*)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
