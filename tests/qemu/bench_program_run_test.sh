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
serial_lines() { tr -d '\r' <"$work/serial" 2>/dev/null; }

# Waits for what the test answers: a line on COM1, a recording's first
# bytes. Says what it waited for, and how long, when it never came.
wait_for_line() {  # wait_for_line REGEX SECONDS
    local started=$SECONDS
    until serial_lines 2>/dev/null | grep -q -- "$1"; do
        if [ $((SECONDS - started)) -ge "$2" ] || ! kill -0 "$run" 2>/dev/null; then
            fail "waited $((SECONDS - started)) s for a line '$1' on COM1" "came: $(serial_lines 2>/dev/null | tail -n 3 | paste -sd '|')"
            return 1
        fi
        sleep 0.1
    done
}
wait_for_file_size() {  # wait_for_file_size FILE BYTES SECONDS
    local started=$SECONDS
    until [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -ge "$2" ]; do
        if [ $((SECONDS - started)) -ge "$3" ] || ! kill -0 "$run" 2>/dev/null; then
            fail "waited $((SECONDS - started)) s for $2 bytes in $(basename "$1")" "came: $(stat -c %s "$1" 2>/dev/null || echo no file)"
            return 1
        fi
        sleep 0.1
    done
}

# start_on_com1 PROGRAM [run-qemu.sh options]: PROGRAM.elf booted with COM1
# fed from descriptor 4, what it sends in $work/serial. The run lasts until
# stop_com1; each step waits for its own event.
start_on_com1() {
    local program=$1
    shift
    mkfifo "$work/com1.in"
    exec 4<>"$work/com1.in"
    "$RUN_QEMU" --image "$IMAGE_DIR/$program.elf" --until "file:$work/stop" --timeout 600 --no-display \
        --serial "$work/serial" --serial-in "$work/com1.in" "$@" >"$work/run.out" 2>&1 &
    run=$!
}

# wait_serial NAME COUNT PATTERN: until COUNT whole lines (ended by a line
# feed) that COM1 sent match PATTERN (grep -E, without CRs), two minutes at
# most, the first that fails ending the test.
# wait_prompt COUNT: until the prompt has been shown COUNT times, the last
# one perhaps with nothing after it yet.
whole_lines() { { serial_lines; echo '<end>'; } | sed '$d'; }
prompts() { serial_lines | grep -c '^board> '; }
wait_until() {  # wait_until NAME COMMAND...
    local name=$1 started=$SECONDS
    shift
    checks=$((checks + 1))
    while [ $((SECONDS - started)) -lt 120 ]; do
        "$@" && return 0
        kill -0 "$run" 2>/dev/null || break
        sleep 0.05
    done
    fail "$name: waited $((SECONDS - started)) s" "COM1 sent at the end:" "$(serial_lines | tail -n 5)"
    # What follows waited for this: the run ends here.
    stop_com1
    finish
}
whole_lines_match() { [ "$(whole_lines | grep -cE "$2")" -ge "$1" ]; }
wait_serial() { wait_until "$1" whole_lines_match "$2" "$3"; }
prompts_shown() { [ "$(prompts)" -ge "$1" ]; }
wait_prompt() { wait_until "prompt number $1" prompts_shown "$1"; }

# The run ended, once every check has seen what it waited for.
stop_com1() {
    : >"$work/stop"
    wait "$run" 2>/dev/null
    exec 4>&-
}

case ${1:?case} in
dio-walk)
    # A 250 ms step under -icount, where the guest's clocks follow its own
    # instructions; inputs 0xFF without a cable: the sixteen patterns in
    # order, every step a mismatch, each step's time a step after the last
    # (the printing of a line adds under a tenth), and the exit status line.
    # The clock's rate is measured against the PC's 8254 in the first 10 ms
    # of the first step: a wrong rate shows in that step's time.
    run_qemu --image "$IMAGE_DIR/dio-walk.elf" --append 250 --icount --until halt --no-display \
        --serial "$work/serial" --dio-out "$work/dio" --dio-in 0xFF
    check "run-qemu.sh exit status" 0 $?
    check "the sixteen patterns written to 0x300, in order" "01 02 04 08 10 20 40 80 fe fd fb f7 ef df bf 7f" \
        "$(od -An -v -tx1 "$work/dio" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')"
    check "a step every 250 ms" 1 "$(serial_lines | grep -c '^dio-walk: .* a step every 250 ms$')"
    check "sixteen mismatches" 16 "$(serial_lines | grep -c '^step .* in 0xFF 11111111  MISMATCH  at ')"
    # The first step also holds the start-up and the clock's 10 ms
    # measurement, about 40 ms of guest time: it may take 50 ms more.
    check "each step 250 to 275 ms after the one before (the first 250 to 300 after the start)" "" "$(serial_lines | awk '
        / at [0-9]+\.[0-9][0-9][0-9] ms$/ {
            t = $(NF - 1) + 0
            most = ++n == 1 ? 300 : 275
            if (t - last < 250 || t - last >= most) printf "step %d at %s ms, %.3f ms after the one before; ", n, $(NF - 1), t - last
            last = t
        }')"
    check "the summary and the exit status" "dio-walk: 16 of 16 steps MISMATCH|dio-walk: exit status 1" \
        "$(serial_lines | tail -n 2 | paste -sd '|')"
    ;;
