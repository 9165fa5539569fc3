#!/usr/bin/env bash
# echo-test booted with base= on its command line, isa-debugcon devices
# standing in for a board jumpered to 0x280 and for one at the default base:
#   base-280    the passes reach 0x284, 0x285 and 0x287, nothing reaches 0x30x
#   long-line   the same with base=0x280 after a 250-character word
#   capitals    the same with BASE=0x280
#   bad-base    base=0x282: one line on COM1, and the board is never touched
#   over-com1   base=0x3F4, whose ports would overlap COM1: the same
#   too-long    a boot line of 4096 characters: the same
#   arguments   base= among a program's arguments is taken out of its argv, and
#               the run's first line names the board's base
#   many-words  40 arguments and base= after them: each whole, base= taken
#   bad-sim-word  board=sim port-a=256: one line, exit status 2, no port
#               touched; port-a= without board=sim the same; and pases=3, a
#               typo of passes=, the same rather than the program's word
#   after-dashes  after --, base= and pases=3 are the program's arguments
# Each run waits for what it checks to happen, then stops QEMU.
# usage: board_base_run_test.sh CASE   (RUN_QEMU and IMAGE_DIR in the environment)
# shellcheck source=tests/qemu/qemu_test_lib.sh
source "$(dirname "$0")/qemu_test_lib.sh"
elf=$IMAGE_DIR/echo-test.elf

# Recordings of the writes at BASE + 4, 5 and 7, named after BASE.
devices() {  # devices BASE
    local base=$1 port
    for port in 4 5 7; do
        local at name
        at=$(printf '0x%03x' $((base + port)))
        name=$work/$at
        : >"$name"
        printf '%s\n' -chardev "file,id=d$at,path=$name" -device "isa-debugcon,iobase=$at,readback=0x41,chardev=d$at"
    done
}

# QEMU itself, with recordings at both bases: in the background, ended
# with end_background.
boot() {  # [image=ELF] boot APPEND EXTRA-QEMU-ARGS...
    local append=$1 args
    shift
    mapfile -t args < <(devices 0x280; devices 0x300)
    qemu-system-i386 -nodefaults -no-reboot -machine pc -m 32 -display none -kernel "${image:-$elf}" -append "$append" \
        "${args[@]}" "$@" >"$work/qemu.out" 2>&1 &
    background+=($!)
}

at_least() { [ "$(size "$2")" -ge "$1" ]; }  # at_least BYTES FILE
line_ended() { [ "$(tail -c 2 "$1" 2>/dev/null | od -An -tx1 | tr -d ' ')" = 0d0a ]; }
# A mode word written at either base: the program has started.
started() { at_least 1 "$work/0x287" || at_least 1 "$work/0x307"; }

# The program's passes at 0x280, none at the default base.
expect_passes_at_280() {  # expect_passes_at_280 APPEND
    boot "$1" -vga std -serial none
    passes=3
    # Or writes at the default base, which settle the verdict as well.
    if wait_for "$passes passes' writes at 0x285 and 0x287" \
        eval "{ at_least $passes $work/0x285 && at_least $passes $work/0x287; } || at_least 1 $work/0x307"; then
        end_background
        # Both recordings cut after the same number of whole passes.
        n=$(( $(size "$work/0x285") < $(size "$work/0x287") ? $(size "$work/0x285") : $(size "$work/0x287") ))
        check "the mode word 0x90 at 0x287, once a pass" "90" "$(head -c "$n" "$work/0x287" | od -An -v -tx1 | tr -s ' \n' '\n' | sed '/^$/d' | sort -u)"
        check "port A's byte at 0x285, once a pass" "41" "$(head -c "$n" "$work/0x285" | od -An -v -tx1 | tr -s ' \n' '\n' | sed '/^$/d' | sort -u)"
        check "port A at 0x284 only read" 0 "$(size "$work/0x284")"
        check "nothing at the default base's 0x304, 0x305, 0x307" "0 0 0" \
            "$(stat -c %s "$work/0x304" "$work/0x305" "$work/0x307" | paste -sd ' ')"
    fi
}

