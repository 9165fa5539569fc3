#!/usr/bin/env bash
# The bench's one image, booted as a USB stick: a procedure copied onto its
# BENCH partition with mcopy, no rebuild, shows on GRUB's menu; chosen on
# the PC keyboard by run-qemu.sh's key script once the menu is there, it
# runs from the stick. Then the same procedure chosen in the submenu of
# other board bases, at 0x280, whose titles name the base, reaches the
# board there and nothing at 0x300, and says the base first.
# usage: bench_image_test.sh bios|uefi
# shellcheck source=tests/qemu/qemu_test_lib.sh
source "$(dirname "$0")/qemu_test_lib.sh"
firmware=()
[ "${1:?bios or uefi}" = uefi ] && firmware=(--uefi)

cp "$IMAGE_DIR/bench.img" "$work/bench.img"
printf 'print hello from the stick\ndio write 0x5A\n' >"$work/from-the-stick"
partition=$(bash "$(dirname "$0")/../../platform/baremetal/image/files-partition.sh" "$work/bench.img")
mcopy -i "$partition" "$work/from-the-stick" ::procedures/
check "the file is on the partition" yes "$(mdir -b -i "$partition" ::procedures | grep -q from-the-stick && echo yes || echo no)"

# boot_and_choose KEYS [RUN-QEMU OPTIONS]: the stick booted and its menu
# walked on the PC keyboard by run-qemu.sh's key script KEYS, to the end of
# the program chosen. COM1 in $work/serial. A boot took up to 130 s at load
# 20 (the firmware most of it); a wait that runs out says what never came
# well within the test's own limit, two boots of it.
boot_and_choose() {
    local keys=$1
    shift
    "$RUN_QEMU" --image "$work/bench.img" "${firmware[@]}" --no-display --serial "$work/serial" \
        --keys "$keys" --until halt --timeout 300 "$@" >"$work/run.out" 2>&1
    check "run-qemu.sh exit status" 0 $?
}

# Entries: echo-test, dio-walk, board-shell at the prompt, then one per
# procedure in the partition's order, the copied one last: the seventh.
# The menu counts down its 5 s once it is drawn: the keys go then.
cat >"$work/main.keys" <<'EOF'
wait-for serial:executed automatically
keys down down down down down down
keys ret
EOF
boot_and_choose "$work/main.keys" --dio-out "$work/dio"
lines=$(tr -d '\r' <"$work/serial")
check "the menu offers the copied procedure" yes \
    "$(grep -aq 'board-shell /procedures/from-the-stick' <<<"$lines" && echo yes || echo no)"
check "the default (echo-test) did not start" 0 "$(grep -ac '^START:$' <<<"$lines")"
check "at the default base: the procedure's line and the exit status, no line naming a base" \
    "hello from the stick|board-shell: exit status 0" \
    "$(grep -a -e '^hello from the stick$' -e '^board-shell: exit status' -e 'the board at' <<<"$lines" | paste -sd '|')"
check "its write on the digital register" 5a "$(od -An -v -tx1 "$work/dio" | tr -d ' \n')"

# The submenu of bases follows the copied procedure; 0x280 is its fourth
# (0x200, 0x240, 0x260, 0x280), and in it the entries as above, each title
# naming the base. A recording of what reaches 0x280, the digital register
# of a board there.
cat >"$work/at-280.keys" <<'EOF'
wait-for serial:executed automatically
keys down down down down down down down
keys ret
wait-for serial:Board at 0x200
keys down down down
keys ret
wait-for serial:board-shell /procedures/from-the-stick at 0x280
keys down down down down down down
keys ret
EOF
: >"$work/dio-280"
boot_and_choose "$work/at-280.keys" --dio-out "$work/dio" \
    --qemu-arg -chardev --qemu-arg "file,id=dio280,path=$work/dio-280" \
    --qemu-arg -device --qemu-arg "isa-debugcon,iobase=0x280,readback=0xFF,chardev=dio280"
lines=$(tr -d '\r' <"$work/serial")
for title in "echo-test at 0x280" "dio-walk at 0x280" "board-shell at the prompt at 0x280"; do
    check "at 0x280: the entry '$title'" yes "$(grep -aqF "$title" <<<"$lines" && echo yes || echo no)"
done
check "at 0x280: the base named first, the procedure's line and the exit status" \
    "board-shell: the board at 0x280|hello from the stick|board-shell: exit status 0" \
    "$(grep -a -e '^hello from the stick$' -e '^board-shell: exit status' -e 'the board at' <<<"$lines" | paste -sd '|')"
check "at 0x280: its write on the digital register there" 5a "$(od -An -v -tx1 "$work/dio-280" | tr -d ' \n')"
check "at 0x280: nothing on the digital register at 0x300" 0 "$(size "$work/dio")"

# The submenu of the simulated board follows that of the bases; in it the
# entries as above, each run with board=sim on the board linked into the
# program: the procedure's line, and nothing on the real board's register.
cat >"$work/sim.keys" <<'EOF'
wait-for serial:executed automatically
keys down down down down down down down down
keys ret
wait-for serial:board-shell /procedures/from-the-stick on the simulated board
keys down down down down down down
keys ret
EOF
boot_and_choose "$work/sim.keys" --dio-out "$work/dio"
lines=$(tr -d '\r' <"$work/serial")
check "on the simulated board: the procedure's line and the exit status" \
    "hello from the stick|board-shell: exit status 0" \
    "$(grep -a -e '^hello from the stick$' -e '^board-shell: exit status' -e 'the board at' <<<"$lines" | paste -sd '|')"
check "on the simulated board: nothing written to the real one's digital register" 0 "$(size "$work/dio")"
finish