keys | uefi-keys)
    # A key typed on the PC keyboard (through QEMU's monitor) once the
    # program says it is ready, and bytes sent to COM1 once the key has
    # come, each reach a program reading keys; q ends it. The command line
    # from -append (or GRUB's menu entry) is its argv.
    mkfifo "$work/com1.in"
    exec 4<>"$work/com1.in"
    if [ "$1" = keys ]; then
        image=(--image "$IMAGE_DIR/key-report.elf" --append "alpha beta")
        argv="argc 3|arg 1 'alpha'|arg 2 'beta'|ready"
    else
        # The firmware and GRUB first: keys typed then would be lost.
        image=(--uefi --image "$IMAGE_DIR/key-report.iso" --timeout 400)
        argv="argc 1|ready"
    fi
    "$RUN_QEMU" "${image[@]}" --until halt --no-display --serial "$work/serial" --serial-in "$work/com1.in" \
        --send-key shift-k --keys-when serial:ready >"$work/run.out" 2>&1 &
    run=$!
    if wait_for_line '^key 0x4b$' 400; then
        printf 'zq' >&4
    fi
    wait "$run"
    check "run-qemu.sh exit status" 0 $?
    exec 4>&-
    check "argv from the command line" "$argv" \
        "$(serial_lines | sed -n '/^argc /,$p' | head -n "$(tr -cd '|' <<<"$argv" | wc -c | awk '{ print $1 + 1 }')" | paste -sd '|')"
    check "the key typed, shift-k as K, then the bytes sent to COM1, z and q" "key 0x4b|key 0x7a|done" \
        "$(serial_lines | sed -n '/^ready$/,$p' | sed '1d; /exit status/d' | paste -sd '|')"
    ;;
keys-then-until)
    # --until's event comes before the key steps are done: the run still
    # takes every step, each waiting for what the one before led to, and
    # ends only then.
    printf '%s\n' 'wait-for serial:ready' 'keys shift-k' 'wait-for serial:key 0x4b' 'keys q' >"$work/steps.keys"
    run_qemu --image "$IMAGE_DIR/key-report.elf" --no-display --serial "$work/serial" --keys "$work/steps.keys" \
        --until serial:ready
    check "run-qemu.sh exit status" 0 $?
    check "the key typed after --until's event came" "key 0x4b" "$(serial_lines | sed -n '/^ready$/,$p' | grep -a '^key ')"
    ;;
board-shell)
    # A command typed on the PC keyboard once the prompt is on the screen,
    # then more sent over COM1 once the first has reached the board: each
    # lands on its port, and the byte port A reads back is shown on the
    # screen under the lines as typed; the screen is taken once the last
    # line's answer and the prompt after it are there.
    mkfifo "$work/com1.in"
    exec 4<>"$work/com1.in"
    typed=()
    for key in d i o spc w r i t e spc 0 x 5 shift-a ret; do typed+=(--send-key "$key"); done
    "$RUN_QEMU" --image "$IMAGE_DIR/board-shell.elf" --serial /dev/null --serial-in "$work/com1.in" \
        --port-a 0xC3 --dio-out "$work/dio" --port-b "$work/portb" --screen-dump "$work/screen" \
        "${typed[@]}" --keys-when "screen:board> " \
        --until "screen:0xC3 11000011$(repeat ' ' 67)board> in 0x304$(repeat ' ' 65)0xC3 11000011$(repeat ' ' 67)board> " \
        >"$work/run.out" 2>&1 &
    run=$!
    if wait_for_file_size "$work/dio" 1 400; then
        # A terminal ends a line with CR. A wrong digit rubbed out with DEL,
        # then the up arrow (ESC [ A) bringing the line back to run again.
        printf 'out 0x305 0x41\rin 0x30X\1774\r\033[A\r' >&4
    fi
    wait "$run"
    check "run-qemu.sh exit status" 0 $?
    exec 4>&-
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
    procedure=$(dirname "$0")/../../programs/board-shell/procedures/loopback-dio
    run_qemu --image "$IMAGE_DIR/board-shell.elf" --append /procedures/loopback-dio --until halt --no-display \
        --file "$procedure:/procedures/loopback-dio" --serial "$work/serial" --dio-out "$work/dio" --dio-in 0xFF
    check "run-qemu.sh exit status" 0 $?
    check "the procedure's first step, its failure, the summary and the exit status" \
        "walking 1 on the digital register|0xFF 11111111|/procedures/loopback-dio:6: dio read gave 0xFF, expected 0x01|/procedures/loopback-dio: 1 check, 1 failed (first at line 6)|board-shell: exit status 1" \
        "$(serial_lines | paste -sd '|')"
    check "the one write before the failed read" 01 "$(od -An -v -tx1 "$work/dio" | tr -d ' \n')"
    run_qemu --image "$IMAGE_DIR/board-shell.elf" --append /procedures/missing --until halt --no-display \
        --file "$procedure:/procedures/loopback-dio" --serial "$work/serial" --dio-out "$work/dio" --port-b "$work/portb"
    check "run-qemu.sh exit status" 0 $?
    check "a missing file: one line, then the exit status" \
        "board-shell: cannot read '/procedures/missing': No such file or directory|board-shell: exit status 2" \
        "$(serial_lines | paste -sd '|')"
    check "no port touched" "0 0" "$(size "$work/dio") $(size "$work/portb")"
    ;;