# One line on COM1, and no port written at either base.
expect_refusal() {  # expect_refusal APPEND LINE
    boot "$1" -vga none -serial "file:$work/serial"
    if wait_for "a whole line on COM1, or the program started" eval "line_ended $work/serial || started"; then
        # Halted, the machine does nothing more; QEMU is stopped here.
        end_background
        check "one line saying why" "$2"$'\r' "$(cat "$work/serial")"
        check "no port written at either base" "0 0 0 0 0 0" \
            "$(stat -c %s "$work"/0x28[457] "$work"/0x30[457] | paste -sd ' ')"
    fi
}

# The boot line's board words refused once the C library has started: the
# line, the exit status line, and no port written at either base.
expect_word_refusal() {  # expect_word_refusal APPEND LINE
    rm -f "$work/serial"
    boot "$1" -vga none -serial "file:$work/serial"
    if wait_for "the exit status line on COM1" grep -qs 'exit status' "$work/serial"; then
        end_background
        check "$1: one line saying why, then exit status 2" "$2|echo-test: exit status 2" \
            "$(tr -d '\r' <"$work/serial" | paste -sd '|')"
        check "$1: no port written at either base" "0 0 0 0 0 0" \
            "$(stat -c %s "$work"/0x28[457] "$work"/0x30[457] | paste -sd ' ')"
    fi
}

# key-report's first lines on COM1, as it reports its argv, joined by '|'.
expect_arguments() {  # expect_arguments APPEND WHAT EXPECTED
    image=$IMAGE_DIR/key-report.elf boot "$1" -vga none -serial "file:$work/serial"
    if wait_for "key-report's ready on COM1" grep -qs '^ready' "$work/serial"; then
        end_background
        local lines=${3//[^|]/}
        check "$2" "$3" "$(tr -d '\r' <"$work/serial" | head -n $((${#lines} + 1)) | paste -sd '|')"
    fi
}

case $1 in
bad-sim-word)
    expect_word_refusal "board=sim port-a=256" \
        "echo-test: port-a=256: '256' is not a byte (0-255 or 0x00-0xFF); the program does not start"
    expect_word_refusal "port-a=0x41" \
        "echo-test: port-a=0x41: only the simulated board (board=sim) can be driven, wired, timed or have its passes counted this way; the real board's lines and clocks are its own; the program does not start"
    expect_word_refusal "board=sim port-a=0x41 pases=3" \
        "echo-test: pases=3: no such boot word; passes=N is one (a program's own word goes after --); the program does not start"
    ;;
after-dashes)
    expect_arguments "alpha -- base=0x280 pases=3 --" "no base named, the words after the first -- the program's" \
        "argc 5|arg 1 'alpha'|arg 2 'base=0x280'|arg 3 'pases=3'|arg 4 '--'|ready"
    ;;
base-280) expect_passes_at_280 "base=0x280" ;;
long-line) expect_passes_at_280 "$(repeat x 250) base=0x280" ;;
capitals) expect_passes_at_280 "BASE=0x280" ;;
bad-base)
    expect_refusal "base=0x282" \
        "echo-test: base=0x282 is not a board base: a multiple of 4 from 0x100 to 0x3F4; the program does not start"
    ;;
over-com1)
    expect_refusal "base=0x3F4" \
        "echo-test: base=0x3F4 is not a board base: its ports would overlap COM1 (0x3F8-0x3FF); the program does not start"
    ;;
too-long)
    # With the image's path in front, the line is 4096 characters or more.
    expect_refusal "$(repeat x 4096)" \
        "echo-test: the boot line is longer than 4095 characters; the program does not start"
    ;;
many-words)
    words=$(for ((i = 1; i <= 40; ++i)); do printf 'arg%03d ' "$i"; done)
    expected="key-report: the board at 0x280|argc 41"
    for ((i = 1; i <= 40; ++i)); do expected+=$(printf "|arg %d 'arg%03d'" "$i" "$i"); done
    expect_arguments "${words}base=0x280" "every word whole, base= taken out" "$expected|ready"
    ;;
arguments)
    expect_arguments "alpha base=0x280 beta" "the board's base named first, then argv without base=" \
        "key-report: the board at 0x280|argc 3|arg 1 'alpha'|arg 2 'beta'|ready"
    ;;
*)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
