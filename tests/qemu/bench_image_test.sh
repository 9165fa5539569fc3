#!/usr/bin/env bash
# The bench's one image, booted as a USB stick: a procedure copied onto its
# BENCH partition with mcopy, no rebuild, shows on GRUB's menu; chosen by
# keys sent over COM1 once the menu is there, it runs from the stick. Then
# the same procedure chosen in the submenu of other board bases, at 0x280,
# reaches the board there and nothing at 0x300.
# usage: bench_image_test.sh bios|uefi
# shellcheck source=tests/qemu/qemu_test_lib.sh
source "$(dirname "$0")/qemu_test_lib.sh"
firmware=()
[ "${1:?bios or uefi}" = uefi ] && firmware=(--uefi)

cp "$IMAGE_DIR/bench.img" "$work/bench.img"
printf 'print hello from the stick\ndio write 0x5A\n' >"$work/from-the-stick"
partition=$(bash "$(dirname "$0")/../../platform/baremetal/files-partition.sh" "$work/bench.img")
mcopy -i "$partition" "$work/from-the-stick" ::procedures/
check "the file is on the partition" yes "$(mdir -b -i "$partition" ::procedures | grep -q from-the-stick && echo yes || echo no)"

serial_size() { stat -c %s "$work/serial"; }
# waited_for NAME COMMAND...: until COMMAND succeeds, or the run ends, or
# two minutes; a failed check then.
waited_for() {
    local name=$1 started=$SECONDS
    shift
    until "$@"; do
        if ! kill -0 "$run" 2>/dev/null || [ $((SECONDS - started)) -ge 120 ]; then
            fail "$name (waited $((SECONDS - started)) s)"
            return 1
        fi
        sleep 0.05
    done
}
grown() { [ "$(serial_size)" -gt "$1" ]; }
shown_since() { tail -c +$(($1 + 1)) "$work/serial" | grep -aq -- "$2"; }  # shown_since OFFSET TEXT

# boot_and_choose STEP... [-- RUN-QEMU OPTIONS]: the stick booted, then the
# menu walked by STEPs: N moves down N entries, into:TEXT enters a submenu
# and waits for TEXT in it, go starts the entry. Ctrl-N moves down GRUB's
# menu as the down arrow does, in one byte that no escape-sequence timing
# can take apart; one at a time, each once GRUB has redrawn the menu for
# the one before. COM1 in $work/serial.
boot_and_choose() {
    local steps=() step before
    while [ $# -gt 0 ] && [ "$1" != -- ]; do steps+=("$1"); shift; done
    shift
    rm -f "$work/com1.in" "$work/serial"
    mkfifo "$work/com1.in"
    exec 4<>"$work/com1.in"
    "$RUN_QEMU" --image "$work/bench.img" "${firmware[@]}" --no-display --serial "$work/serial" \
        --serial-in "$work/com1.in" --until halt --timeout 600 "$@" >"$work/run.out" 2>&1 &
    run=$!
    # The menu counts down its 5 s once it is drawn: the keys go then.
    local started=$SECONDS
    until grep -aq 'executed automatically' "$work/serial" 2>/dev/null; do
        if ! kill -0 "$run" 2>/dev/null || [ $((SECONDS - started)) -ge 600 ]; then break; fi
        sleep 0.1
    done
    check "GRUB's menu on COM1 (waited $((SECONDS - started)) s)" yes \
        "$(grep -aq 'executed automatically' "$work/serial" && echo yes || echo no)"
    for step in "${steps[@]}"; do
        before=$(serial_size)
        case $step in
        go) printf '\r' >&4 ;;
        into:*)
            printf '\r' >&4
            waited_for "the submenu shows '${step#into:}'" shown_since "$before" "${step#into:}" || break
            ;;
        *)
            for ((i = 0; i < step; ++i)); do
                before=$(serial_size)
                printf '\016' >&4
                waited_for "GRUB's menu redrawn after Ctrl-N" grown "$before" || break 2
            done
            ;;
        esac
    done
    wait "$run"
    check "run-qemu.sh exit status" 0 $?
    exec 4>&-
}

# Entries: echo-test, dio-walk, board-shell at the prompt, then one per
# procedure in the partition's order, the copied one last: the seventh.
boot_and_choose 6 go -- --dio-out "$work/dio"
lines=$(tr -d '\r' <"$work/serial")
check "the menu offers the copied procedure" yes \
    "$(grep -aq 'board-shell /procedures/from-the-stick' <<<"$lines" && echo yes || echo no)"
check "the default (echo-test) did not start" 0 "$(grep -ac '^START:$' <<<"$lines")"
check "the procedure's line and the exit status" "hello from the stick|board-shell: exit status 0" \
    "$(grep -a -e '^hello from the stick$' -e '^board-shell: exit status' <<<"$lines" | paste -sd '|')"
check "its write on the digital register" 5a "$(od -An -v -tx1 "$work/dio" | tr -d ' \n')"

# The submenu of bases follows the copied procedure; 0x280 is its fourth
# (0x200, 0x240, 0x260, 0x280), and in it the entries as above. A
# recording of what reaches 0x280, the digital register of a board there.
: >"$work/dio-280"
boot_and_choose 7 "into:Board at 0x200" 3 "into:board-shell at the prompt" 6 go -- --dio-out "$work/dio" \
    --qemu-arg -chardev --qemu-arg "file,id=dio280,path=$work/dio-280" \
    --qemu-arg -device --qemu-arg "isa-debugcon,iobase=0x280,readback=0xFF,chardev=dio280"
lines=$(tr -d '\r' <"$work/serial")
check "at 0x280: the procedure's line and the exit status" "hello from the stick|board-shell: exit status 0" \
    "$(grep -a -e '^hello from the stick$' -e '^board-shell: exit status' <<<"$lines" | paste -sd '|')"
check "at 0x280: its write on the digital register there" 5a "$(od -An -v -tx1 "$work/dio-280" | tr -d ' \n')"
check "at 0x280: nothing on the digital register at 0x300" 0 "$(size "$work/dio")"
finish