board-shell-stop)
    # Over COM1, each step waiting for what the last one printed: a line
    # too long is refused whole and runs nothing; a failed check counts; a
    # wait of 5000 s ends on Ctrl-C alone, back at the prompt with the count
    # kept and what was sent during the wait dropped; the shell then takes
    # commands as before, Ctrl-C at the prompt drops the line being typed,
    # and Ctrl-D at the empty prompt ends the session with its summary,
    # which holds the check from before the wait. (Bytes sent just after
    # Ctrl-C in a wait are dropped only if they have reached the PC by
    # then, so the test sends none.)
    start_on_com1 board-shell --dio-out "$work/dio"
    wait_prompt 1
    printf '%s\r' "$(repeat ' ' 242)dio write 0x12" >&4
    wait_serial "a line too long refused" 1 '^line too long: at most 255 characters$'
    wait_prompt 2
    # QEMU has no board: the digital register reads 0xFF.
    printf 'dio read == 0x00\r' >&4
    wait_serial "a failed check" 1 '^dio read gave 0xFF, expected 0x00$'
    wait_prompt 3
    printf 'wait 5000s\r' >&4
    wait_serial "the wait begun" 1 '^board> wait 5000s$'
    printf 'dio write 0x44\r\003' >&4
    wait_serial "Ctrl-C stops the wait" 1 '^stopped by Ctrl-C$'
    wait_prompt 4
    printf 'status\r' >&4
    wait_serial "the session goes on, its count kept" 1 '^1 check, 1 failed$'
    wait_prompt 5
    printf 'dio write 0x5A\r' >&4
    wait_serial "a command after it" 1 '^board> dio write 0x5A$'
    wait_prompt 6
    # At the prompt, Ctrl-C drops the line typed so far; the next runs alone.
    printf 'dio x\003' >&4
    wait_serial "Ctrl-C at the prompt drops the line typed" 1 '^board> dio x\^C$'
    printf 'status\r' >&4
    wait_serial "and the next line runs alone" 2 '^1 check, 1 failed$'
    wait_prompt 8
    printf '\004' >&4
    wait_serial "Ctrl-D at the empty prompt ends the session" 1 '^board-shell: exit status '
    stop_com1
    check "the wait's end: Ctrl-C, why, and the prompt" "board> wait 5000s|^C|stopped by Ctrl-C|board> status" \
        "$(serial_lines | grep -A 3 '^board> wait 5000s$' | paste -sd '|')"
    check "the session's end: its summary with the check before the wait, exit status 1 for it" \
        "session: 1 check, 1 failed|board-shell: exit status 1" "$(serial_lines | tail -n 2 | paste -sd '|')"
    check "only the command after Ctrl-C reached 0x300" "5a" "$(distinct_bytes "$work/dio")"
    check "... once" 1 "$(size "$work/dio")"
    ;;
board-shell-script-stop)
    # A script's wait ended by Ctrl-C over COM1 ends the run as SIGINT does
    # under Linux: cut short, the summary counting the check that ran, exit
    # status 130; nothing after the wait runs, and the script not again.
    printf 'dio read == 0xFF\nwait 5000s\ndio write 0x5A\n' >"$work/long"
    start_on_com1 board-shell --append /procedures/long --file "$work/long:/procedures/long" --dio-out "$work/dio"
    wait_serial "the check before the wait" 1 '^0xFF 11111111$'
    printf '\003' >&4
    wait_serial "Ctrl-C ends the run" 1 '^board-shell: exit status '
    stop_com1
    check "the lines: the check, Ctrl-C, the account cut short, exit status 130" \
        "0xFF 11111111|^C|/procedures/long: 1 check, all passed; cut short, the rest did not run (stopped by SIGINT)|board-shell: exit status 130" \
        "$(serial_lines | paste -sd '|')"
    check "nothing written after the wait" 0 "$(size "$work/dio")"
    ;;
dio-walk-stop)
    # A step of 60 s: Ctrl-C over COM1 ends the first step's wait and the
    # program, with the exit status of a run stopped by SIGINT.
    start_on_com1 dio-walk --append 60000 --dio-out "$work/dio"
    wait_serial "the first step's wait" 1 '^dio-walk: .* a step every 60000 ms$'
    printf '\003' >&4
    wait_serial "Ctrl-C ends the program" 1 '^dio-walk: exit status 130$'
    stop_com1
    check "the lines at the end" "^C|dio-walk: exit status 130" "$(serial_lines | tail -n 2 | paste -sd '|')"
    check "the first pattern written, no more" "01" "$(distinct_bytes "$work/dio")"
    ;;
*)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
