#!/usr/bin/env bash
# The bench's one image, booted as a USB stick: a procedure copied onto its
# BENCH partition with mcopy, no rebuild, shows on GRUB's menu; chosen by
# keys sent over COM1 once the menu is there, it runs from the stick.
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

mkfifo "$work/com1.in"
exec 4<>"$work/com1.in"
"$RUN_QEMU" --image "$work/bench.img" "${firmware[@]}" --no-display --serial "$work/serial" \
    --serial-in "$work/com1.in" --dio-out "$work/dio" --until halt --timeout 600 >"$work/run.out" 2>&1 &
run=$!
# The menu counts down its 5 s once it is drawn: the keys go then.
started=$SECONDS
until grep -aq 'executed automatically' "$work/serial" 2>/dev/null; do
    if ! kill -0 "$run" 2>/dev/null || [ $((SECONDS - started)) -ge 600 ]; then break; fi
    sleep 0.1
done
check "GRUB's menu on COM1 (waited $((SECONDS - started)) s)" yes "$(grep -aq 'executed automatically' "$work/serial" && echo yes || echo no)"
# Entries: echo-test, dio-walk, board-shell at the prompt, then one per
# procedure in the partition's order, the copied one last: the seventh.
# Ctrl-N moves down GRUB's menu as the down arrow does, in one byte that
# no escape-sequence timing can take apart; one at a time, each once GRUB
# has redrawn the menu for the one before.
size() { stat -c %s "$work/serial"; }
for _ in 1 2 3 4 5 6; do
    before=$(size)
    printf '\016' >&4
    started=$SECONDS
    until [ "$(size)" -gt "$before" ]; do
        if ! kill -0 "$run" 2>/dev/null || [ $((SECONDS - started)) -ge 120 ]; then
            fail "GRUB's menu redrawn after Ctrl-N (waited $((SECONDS - started)) s)"
            break 2
        fi
        sleep 0.05
    done
done
printf '\r' >&4
wait "$run"
check "run-qemu.sh exit status" 0 $?
exec 4>&-
lines=$(tr -d '\r' <"$work/serial")
check "the menu offers the copied procedure" yes \
    "$(grep -aq 'board-shell /procedures/from-the-stick' <<<"$lines" && echo yes || echo no)"
check "the default (echo-test) did not start" 0 "$(grep -ac '^START:$' <<<"$lines")"
check "the procedure's line and the exit status" "hello from the stick|board-shell: exit status 0" \
    "$(grep -a -e '^hello from the stick$' -e '^board-shell: exit status' <<<"$lines" | paste -sd '|')"
check "its write on the digital register" 5a "$(od -An -v -tx1 "$work/dio" | tr -d ' \n')"
finish
